/*
 * Stands in for the browser engine so that the window host can be driven and observed without one.
 * WebView2Double owns the environment, which leads to the controller, then the webview, then its
 * settings; the host walks the same chain through the COM interfaces. What the host sets lands in
 * public fields that a test reads afterwards. In the other direction a test calls methods such as
 * request or new_window, which raise an event and hand back the host's decision. Completions
 * arrive through the thread's message loop, so code waiting for one has to keep dispatching
 * messages.
 */
#pragma once

// A test double of the WebView2 runtime as the window host meets it: the
// environment, the controller, the webview, its settings and the event
// arguments, each implementing the SDK's real interface (webview2_stubs.h,
// generated from the pinned SDK's header). The double records what the
// host sets and raises the events the runtime would raise.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/window/windows/webview2_window_host.h"
#include "webview2_stubs.h"

namespace kelo::test {

using host::windows::ComPtr;

// Runs `work` later, from the thread's message loop: how the runtime
// delivers its completions.
void deliver_from_message_loop(std::function<void()> work);

// Every switch starts as TRUE, so a FALSE found by a test shows that the host turned it off. A
// TRUE proves less: the host may have set it or may have left it alone.
class FakeSettings final : public Stub<ICoreWebView2Settings4> {
 public:
  // The runtime's defaults.
  BOOL script = TRUE, web_messages = TRUE, script_dialogs = TRUE, status_bar = TRUE, dev_tools = TRUE,
       context_menus = TRUE, host_objects = TRUE, zoom_control = TRUE, error_page = TRUE,
       accelerator_keys = TRUE, password_autosave = TRUE, general_autofill = TRUE;

  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override { return set(script, value); }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override { return set(web_messages, value); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) override {
    return set(script_dialogs, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override { return set(status_bar, value); }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override { return set(dev_tools, value); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return set(context_menus, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) override {
    return set(host_objects, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override { return set(zoom_control, value); }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) override {
    return set(error_page, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    return set(accelerator_keys, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) override {
    return set(password_autosave, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) override {
    return set(general_autofill, value);
  }

 private:
  // Shared by all the setters: each passes its own field by reference, so the write goes straight
  // into what the test reads. The result is S_OK in every case, so a setter that fails is not
  // something this double can play.
  static HRESULT set(BOOL& held, BOOL value) {
    held = value;
    return S_OK;
  }
};

// What the host answered a request with (CreateWebResourceResponse).
class FakeResponse final : public Stub<ICoreWebView2WebResourceResponse> {
 public:
  // Zero is no HTTP status, so a response that was never filled in cannot pass for a 200 or a 404.
  int status = 0;
  std::string reason;
  std::string headers;
  // An empty vector and no value differ: the first is a stream of zero bytes, the second a
  // response made without a stream.
  std::optional<std::vector<std::uint8_t>> body;  // none: no stream
};

// Both flags matter together: handled without a window means that the request is swallowed and
// nothing opens, while an unhandled one would let WebView2 open a popup of its own.
struct NewWindowDecision {
  bool handled = false;
  bool window_given = false;
};

class FakeWebView final : public Stub<ICoreWebView2_4> {
 public:
  FakeWebView();

  ComPtr<FakeSettings> settings;
  // WebView2 raises WebResourceRequested only for URIs that match a filter, so the pattern and
  // context are kept for a test to check apart from the answers themselves.
  std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> resource_filters;
  std::vector<std::string> navigations;       // Navigate
  std::vector<std::string> scripts;           // ExecuteScript
  // WebView2 objects may only be used on the thread that created them, so a script started from a
  // worker would be an error; the ids let a test rule that out.
  std::vector<DWORD> script_threads;          // the thread that called it, for each
  // Each entry is the method, a space and its parameters, as in "Runtime.enable {}".
  std::vector<std::string> devtools_methods;  // CallDevToolsProtocolMethod

  // The events as the runtime raises them, and what the host decided.
  // Nothing (or false) when the host subscribed no handler.
  ComPtr<FakeResponse> request(const std::string& uri);
  // False can mean that a handler allowed the navigation or that there is no handler, so a test
  // needs at least one URI that is cancelled to tell the two apart.
  bool navigation_cancelled(const std::string& uri);
  bool frame_navigation_cancelled(const std::string& uri);
  NewWindowDecision new_window(const std::string& uri);
  bool download_cancelled(const std::string& uri);
  COREWEBVIEW2_PERMISSION_STATE permission(COREWEBVIEW2_PERMISSION_KIND kind, const std::string& uri);
  // `text` nothing: the page posted something other than a string.
  void post_web_message(const std::string& source, std::optional<std::string> text);
  void devtools_event(const std::string& event, const std::string& parameters_json);
  // Takes the event's name as in "WebMessageReceived"; a count of 0 after closing shows that the
  // webview no longer keeps anything of the host's alive.
  int handlers_of(const std::string& event) const;

  // Hands out the base interface, as the SDK does. The later switches, such as accelerator keys
  // and password autosave, belong to newer interfaces that the host has to query for.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override;
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                        EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters,
                             ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* done) override;
  // DevTools events have no add_ method each; the host asks for a receiver by event name and
  // subscribes on that.
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
      LPCWSTR event, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override;

  // What the controller's Close does: every handler let go.
  void drop_handlers();

 private:
  // Handler is deduced from both the list and the pointer, so storing a handler in a list of
  // another type does not compile. The two navigation lists share one type, so there the compiler
  // cannot catch a mix-up. Only the source file that holds the template's body can use it.
  template <class Handler>
  static HRESULT keep(std::vector<ComPtr<Handler>>& list, Handler* handler, EventRegistrationToken* token);

  // The lists hold counted references, so a handler, and whatever it refers to, is kept until its
  // list is cleared.
  std::vector<ComPtr<ICoreWebView2WebResourceRequestedEventHandler>> resource_handlers_;
  std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>> navigation_handlers_;
  // Kept apart from the main frame's handlers although the type is the same, so that a test can
  // ask for each decision on its own.
  std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>> frame_navigation_handlers_;
  std::vector<ComPtr<ICoreWebView2NewWindowRequestedEventHandler>> new_window_handlers_;
  std::vector<ComPtr<ICoreWebView2PermissionRequestedEventHandler>> permission_handlers_;
  std::vector<ComPtr<ICoreWebView2DownloadStartingEventHandler>> download_handlers_;
  std::vector<ComPtr<ICoreWebView2WebMessageReceivedEventHandler>> message_handlers_;
  std::vector<ComPtr<ICoreWebView2ProcessFailedEventHandler>> process_failed_handlers_;
  std::map<std::string, std::vector<ComPtr<ICoreWebView2DevToolsProtocolEventReceivedEventHandler>>>
      devtools_handlers_;
};

class FakeController final : public Stub<ICoreWebView2Controller> {
 public:
  ComPtr<FakeWebView> webview;
  HWND parent = nullptr;
  RECT bounds{};
  // Lets a test see that a resize reached the webview, by comparing the count before and after it.
  int bounds_changes = 0;
  // Starts hidden, so TRUE shows that the host made the webview visible.
  BOOL visible = FALSE;
  int focus_moves = 0;
  // Stays readable after the host has let go, because the environment holds its own reference to
  // the controller.
  bool closed = false;

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* value) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE Close() override;
};

// Travels a round trip: the environment makes it, the host sets the private mode on it, and it
// comes back as an argument of CreateCoreWebView2ControllerWithOptions.
class FakeControllerOptions final : public Stub<ICoreWebView2ControllerOptions> {
 public:
  BOOL in_private = FALSE;
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override;
};

class FakeEnvironment final : public Stub<ICoreWebView2Environment10> {
 public:
  // Has to be there even when creation is told to fail, since a test then still reads the
  // webview's navigations to see that none happened.
  ComPtr<FakeController> controller;
  HRESULT controller_result = S_OK;  // what the controller's creation completes with
  bool made_in_private = false;

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** out) override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
};

// What the host hands over from the page.
class RecordingListener final : public host::PageListener {
 public:
  std::vector<std::pair<host::MessageSource, std::string>> messages;
  std::vector<std::pair<host::ConsoleSource, std::string>> console;
  // The text is a view that need not outlive the call, so it is copied into a string of its own.
  void on_page_message(const host::MessageSource& source, std::string_view text) override {
    messages.emplace_back(source, std::string(text));
  }
  void on_console_message(host::ConsoleSource source, std::string_view text) override {
    console.emplace_back(source, std::string(text));
  }
};

// The runtime behind the loader's CreateCoreWebView2EnvironmentWithOptions.
struct WebView2Double {
  WebView2Double();

  ComPtr<FakeEnvironment> environment;
  // Failing here and failing through environment_result are separate paths in the host: this one
  // is reported by the call at once, the other only by the completion.
  HRESULT start_result = S_OK;                      // what the call itself returns
  HRESULT environment_result = S_OK;                // what the environment's creation completes with
  // Held by reference, so the scheme registrations can be read after the host has finished
  // starting.
  ComPtr<ICoreWebView2EnvironmentOptions> options;  // as the host gave them

  // Follows the chain of pointers without a check, so the environment, controller and webview must
  // all be set. The reference is good only while the double holds them.
  FakeWebView& webview() { return *environment->controller->webview.get(); }
  FakeController& controller() { return *environment->controller.get(); }
  host::windows::EnvironmentFactory factory();
};

}  // namespace kelo::test
