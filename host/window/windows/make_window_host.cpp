// The program's window host on Windows: WebView2 through the loader that
// ships beside the executable.
#include <objbase.h>
#include <shlobj.h>

#include <memory>

#include "host/window/window_host.h"
#include "host/window/windows/webview2_loader.h"
#include "host/window/windows/webview2_window_host.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host {

namespace {

// The webview's own files (the runtime needs a folder it may write; the
// program's folder may be read-only): "<local application data>\<product>\WebView2".
std::expected<std::filesystem::path, std::string> user_data_folder(const AppDescription& app) {
  PWSTR local = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local);
  std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(local, &CoTaskMemFree);
  if (FAILED(result) || local == nullptr)
    return std::unexpected("could not access local data directory: " + windows::hresult_text(result));
  return std::filesystem::path(local) / windows::wide_from_utf8(app.product_name) / L"WebView2";
}

}  // namespace

std::expected<std::unique_ptr<WindowHost>, std::string> make_window_host(
    const AppDescription& app, const assets::AssetTable& page, const std::filesystem::path& resource_dir) {
  // WebView2 lives in a single-threaded apartment on the thread that runs
  // the window's message loop. The apartment lasts as long as the process.
  if (const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(joined))
    return std::unexpected("COM cannot start on the main thread: " + windows::hresult_text(joined));

  auto loader = windows::WebView2Loader::load(resource_dir);
  if (!loader) return std::unexpected(loader.error());
  if (auto runtime = loader->installed_runtime(); !runtime) return std::unexpected(runtime.error());
  auto folder = user_data_folder(app);
  if (!folder) return std::unexpected(folder.error());

  auto shared_loader = std::make_shared<windows::WebView2Loader>(std::move(*loader));
  auto create = [shared_loader, folder = folder->wstring()](
                    ICoreWebView2EnvironmentOptions* options,
                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    return shared_loader->create_environment()(nullptr, folder.c_str(), options, done);
  };
  auto host = windows::WebView2WindowHost::create(app, page, std::move(create));
  if (!host) return std::unexpected(host.error());
  return std::unique_ptr<WindowHost>(std::move(*host));
}

}  // namespace kelo::host
