// The window host on Linux: a GTK 3 window with a WebKitGTK 4.1 webview.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <iostream>
#include <vector>

#include "assets/asset_lookup.h"
#include "host/window/app_origin.h"
#include "host/window/asset_response.h"
#include "host/window/c_callback_guard.h"
#include "host/window/linux/gtk_page_extension_protocol.h"
#include "host/window/window_fit.h"
#include "host/window/window_host.h"

namespace kelo::host {

namespace {

namespace protocol = gtk_page_extension;

// The close dialog's window role, by which tests find it.
constexpr char kCloseDialogRole[] = "close-while-writing";

// std::endl flushes every line, so a diagnostic is out even if the process ends right after it.
void diagnose(std::string_view text) { std::cerr << "kelo-factory-reset: " << text << std::endl; }

// GTK and WebKit call back through static functions that get this host as a raw pointer, so it
// must stay at its address while its handlers are connected. Its widgets belong to the main
// thread; post_to_main_thread is the way in from any other thread. window_ and view_ are null
// before create_main_window and again once the window is destroyed, and the methods that may run
// outside that span test for it.
class GtkWindowHost final : public WindowHost {
 public:
  // Takes over the caller's reference to the context, which the destructor drops. app and page are
  // kept by reference and must outlive the host.
  GtkWindowHost(const AppDescription& app, const assets::AssetTable& page, WebKitWebContext* context)
      : app_(app), page_(page), context_(context) {
    // The scheme has to be registered before create_main_window loads the start URI, since that
    // load is itself answered by on_app_request.
    webkit_web_context_register_uri_scheme(context_, std::string(app_.scheme).c_str(),
                                           &GtkWindowHost::on_app_request, this, nullptr);
  }

  // When the user has closed the window, on_window_destroyed has already cleared window_, and only
  // the context is left to release.
  ~GtkWindowHost() override {
    if (window_ != nullptr) {
      // The handlers go first: otherwise destroying the window would call on_window_destroyed on a
      // host that is being torn down, and gtk_main_quit with no loop to end. Handlers connected
      // with null data stay, as they never touch the host.
      g_signal_handlers_disconnect_by_data(window_, this);
      g_signal_handlers_disconnect_by_data(view_, this);
      gtk_widget_destroy(window_);
    }
    g_object_unref(context_);
  }

  // The steps depend on their order: the listener and the view's handlers are in place before the
  // load starts, so the first navigation passes decide_policy and no early message is lost.
  std::expected<void, std::string> create_main_window(PageListener& listener) override {
    listener_ = &listener;
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    if (view_ == nullptr) return std::unexpected(std::string("cannot create the webview"));
    configure_view();

    const WindowDescription& description = app_.main_window;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_widget_set_name(window_, std::string(description.label).c_str());
    gtk_window_set_title(window, std::string(description.title).c_str());
    gtk_window_set_default_size(window, description.width, description.height);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_icon_name(window, std::string(app_.identifier).c_str());
    // The container takes over the view's floating reference, so destroying the window releases
    // the view too and nothing here unrefs it.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // "delete-event" is a request that on_close_asked can refuse; "destroy" reports that the
    // window is going and cannot be stopped.
    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWindowHost::on_close_asked), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWindowHost::on_window_destroyed), this);

    // This only starts the load. Its requests and signals are served once the event loop runs.
    webkit_web_view_load_uri(view_, app_.start_uri().c_str());
    gtk_widget_show_all(window_);
    gtk_window_present(window);
    return {};
  }

  // The height comes from the primary monitor, but the window is centred on the monitor it is on,
  // which may be another one.
  void fit_main_window() override {
    if (window_ == nullptr) return;
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // GDK may know no primary monitor, as under Wayland; the window then keeps its default size
    // and place.
    if (primary == nullptr) return;
    GdkRectangle primary_area{};
    gdk_monitor_get_geometry(primary, &primary_area);
    // GDK gives monitor sizes in logical pixels; the scale turns them back.
    const int scale = gdk_monitor_get_scale_factor(primary);
    // main_window_height is given physical pixels with the scale, while its result is used as
    // logical pixels. A monitor of logical height 1080 at scale 2 is passed as 2160 and 2.
    const int height = main_window_height(primary_area.height * scale, scale);
    gtk_window_resize(GTK_WINDOW(window_), kMainWindowWidth, height);

    GdkMonitor* monitor = nullptr;
    // A widget has no GdkWindow until it is realized; the primary monitor stands in for that case.
    if (GdkWindow* surface = gtk_widget_get_window(window_))
      monitor = gdk_display_get_monitor_at_window(display, surface);
    GdkRectangle area{};
    // The work area leaves out panels and docks, unlike the full geometry used for the height
    // above.
    gdk_monitor_get_workarea(monitor != nullptr ? monitor : primary, &area);
    // Half of the spare room goes on each side, counted from the area's own origin. With area.x
    // 1920, area.width 1920 and a window 800 wide, x is 1920 + 560 = 2480. A window larger than
    // the area gets a negative offset and overhangs both edges equally.
    gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - kMainWindowWidth) / 2,
                    area.y + (area.height - height) / 2);
  }

  // Only the address is kept, so the guard must live as long as the window can be closed. Without
  // a guard a close goes through unasked.
  void guard_close(CloseGuard& guard) override { close_guard_ = &guard; }

  // Blocks until on_window_destroyed calls gtk_main_quit.
  void run_event_loop() override { gtk_main(); }

  // g_idle_add_full may be called from any thread. The task moves to the heap because it outlives
  // this call, and the last lambda frees it when GLib drops the source, whether or not it ever
  // ran. G_PRIORITY_DEFAULT puts it ahead of GTK's redraws, where the usual idle priority would
  // wait behind them.
  void post_to_main_thread(std::function<void()> task) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          // An exception must not unwind through GLib's C frames. The guard stops it here, and the
          // source is still removed, so a failing task is not run again.
          guard_c_callback(std::cerr, "a task on the main thread",
                           [data] { (*static_cast<std::function<void()>*>(data))(); });
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // Run by the page's side of the bridge (gtk_page_extension.cpp).
  void run_script(std::string_view script) override {
    if (view_ == nullptr) return;  // the window is closing
    // The call takes over the floating message and its variant, which holds a copy of the script.
    // With no callback given, neither a reply nor a failed delivery is reported back.
    webkit_web_view_send_message_to_page(
        view_,
        webkit_user_message_new(protocol::kRunScript,
                                g_variant_new(protocol::kRunScriptType, std::string(script).c_str())),
        nullptr, nullptr, nullptr);
  }

 private:
  // Called before the first load, so that the settings and the policy handler already hold for it.
  void configure_view() {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Console text reaches the listener through on_user_message instead, which can tell the page's
    // own output from other messages.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // One small page with a spinner: painting it without GPU compositing
    // costs a fraction of the CPU time and memory that a composited,
    // software-rendered surface takes where no GPU is available.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#ifdef NDEBUG
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Returning TRUE suppresses the context menu in release builds. Debug builds keep it, as it
    // leads to the inspector.
    g_signal_connect(view_, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer) -> gboolean { return TRUE; }),
                     nullptr);
#else
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
    // These two handlers carry this as their data, by which the destructor finds and disconnects
    // them.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWindowHost::on_decide_policy), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(&GtkWindowHost::on_user_message), this);
    g_signal_connect(view_, "permission-request",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                       // Denied at once: TRUE tells WebKit that the request has been dealt with,
                       // so no permission is granted to the page.
                       webkit_permission_request_deny(request);
                       return TRUE;
                     }),
                     nullptr);
    g_signal_connect(
        view_, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer) -> gboolean {
          guard_c_callback(std::cerr, "reporting a failed load", [&] {
            diagnose(std::string("the page ") + (uri != nullptr ? uri : "") +
                     " failed to load: " + (error != nullptr ? error->message : ""));
          });
          // FALSE only adds the diagnostic; WebKit goes on with its own handling of the failed
          // load.
          return FALSE;
        }),
        nullptr);
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                       guard_c_callback(std::cerr, "reporting the web process's end", [&] {
                         diagnose("the page's web process ended (reason " +
                                  std::to_string(static_cast<int>(reason)) + ")");
                       });
                     }),
                     nullptr);
  }

  // Navigation stays on the application's origin; no window is ever opened.
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    // Responses are left to WebKit's default. They must not get further either, because
    // decide_policy casts the decision to a navigation decision, which a response decision is not.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // The trailing false is what the guard returns when decide_policy throws, and that leads to
    // the ignore below.
    const bool decided = guard_c_callback(
        std::cerr, "a navigation decision", [&] { return decide_policy(view, decision, type, self); }, false);
    // Whatever went wrong, nothing is opened or navigated to.
    if (!decided) webkit_policy_decision_ignore(decision);
    // TRUE says the decision has been made here; with FALSE WebKit would apply its default, which
    // is to allow.
    return TRUE;
  }

  // The result means "a decision was made", not "allowed": it is true for a refusal as well, and
  // only an exception leaves the caller with false.
  static bool decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Both the type and the origin count. A link to another origin is refused, and a new window is
    // refused even for one of the application's own URIs.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
        is_app_uri(host->app_, uri)) {
      webkit_policy_decision_use(decision);
    } else {
      diagnose(
          std::string("refused to ") +
          (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? "open a window on " : "navigate to ") +
          (uri != nullptr ? uri : "(no address)"));
      webkit_policy_decision_ignore(decision);
    }
    return true;
  }

  // A message whose handling throws still counts as handled, through the fallback TRUE.
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
    return guard_c_callback(
        std::cerr, "a message from the page",
        [&]() -> gboolean { return static_cast<GtkWindowHost*>(self)->take_user_message(view, message); },
        gboolean{TRUE});
  }

  // TRUE means the message was taken. FALSE, for an unknown name or a payload of another type,
  // leaves it to WebKit's default handling.
  gboolean take_user_message(WebKitWebView* view, WebKitUserMessage* message) {
    const std::string_view name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (listener_ == nullptr || parameters == nullptr) return FALSE;
    // The type is checked before unpacking because g_variant_get requires the format to match; a
    // mismatch is a programming error to GLib, not a failure it returns.
    if (name == protocol::kPageMessage &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::kPageMessageType))) {
      const char* text = nullptr;
      gboolean main_frame = FALSE;
      const char* uri = nullptr;
      // The & in the format borrows the strings from the variant instead of copying them, so text
      // and uri are valid only while the message lives and must not be freed.
      g_variant_get(parameters, "(&sb&s)", &text, &main_frame, &uri);
      // The web process says where the message came from; what this view
      // shows is checked as well.
      const char* view_uri = webkit_web_view_get_uri(view);
      listener_->on_page_message(
          MessageSource{main_frame != FALSE, uri, std::string(view_uri != nullptr ? view_uri : "")}, text);
      return TRUE;
    }
    // The flag in the payload picks the console source that the listener sees.
    if (name == protocol::kConsoleMessage &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::kConsoleMessageType))) {
      gboolean from_page = FALSE;
      const char* text = nullptr;
      g_variant_get(parameters, "(b&s)", &from_page, &text);
      listener_->on_console_message(from_page ? ConsoleSource::Page : ConsoleSource::Other, text);
      return TRUE;
    }
    return FALSE;
  }

  static void on_app_request(WebKitURISchemeRequest* request, gpointer self) {
    // The lambda returns true once answer comes back, even when answer has finished the request
    // with an error; false is left for an exception.
    const bool answered = guard_c_callback(
        std::cerr, "a page request",
        [&] {
          static_cast<GtkWindowHost*>(self)->answer(request);
          return true;
        },
        false);
    // Every request is finished, or the page would wait for it.
    if (!answered) fail(request, G_IO_ERROR_FAILED, "internal error");
  }

  // Finishes the request within this call, either with the asset or with a GError. Any status but
  // 200 takes the error path, so the page sees a failed load and not an HTTP status.
  void answer(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    AssetResponse answer = answer_app_request(app_, page_, uri != nullptr ? uri : "", lookup_log());
    if (answer.status != 200) {
      // Only failures from 500 up are logged. A 404 becomes G_IO_ERROR_NOT_FOUND without a
      // diagnostic, while a 500 is logged and becomes G_IO_ERROR_FAILED.
      if (answer.status >= 500) diagnose(answer.failure);
      fail(request, answer.status == 404 ? G_IO_ERROR_NOT_FOUND : G_IO_ERROR_FAILED, answer.failure.c_str());
      return;
    }

    // WebKit may read the stream after this method returns, so the body moves to a heap vector.
    // The GBytes wraps its buffer without copying and deletes the vector with the last reference.
    auto* owned = new std::vector<std::uint8_t>(std::move(answer.body));
    GBytes* body = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    // The response holds the stream and the stream holds the bytes, so the local references can go
    // now without freeing the body.
    g_object_unref(stream);
    g_bytes_unref(body);

    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status),
                                          std::string(answer.reason).c_str());
    webkit_uri_scheme_response_set_content_type(response, std::string(answer.media_type).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const ResponseHeader& header : answer.headers)
      soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    // The response takes ownership of the headers, which is why they are not unreferenced here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  // The request does not take over the GError, so it is freed here after the call.
  static void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
    GError* error = g_error_new_literal(G_IO_ERROR, code, message);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }

  // The lookup's fallback steps are debug lines of debug builds only.
  static assets::LookupLog lookup_log() {
#ifdef NDEBUG
    return {};
#else
    return [](std::string_view line) { diagnose(line); };
#endif
  }

  // The window manager's close (its button, Alt+F4): TRUE keeps the window.
  static gboolean on_close_asked(GtkWidget*, GdkEvent*, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    // FALSE lets GTK's default handler destroy the window, which leads to on_window_destroyed and
    // the end of the loop.
    if (host->close_guard_ == nullptr) return FALSE;
    // A guard that fails lets the window close, as it did before it asked.
    const bool may_close = guard_c_callback(
        std::cerr, "a close of the window",
        [host] {
          // The guard receives the dialog as a function, so it can put its question without
          // knowing GTK. The call blocks the close until the guard has decided.
          return host->close_guard_->may_close(
              [host](const CloseQuestion& question) { return host->ask_in_dialog(question); });
        },
        true);
    // The sense flips: the guard's "may close" is true, but to GTK TRUE means the event is handled
    // and the window stays.
    return may_close ? FALSE : TRUE;
  }

  // A modal message dialog over the window. "Keep going" has the focus and
  // is the default, so Return keeps going; so do Escape and the dialog's
  // own close, whose responses are neither button's.
  CloseAnswer ask_in_dialog(const CloseQuestion& question) {
    // Custom responses are positive because GTK's own are negative: Escape and the dialog's close
    // give GTK_RESPONSE_DELETE_EVENT, -4, which can match neither.
    constexpr int kCloseAnyway = 1;
    constexpr int kKeepGoing = 2;
    // The text goes in through "%s" so that a percent sign in it is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(window_), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", std::string(question.heading).c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             std::string(question.detail).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(question.title).c_str());
    gtk_window_set_role(GTK_WINDOW(dialog), kCloseDialogRole);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(question.close_anyway).c_str(), kCloseAnyway);
    GtkWidget* keep_going =
        gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(question.keep_going).c_str(), kKeepGoing);
    gtk_style_context_add_class(gtk_widget_get_style_context(keep_going), "suggested-action");
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kKeepGoing);
    gtk_widget_grab_focus(keep_going);
    // Runs a nested main loop, so tasks from post_to_main_thread and page messages are still
    // handled while the question is open.
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // gtk_dialog_run leaves the dialog alive after its response, so it has to be destroyed here.
    gtk_widget_destroy(dialog);
    return response == kCloseAnyway ? CloseAnswer::CloseAnyway : CloseAnswer::KeepGoing;
  }

  // Clearing both pointers makes later calls of run_script and fit_main_window, and the
  // destructor, skip the dead widgets.
  static void on_window_destroyed(GtkWidget*, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    host->window_ = nullptr;
    host->view_ = nullptr;
    gtk_main_quit();
  }

  const AppDescription& app_;
  const assets::AssetTable& page_;
  // One owned reference, handed over by make_window_host.
  WebKitWebContext* context_;
  PageListener* listener_ = nullptr;
  CloseGuard* close_guard_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace

// Names and environment come first, then GTK, then the context, since each step relies on those
// before it. Failures are returned as text, and the context is created only after the last of
// these checks, so no error path has to release it.
std::expected<std::unique_ptr<WindowHost>, std::string> make_window_host(
    const AppDescription& app, const assets::AssetTable& page, const std::filesystem::path& resource_dir) {
  // The desktop entry and the window's icon go by the application's identifier.
  g_set_prgname(std::string(app.identifier).c_str());
  g_set_application_name(std::string(app.product_name).c_str());
  // The page is drawn by the CPU (configure_view), so GTK's GL and WebKit's
  // DMA-BUF renderer would only load a GL driver into this process for
  // nothing: with a software driver, some 5 MiB of private memory. What the
  // user has set wins.
  g_setenv("GDK_GL", "disable", FALSE);
  // Both variables have to be set before gtk_init_check, and early enough for WebKit's child
  // processes to inherit them.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // Unlike gtk_init, this returns FALSE without a display instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));

  const std::filesystem::path extension_dir = resource_dir / protocol::kFolder;
  std::error_code error;
  // With the error_code overload a failing lookup does not throw but counts as a missing file.
  // Checked up front because run_script and the page's messages depend on the extension.
  if (!std::filesystem::is_regular_file(extension_dir / protocol::kFileName, error)) {
    return std::unexpected("the page bridge is missing: " + (extension_dir / protocol::kFileName).string());
  }

  // Ephemeral: the program stores nothing between runs, not even web data.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // WebKit looks for extensions when it starts a web process, so the folder must be set before
  // create_main_window makes the view.
  webkit_web_context_set_web_extensions_directory(context, extension_dir.c_str());
  return std::make_unique<GtkWindowHost>(app, page, context);
}

}  // namespace kelo::host
