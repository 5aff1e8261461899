/*
 * Plays the WebView2 runtime in memory, so that the host's window code can be tested without a
 * browser. Factory calls lead from environment to controller to webview, and their completion
 * handlers are queued and called later from the message loop, as are those of scripts and DevTools
 * calls. The webview keeps the handlers the host registers; a test then raises an event by a plain
 * call, which hands them an arguments object and returns what they decided. Calls made by the host
 * are recorded in public fields for the test to read.
 */
#include "tests/windows/webview2_double/webview2_double.h"

#include <deque>

#include "host/window/windows/wide_text.h"

namespace kelo::test {

using host::windows::utf8_from_wide;
using host::windows::wide_from_utf8;

namespace {

// One queue for the whole process, made at its first use. It has no lock: queue work on the thread
// that runs the message loop.
std::deque<std::function<void()>>& pending_work() {
  static std::deque<std::function<void()>> work;
  return work;
}

void CALLBACK run_pending(HWND, UINT, UINT_PTR timer, DWORD) {
  // A Windows timer repeats until it is killed, and each one stands for a single piece of work.
  KillTimer(nullptr, timer);
  if (pending_work().empty()) return;
  // Taken out of the queue before it runs, because the work may queue more or run a message loop
  // of its own and must not meet itself there. It does not matter which timer fires first: the
  // front goes first, so work runs in the order it was queued.
  auto work = std::move(pending_work().front());
  pending_work().pop_front();
  work();
}

// A string handed out as the SDK does: the caller frees it with CoTaskMemFree.
HRESULT hand_out(const std::string& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // The extra character is the closing NUL, which the copy below includes: "null" takes 5
  // characters, or 10 bytes.
  const std::wstring wide = wide_from_utf8(text);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, *out);
  return S_OK;
}

// The same for objects: the caller gets a reference of its own and must release it. An empty
// pointer is handed out as null and still counts as success.
template <class Interface, class Object>
HRESULT hand_out(const ComPtr<Object>& object, Interface** out) {
  if (out == nullptr) return E_POINTER;
  *out = object.get();
  if (*out != nullptr) (*out)->AddRef();
  return S_OK;
}

template <class Object, class... Arguments>
ComPtr<Object> make(Arguments&&... arguments) {
  // A new object already has one reference, which adopt takes over, so the object goes with its
  // last ComPtr unless a handler has added a reference.
  return ComPtr<Object>::adopt(new Object(std::forward<Arguments>(arguments)...));
}

// Overrides the one getter it has an answer for; the other methods of the interface come from
// Stub.
class FakeRequest final : public Stub<ICoreWebView2WebResourceRequest> {
 public:
  explicit FakeRequest(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }

 private:
  std::string uri_;
};

// Lives for one request() call. The response stays empty when no handler gives one, and request()
// returns it like that.
class FakeRequestArguments final : public Stub<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit FakeRequestArguments(std::string uri) : request_(make<FakeRequest>(std::move(uri))) {}
  ComPtr<FakeResponse> response;

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    return hand_out(request_, out);
  }
  // An object of another class, or none, casts to null. That clears a response given earlier and
  // makes the call fail.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    // Only responses of the environment's own making reach the runtime.
    response = ComPtr<FakeResponse>::retain(dynamic_cast<FakeResponse*>(value));
    return response ? S_OK : E_INVALIDARG;
  }
  // Each request passes for a document, whatever its address.
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    return S_OK;
  }

 private:
  ComPtr<FakeRequest> request_;
};

class FakeNavigationArguments final : public Stub<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit FakeNavigationArguments(std::string uri) : uri_(std::move(uri)) {}
  // Starts as FALSE, so a navigation goes ahead unless a handler objects.
  BOOL cancel = FALSE;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  // Each navigation claims to come from the user, so a handler cannot be seen to treat the other
  // kind differently here.
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
    *value = cancel;
    return S_OK;
  }

 private:
  std::string uri_;
};

class FakeNewWindowArguments final : public Stub<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit FakeNewWindowArguments(std::string uri) : uri_(std::move(uri)) {}
  NewWindowDecision decision;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  // Notes only whether a window was offered; no reference to it is kept.
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
    decision.window_given = window != nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    // A BOOL may be any number, and anything but 0 counts as true.
    decision.handled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
    *value = decision.handled;
    return S_OK;
  }

 private:
  std::string uri_;
};

// Carries no address, which is why download_cancelled ignores the one it is given.
class FakeDownloadArguments final : public Stub<ICoreWebView2DownloadStartingEventArgs> {
 public:
  BOOL cancel = FALSE;
  BOOL handled = FALSE;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
    *value = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
};

class FakePermissionArguments final : public Stub<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  FakePermissionArguments(COREWEBVIEW2_PERMISSION_KIND kind, std::string uri)
      : kind_(kind), uri_(std::move(uri)) {}
  // Comes back unchanged when no handler decides, so a test can tell "not asked" from allow and
  // deny.
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
    state = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* value) override {
    *value = state;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PERMISSION_KIND kind_;
  std::string uri_;
};

class FakeMessageArguments final : public Stub<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // No text stands for a message that is not a string, such as an object posted by the page.
  FakeMessageArguments(std::string source, std::optional<std::string> text)
      : source_(std::move(source)), text_(std::move(text)) {}

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return hand_out(source_, source); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    if (!text_) {
      *text = nullptr;
      return E_INVALIDARG;  // what the runtime answers for a message that is not a string
    }
    return hand_out(*text_, text);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    // A text hi becomes "hi" with its quotes; a message that is not a string reads as an empty
    // object.
    return hand_out(text_ ? "\"" + *text_ + "\"" : "{}", json);
  }

 private:
  std::string source_;
  std::optional<std::string> text_;
};

class FakeDevToolsArguments final : public Stub<ICoreWebView2DevToolsProtocolEventReceivedEventArgs> {
 public:
  explicit FakeDevToolsArguments(std::string parameters) : parameters_(std::move(parameters)) {}
  HRESULT STDMETHODCALLTYPE get_ParameterObjectAsJson(LPWSTR* parameters) override {
    return hand_out(parameters_, parameters);
  }

 private:
  std::string parameters_;
};

// Adds handlers straight to the webview's own list for one event, which it holds by reference.
// devtools_event so finds them even after the receiver is released, but the receiver must not be
// used once that list is gone.
class FakeDevToolsReceiver final : public Stub<ICoreWebView2DevToolsProtocolEventReceiver> {
 public:
  explicit FakeDevToolsReceiver(
      std::vector<ComPtr<ICoreWebView2DevToolsProtocolEventReceivedEventHandler>>& handlers)
      : handlers_(handlers) {}
  HRESULT STDMETHODCALLTYPE
  add_DevToolsProtocolEventReceived(ICoreWebView2DevToolsProtocolEventReceivedEventHandler* handler,
                                    EventRegistrationToken* token) override {
    handlers_.push_back(ComPtr<ICoreWebView2DevToolsProtocolEventReceivedEventHandler>::retain(handler));
    // The token is the new length of the list, so the first handler gets 1 and 0 is not handed
    // out.
    token->value = static_cast<std::int64_t>(handlers_.size());
    return S_OK;
  }

 private:
  std::vector<ComPtr<ICoreWebView2DevToolsProtocolEventReceivedEventHandler>>& handlers_;
};

}  // namespace

void deliver_from_message_loop(std::function<void()> work) {
  // Queued first, so the timer finds its work. With no window and no id, each SetTimer call makes
  // a new timer tied to the calling thread, and nothing runs until that thread handles its
  // messages.
  pending_work().push_back(std::move(work));
  SetTimer(nullptr, 0, 0, &run_pending);
}

// The webview.

FakeWebView::FakeWebView() : settings(make<FakeSettings>()) {}

// Shared by the add_ methods. Null pointers are refused before anything changes; otherwise the
// list takes its own reference, so the host may release its handler at once.
template <class Handler>
HRESULT FakeWebView::keep(std::vector<ComPtr<Handler>>& list, Handler* handler,
                          EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  list.push_back(ComPtr<Handler>::retain(handler));
  token->value = static_cast<std::int64_t>(list.size());
  return S_OK;
}

HRESULT FakeWebView::get_Settings(ICoreWebView2Settings** out) { return hand_out(settings, out); }

HRESULT FakeWebView::AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                   const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  // Only recorded: request() calls the handlers for any address, whether or not a filter matches,
  // so tests must check the filters themselves.
  resource_filters.emplace_back(utf8_from_wide(uri), context);
  return S_OK;
}

// Each event has its own list, so a token is unique only within its event: the first handler of
// two events gets 1 both times.
HRESULT FakeWebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                              EventRegistrationToken* token) {
  return keep(resource_handlers_, handler, token);
}
HRESULT FakeWebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                            EventRegistrationToken* token) {
  return keep(navigation_handlers_, handler, token);
}
// Frames share the argument type with the main page but not the list, so a host that guards only
// one of them is found out.
HRESULT FakeWebView::add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                 EventRegistrationToken* token) {
  return keep(frame_navigation_handlers_, handler, token);
}
HRESULT FakeWebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                            EventRegistrationToken* token) {
  return keep(new_window_handlers_, handler, token);
}
HRESULT FakeWebView::add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                             EventRegistrationToken* token) {
  return keep(permission_handlers_, handler, token);
}
HRESULT FakeWebView::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                          EventRegistrationToken* token) {
  return keep(download_handlers_, handler, token);
}
HRESULT FakeWebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                            EventRegistrationToken* token) {
  return keep(message_handlers_, handler, token);
}
HRESULT FakeWebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                       EventRegistrationToken* token) {
  return keep(process_failed_handlers_, handler, token);
}

// Loads nothing and raises no NavigationStarting; a test does that through navigation_cancelled.
HRESULT FakeWebView::Navigate(LPCWSTR uri) {
  navigations.push_back(utf8_from_wide(uri));
  return S_OK;
}

HRESULT FakeWebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) {
  scripts.push_back(utf8_from_wide(script));
  // The thread is kept beside each script, at the same index, so that a test can check where the
  // call was made.
  script_threads.push_back(GetCurrentThreadId());
  if (done != nullptr) {
    // The lambda holds a reference because the caller may release the handler before the message
    // loop gets to it. No script is run; the answer is the JSON null.
    deliver_from_message_loop([done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(done)] {
      done->Invoke(S_OK, L"null");
    });
  }
  return S_OK;
}

HRESULT FakeWebView::CallDevToolsProtocolMethod(
    LPCWSTR method, LPCWSTR parameters, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* done) {
  // Name and parameters are joined by one space, so a call of A.b with {} is recorded as "A.b {}".
  devtools_methods.push_back(utf8_from_wide(method) + " " + utf8_from_wide(parameters));
  if (done != nullptr) {
    deliver_from_message_loop([done = ComPtr<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>::retain(
                                   done)] { done->Invoke(S_OK, L"{}"); });
  }
  return S_OK;
}

HRESULT FakeWebView::GetDevToolsProtocolEventReceiver(LPCWSTR event,
                                                      ICoreWebView2DevToolsProtocolEventReceiver** receiver) {
  // Asking for an event makes its empty list if there was none, which gives the receiver something
  // to refer to. The temporary pointer lets go at the end of the line, and the caller's reference
  // remains.
  return hand_out(make<FakeDevToolsReceiver>(devtools_handlers_[utf8_from_wide(event)]), receiver);
}

// Releases what the handlers captured. Later events find empty lists and give their default
// answers, while the records of scripts and navigations stay.
void FakeWebView::drop_handlers() {
  resource_handlers_.clear();
  navigation_handlers_.clear();
  frame_navigation_handlers_.clear();
  new_window_handlers_.clear();
  permission_handlers_.clear();
  download_handlers_.clear();
  message_handlers_.clear();
  process_failed_handlers_.clear();
  devtools_handlers_.clear();
}

// Handlers run inside this call, on the caller's thread, and not through the message loop. With
// several of them the last response put wins; with none the result is empty.
ComPtr<FakeResponse> FakeWebView::request(const std::string& uri) {
  auto arguments = make<FakeRequestArguments>(uri);
  for (auto& handler : resource_handlers_) handler->Invoke(this, arguments.get());
  return arguments->response;
}

bool FakeWebView::navigation_cancelled(const std::string& uri) {
  auto arguments = make<FakeNavigationArguments>(uri);
  for (auto& handler : navigation_handlers_) handler->Invoke(this, arguments.get());
  // Each handler sees the same object, so the last put_Cancel decides.
  return arguments->cancel != FALSE;
}

bool FakeWebView::frame_navigation_cancelled(const std::string& uri) {
  auto arguments = make<FakeNavigationArguments>(uri);
  for (auto& handler : frame_navigation_handlers_) handler->Invoke(this, arguments.get());
  return arguments->cancel != FALSE;
}

// With no handler both parts of the decision keep their starting values.
NewWindowDecision FakeWebView::new_window(const std::string& uri) {
  auto arguments = make<FakeNewWindowArguments>(uri);
  for (auto& handler : new_window_handlers_) handler->Invoke(this, arguments.get());
  return arguments->decision;
}

bool FakeWebView::download_cancelled(const std::string&) {
  // Returns only the cancel mark; what a handler puts as handled is not passed on.
  auto arguments = make<FakeDownloadArguments>();
  for (auto& handler : download_handlers_) handler->Invoke(this, arguments.get());
  return arguments->cancel != FALSE;
}

COREWEBVIEW2_PERMISSION_STATE FakeWebView::permission(COREWEBVIEW2_PERMISSION_KIND kind,
                                                      const std::string& uri) {
  auto arguments = make<FakePermissionArguments>(kind, uri);
  for (auto& handler : permission_handlers_) handler->Invoke(this, arguments.get());
  return arguments->state;
}

// The source is whatever the test names, so a message can pretend to come from a foreign page.
void FakeWebView::post_web_message(const std::string& source, std::optional<std::string> text) {
  auto arguments = make<FakeMessageArguments>(source, std::move(text));
  for (auto& handler : message_handlers_) handler->Invoke(this, arguments.get());
}

void FakeWebView::devtools_event(const std::string& event, const std::string& parameters_json) {
  auto arguments = make<FakeDevToolsArguments>(parameters_json);
  // Reaches only handlers registered under exactly this name; for another name the list is empty
  // and nothing happens.
  for (auto& handler : devtools_handlers_[event]) handler->Invoke(this, arguments.get());
}

// Looks among the fixed events first and then among the DevTools ones. A name that neither knows
// gives 0, so a misspelt one looks like an event without handlers.
int FakeWebView::handlers_of(const std::string& event) const {
  const std::map<std::string, std::size_t> counts{
      {"WebResourceRequested", resource_handlers_.size()},
      {"NavigationStarting", navigation_handlers_.size()},
      {"FrameNavigationStarting", frame_navigation_handlers_.size()},
      {"NewWindowRequested", new_window_handlers_.size()},
      {"PermissionRequested", permission_handlers_.size()},
      {"DownloadStarting", download_handlers_.size()},
      {"WebMessageReceived", message_handlers_.size()},
      {"ProcessFailed", process_failed_handlers_.size()},
  };
  if (const auto found = counts.find(event); found != counts.end()) return static_cast<int>(found->second);
  // Uses find because this method is const and the subscript would add an entry.
  const auto devtools = devtools_handlers_.find(event);
  return devtools == devtools_handlers_.end() ? 0 : static_cast<int>(devtools->second.size());
}

// The controller.

HRESULT FakeController::get_CoreWebView2(ICoreWebView2** out) { return hand_out(webview, out); }
HRESULT FakeController::put_Bounds(RECT value) {
  bounds = value;
  // Counts calls, not differences: putting the same rectangle twice adds 2.
  ++bounds_changes;
  return S_OK;
}
HRESULT FakeController::get_Bounds(RECT* value) {
  *value = bounds;
  return S_OK;
}
HRESULT FakeController::put_IsVisible(BOOL value) {
  visible = value;
  return S_OK;
}
HRESULT FakeController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) {
  ++focus_moves;
  return S_OK;
}
// The webview object itself lives on, so a test can still read its records and check that its
// handlers are gone.
HRESULT FakeController::Close() {
  closed = true;
  webview->drop_handlers();
  return S_OK;
}

HRESULT FakeControllerOptions::put_IsInPrivateModeEnabled(BOOL value) {
  in_private = value;
  return S_OK;
}
// Read back through the interface when a controller is made with these options.
HRESULT FakeControllerOptions::get_IsInPrivateModeEnabled(BOOL* value) {
  *value = in_private;
  return S_OK;
}

// The environment.

HRESULT FakeEnvironment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
  // A refusal comes back at once and the handler is not called; otherwise the result arrives later
  // through it.
  if (done == nullptr || !IsWindow(parent)) return E_INVALIDARG;
  controller->parent = parent;
  deliver_from_message_loop(
      [this, done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(done)] {
        // Both fields are read when the work runs, so a test may still change the result after the
        // call. The environment is captured as a plain pointer and must live until then. A failure
        // comes with a null controller.
        done->Invoke(controller_result, SUCCEEDED(controller_result) ? controller.get() : nullptr);
      });
  return S_OK;
}

HRESULT FakeEnvironment::CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** out) {
  // Each call makes new options, so private mode set for one controller does not carry over to the
  // next.
  return hand_out(make<FakeControllerOptions>(), out);
}

HRESULT FakeEnvironment::CreateCoreWebView2ControllerWithOptions(
    HWND parent, ICoreWebView2ControllerOptions* options,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
  BOOL in_private = FALSE;
  // No options means not private. The mode is only noted for the test; the same controller is
  // handed out either way.
  if (options != nullptr) options->get_IsInPrivateModeEnabled(&in_private);
  made_in_private = in_private != FALSE;
  return CreateCoreWebView2Controller(parent, done);
}

HRESULT FakeEnvironment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                   LPCWSTR headers,
                                                   ICoreWebView2WebResourceResponse** response) {
  auto made = make<FakeResponse>();
  made->status = status;
  // A null reason or header text is stored as empty.
  made->reason = utf8_from_wide(reason != nullptr ? reason : L"");
  made->headers = utf8_from_wide(headers != nullptr ? headers : L"");
  if (content != nullptr) {
    std::vector<std::uint8_t> body;
    std::uint8_t chunk[4096];
    ULONG read = 0;
    // The stream may stand at its end after the host has written to it, and reading from there
    // would give an empty body.
    content->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    // The end shows as a successful read of 0 bytes, so the result alone would not stop the loop.
    // A body of 5000 bytes comes in as 4096, then 904, then 0.
    while (SUCCEEDED(content->Read(chunk, sizeof chunk, &read)) && read > 0)
      body.insert(body.end(), chunk, chunk + read);
    made->body = std::move(body);
  }
  return hand_out(made, response);
}

// The loader's entry.

WebView2Double::WebView2Double() : environment(make<FakeEnvironment>()) {
  environment->controller = make<FakeController>();
  environment->controller->webview = make<FakeWebView>();
}

host::windows::EnvironmentFactory WebView2Double::factory() {
  // Captures the double itself, which must outlive both the factory and any work still queued.
  return [this](ICoreWebView2EnvironmentOptions* given,
                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) -> HRESULT {
    // Kept before the failure check, so the options can be examined even when the start fails.
    options = ComPtr<ICoreWebView2EnvironmentOptions>::retain(given);
    // There are two ways to fail: start_result comes back from the call itself and the handler
    // hears nothing, while environment_result reaches the handler later, with no environment.
    if (FAILED(start_result)) return start_result;
    deliver_from_message_loop(
        [this, done = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(done)] {
          done->Invoke(environment_result, SUCCEEDED(environment_result) ? environment.get() : nullptr);
        });
    return S_OK;
  };
}

}  // namespace kelo::test
