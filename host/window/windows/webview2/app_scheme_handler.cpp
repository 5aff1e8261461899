/*
 * Answers the webview's requests for the application's origin from the asset table.
 * serve_app_scheme registers a filter and one handler; a matching request then runs answer, which
 * reads the URI, lets answer_app_request choose status, headers and body, and sets the result as
 * the response. The handler borrows the description and the table, so both must outlive it.
 */
#include "host/window/windows/webview2/app_scheme_handler.h"

#include <shlwapi.h>

#include "host/window/asset_response.h"
#include "host/window/windows/webview2/com_object.h"
#include "host/window/windows/host_diagnostics.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

namespace {

// The lookup's fallback steps are debug lines of debug builds only.
assets::LookupLog lookup_log() {
#ifdef NDEBUG
  return {};
#else
  return [](std::string_view line) { diagnose(line); };
#endif
}

HRESULT answer(ICoreWebView2WebResourceRequestedEventArgs* arguments, ICoreWebView2Environment* environment,
               const AppDescription& app, const assets::AssetTable& page) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (const HRESULT result = arguments->get_Request(request.put()); FAILED(result)) return result;
  CoTaskText uri;
  if (const HRESULT result = request->get_Uri(uri.put()); FAILED(result)) return result;

  const AssetResponse answer = answer_app_request(app, page, uri.utf8(), lookup_log());
  // Only server-side failures are logged; a 404, for instance, goes to the page without a line
  // here.
  if (answer.status >= 500) diagnose(answer.failure);

  // SHCreateMemStream copies the bytes: the stream owns what it serves.
  ComPtr<IStream> body;
  // An empty body stays a null stream, so a null after SHCreateMemStream can only mean that it
  // failed.
  if (!answer.body.empty()) {
    body =
        ComPtr<IStream>::adopt(SHCreateMemStream(answer.body.data(), static_cast<UINT>(answer.body.size())));
    if (!body) return E_OUTOFMEMORY;
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const HRESULT created =
      environment->CreateWebResourceResponse(body.get(), answer.status, wide_from_utf8(answer.reason).c_str(),
                                             wide_from_utf8(header_block(answer)).c_str(), response.put());
  if (FAILED(created)) return created;
  return arguments->put_Response(response.get());
}

}  // namespace

HRESULT serve_app_scheme(ICoreWebView2* webview, ICoreWebView2Environment* environment,
                         const AppDescription& app, const assets::AssetTable& page) {
  const std::wstring filter = wide_from_utf8(app.origin()) + L"/*";
  if (const HRESULT result =
          webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
      FAILED(result))
    return result;
  // The environment is a borrowed argument, so the handler retains its own reference to create
  // responses after this function has returned.
  auto handler = make_callback<ICoreWebView2WebResourceRequestedEventHandler>(
      [environment = ComPtr<ICoreWebView2Environment>::retain(environment), &app, &page](
          ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* arguments) {
        const HRESULT result = answer(arguments, environment.get(), app, page);
        if (FAILED(result)) diagnose("a request of the page went unanswered: " + hresult_text(result));
        return result;
      });
  EventRegistrationToken token{};
  return webview->add_WebResourceRequested(handler.get(), &token);
}

}  // namespace kelo::host::windows
