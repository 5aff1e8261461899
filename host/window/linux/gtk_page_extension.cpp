// The page's side of the bridge on WebKitGTK, loaded into the web process.
// It gives every document window.webkit.messageHandlers.ipc.postMessage
// and passes each message to the host together with where it came from
// (main frame or not, the document's URI); the host decides whether to
// accept it. It also passes on the page's console lines, its uncaught
// errors and refused loads, so that the host can write them out: the web
// process of an ephemeral session reports no console messages itself.
// The host's own scripts for the page come the other way and run here.
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/window/bridge_limits.h"
#include "host/window/linux/gtk_page_extension_protocol.h"

namespace protocol = kelo::host::gtk_page_extension;

namespace {

WebKitWebExtension* g_extension = nullptr;

// Called with the native `send(fromPage, text)`: wraps the console and
// reports what goes wrong on the page.
constexpr const char* kConsoleForwarding = R"JS((function (send) {
  const text = (value) => {
    if (typeof value === "string") return value;
    if (value instanceof Error) return value.stack || String(value);
    try {
      const json = JSON.stringify(value);
      return json === undefined ? String(value) : json;
    } catch {
      return String(value);
    }
  };
  for (const level of ["log", "info", "warn", "error", "debug"]) {
    const original = console[level];
    console[level] = function (...values) {
      send(true, values.map(text).join(" "));
      return original.apply(this, values);
    };
  }
  addEventListener("error", (event) =>
    send(false, "uncaught " + event.message + " (" + event.filename + ":" + event.lineno + ")"));
  addEventListener("unhandledrejection", (event) => send(false, "unhandled rejection: " + text(event.reason)));
  addEventListener("securitypolicyviolation", (event) =>
    send(false, "refused by the content-security policy (" + event.effectiveDirective + "): " + event.blockedURI));
}))JS";

// Who posts through one document's functions.
struct Poster {
  guint64 page_id;
  bool main_frame;
  std::string uri;
};

void send_to_view(const Poster& poster, WebKitUserMessage* message) {
  if (WebKitWebPage* page = webkit_web_extension_get_page(g_extension, poster.page_id)) {
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  } else {
    g_object_ref_sink(message);
    g_object_unref(message);
  }
}

void send_console_text(const Poster& poster, gboolean from_page, const char* text) {
  send_to_view(poster,
               webkit_user_message_new(protocol::kConsoleMessage,
                                       g_variant_new(protocol::kConsoleMessageType, from_page, text)));
}

// A string's length in UTF-16 units, without converting it: each unit
// takes at least one byte of UTF-8.
double string_units(JSCValue* value) {
  JSCValue* length = jsc_value_object_get_property(value, "length");
  const double units = jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
  g_object_unref(length);
  return units;
}

void refuse_message(const Poster& poster, std::string_view size) {
  const std::string line = "a command call of " + std::string(size) +
                           " was dropped in the web process: more than " +
                           std::to_string(kelo::host::kMaxBridgeMessageBytes) + " bytes";
  send_console_text(poster, FALSE, line.c_str());
}

// A message larger than the host takes is refused here, before it is
// copied to the host's process: four of 128 MiB would otherwise cost the
// host half a gigabyte before it drops them.
void pass_message(const Poster& poster, JSCValue* value) {
  const bool is_string = jsc_value_is_string(value);
  if (is_string) {
    const double units = string_units(value);
    if (units > static_cast<double>(kelo::host::kMaxBridgeMessageBytes)) {
      refuse_message(poster, std::to_string(static_cast<long long>(units)) + " characters");
      return;
    }
  }
  const std::unique_ptr<char, decltype(&g_free)> text(
      is_string ? jsc_value_to_string(value) : jsc_value_to_json(value, 0), g_free);
  const std::size_t size = text ? std::strlen(text.get()) : 0;
  if (size > kelo::host::kMaxBridgeMessageBytes) {
    refuse_message(poster, std::to_string(size) + " bytes");
    return;
  }
  send_to_view(poster,
               webkit_user_message_new(protocol::kPageMessage,
                                       g_variant_new(protocol::kPageMessageType, text ? text.get() : "",
                                                     poster.main_frame, poster.uri.c_str())));
}

// The start of a line that is too long, cut where a character begins,
// and how much was left out.
std::string cut_console_line(std::string_view text) {
  std::size_t end = kelo::host::kMaxConsoleLineBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + " ... (" + std::to_string(text.size() - end) + " bytes cut)";
}

// Called from JavaScript through C: nothing may unwind through them.
void post_message(JSCValue* value, gpointer user_data) {
  try {
    pass_message(*static_cast<const Poster*>(user_data), value);
  } catch (...) {
    g_warning("kelo-page-bridge: a message of the page could not be passed on");
  }
}

void send_console_line(gboolean from_page, const char* text, gpointer user_data) {
  const auto& poster = *static_cast<const Poster*>(user_data);
  const std::string_view line = text != nullptr ? text : "";
  try {
    if (line.size() > kelo::host::kMaxConsoleLineBytes) {
      send_console_text(poster, from_page, cut_console_line(line).c_str());
    } else {
      send_console_text(poster, from_page, line.data());
    }
  } catch (...) {
    g_warning("kelo-page-bridge: a console line of the page could not be passed on");
  }
}

void delete_poster(gpointer data) { delete static_cast<Poster*>(data); }

void set_member(JSCValue* object, const char* name, JSCValue* value) {
  jsc_value_object_set_property(object, name, value);
  g_object_unref(value);
}

void install_message_handler(JSCContext* context, const Poster& poster) {
  JSCValue* function =
      jsc_value_new_function(context, "postMessage", G_CALLBACK(post_message), new Poster(poster),
                             delete_poster, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
  JSCValue* ipc = jsc_value_new_object(context, nullptr, nullptr);
  set_member(ipc, "postMessage", function);
  JSCValue* handlers = jsc_value_new_object(context, nullptr, nullptr);
  set_member(handlers, "ipc", ipc);
  JSCValue* webkit = jsc_value_new_object(context, nullptr, nullptr);
  set_member(webkit, "messageHandlers", handlers);
  JSCValue* global = jsc_context_get_global_object(context);
  set_member(global, "webkit", webkit);
  g_object_unref(global);
}

void install_console_forwarding(JSCContext* context, const Poster& poster) {
  JSCValue* send = jsc_value_new_function(context, "send", G_CALLBACK(send_console_line), new Poster(poster),
                                          delete_poster, G_TYPE_NONE, 2, G_TYPE_BOOLEAN, G_TYPE_STRING);
  JSCValue* forwarding = jsc_context_evaluate(context, kConsoleForwarding, -1);
  JSCValue* result = jsc_value_function_call(forwarding, JSC_TYPE_VALUE, send, G_TYPE_NONE);
  g_object_unref(result);
  g_object_unref(forwarding);
  g_object_unref(send);
}

// The page's object data that holds the main frame's script context: the
// document that the host's scripts run in.
constexpr const char* kMainFrameContext = "kelo-main-frame-context";

void install_bridge(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  const Poster poster{webkit_web_page_get_id(page), webkit_frame_is_main_frame(frame) != FALSE,
                      uri != nullptr ? uri : ""};
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  install_message_handler(context, poster);
  install_console_forwarding(context, poster);
  if (poster.main_frame) {
    // Replaces, and releases, the context of the document before it.
    g_object_set_data_full(G_OBJECT(page), kMainFrameContext, context, g_object_unref);
  } else {
    g_object_unref(context);
  }
}

// Runs a script of the host in the page's main frame, as
// webkit_web_view_evaluate_javascript would, without sending back a result
// that nobody reads: the page is told of every command's answer this way, a
// few times a second while it waits for a controller. A script that throws
// is reported to the host like a console line of its own.
void run_host_script(WebKitWebPage* page, const char* script) {
  auto* context = static_cast<JSCContext*>(g_object_get_data(G_OBJECT(page), kMainFrameContext));
  if (context == nullptr) return;  // no document yet: nothing to tell
  JSCValue* result = jsc_context_evaluate(context, script, -1);
  if (JSCException* exception = jsc_context_get_exception(context)) {
    char* report = jsc_exception_report(exception);
    const std::string text = std::string("a script of the host failed: ") + (report != nullptr ? report : "");
    g_free(report);
    jsc_context_clear_exception(context);
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new(protocol::kConsoleMessage,
                                g_variant_new(protocol::kConsoleMessageType, FALSE, text.c_str())),
        nullptr, nullptr, nullptr);
  }
  if (result != nullptr) g_object_unref(result);
}

gboolean on_host_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (std::string_view(webkit_user_message_get_name(message)) != protocol::kRunScript ||
      parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::kRunScriptType)))
    return FALSE;
  const char* script = nullptr;
  g_variant_get(parameters, "(&s)", &script);
  try {
    run_host_script(page, script);
  } catch (...) {
    g_warning("kelo-page-bridge: a script of the host could not be run");
  }
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_host_message), nullptr);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (world != webkit_script_world_get_default()) return;
  // Called from C: nothing may unwind through it. A document without the
  // bridge cannot call commands, which is all that is lost.
  try {
    install_bridge(world, page, frame);
  } catch (...) {
    g_warning("kelo-page-bridge: the page's bridge could not be installed");
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_extension = extension;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
