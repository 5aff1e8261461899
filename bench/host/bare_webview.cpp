// The floors of the window host's figures: the smallest WebKitGTK window on
// a page of our own. It prints "ready" when the page's script posts its one
// message and runs until it is stopped.
//   kelo-bench-bare-webview            a static page (start-up and memory)
//   kelo-bench-bare-webview spinner    only the wizard's busy spinner, drawn
//                                      and animated as the page does it (idle CPU)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kStaticPage =
    "<!doctype html><html><head><title>bare</title></head><body><p>bare webview</p>"
    "<script>window.webkit.messageHandlers.ipc.postMessage('ready')</script></body></html>";

// The action bar's spinner: the same markup, size, colour and animations.
constexpr const char* kSpinnerPage = R"(<!doctype html><html><head><title>bare</title><style>
.spinner { display: block; width: 2rem; height: 2rem; }
.spinner__svg { display: block; width: 100%; height: 100%; animation: spinner-turn 2s linear infinite; }
.spinner__arc { fill: none; stroke: #019ee1; stroke-width: 3; stroke-linecap: round;
  stroke-dasharray: 1 200; stroke-dashoffset: 0; animation: spinner-arc 1.5s ease-in-out infinite; }
@keyframes spinner-turn { to { transform: rotate(360deg); } }
@keyframes spinner-arc {
  0% { stroke-dasharray: 1 200; stroke-dashoffset: 0; }
  50% { stroke-dasharray: 89 200; stroke-dashoffset: -35; }
  100% { stroke-dasharray: 89 200; stroke-dashoffset: -124; } }
</style></head><body>
<span class="spinner" role="progressbar" aria-busy="true"><svg class="spinner__svg" viewBox="0 0 48 48">
<circle class="spinner__arc" cx="24" cy="24" r="20" /></svg></span>
<script>window.webkit.messageHandlers.ipc.postMessage('ready')</script></body></html>)";

void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool spinner = argc > 1 && std::strcmp(argv[1], "spinner") == 0;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("kelo-bench-bare-webview: cannot open the display\n", stderr);
    return 1;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "ipc");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);
  // Painted as the program paints its page (no GPU compositing), so that the
  // floor is the least a WebKitGTK window needs, not a costlier path.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), spinner ? kSpinnerPage : kStaticPage, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
