// The floor for the window host's start-up: the smallest WebKitGTK window
// on a static page whose script posts one message at once. It prints
// "ready" when that message arrives and runs until it is stopped.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><title>bare</title></head><body><p>bare webview</p>"
    "<script>window.webkit.messageHandlers.ipc.postMessage('ready')</script></body></html>";

void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

}  // namespace

int main() {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("kelo-bench-bare-webview: cannot open the display\n", stderr);
    return 1;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "ipc");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
