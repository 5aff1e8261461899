/*
 * Carries command calls from the page to the dispatcher, and answers and events back as scripts. A
 * posted text is first checked for its source, then parsed into a drop, a rejection or a call;
 * only a call reaches the dispatcher, with a PageReply that answers exactly once at most.
 * Everything bound for the page goes through send_to_page, which queues it for the main thread, so
 * the channel must outlive the queued tasks.
 */
#include "host/window/page_bridge.h"

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "host/commands/page_events.h"
#include "host/window/bridge_envelope.h"
#include "host/window/page_script.h"

namespace kelo::host {

namespace {

// The script is moved into the task, but the channel is captured by reference.
void send_to_page(PageChannel& channel, std::string script) {
  channel.post_to_main_thread([&channel, script = std::move(script)] { channel.run_script(script); });
}

// One call's answer. Commands may answer from any thread; the script that
// delivers it runs on the main thread.
class PageReply final : public Reply {
 public:
  PageReply(PageChannel& channel, std::int64_t id) : channel_(channel), id_(id) {}

  // A call must never hang the page: a reply dropped without an answer
  // still ends the call.
  ~PageReply() override {
    // Building or queueing the script can throw, and an exception leaving a destructor would end
    // the program. After a resolve or reject this call does nothing.
    try {
      answer(false, nlohmann::json("internal error: the command gave no answer").dump());
    } catch (...) {
    }
  }

  void resolve(std::string json) override { answer(true, json); }
  void reject(std::string json) override { answer(false, json); }

 private:
  void answer(bool ok, std::string_view json) {
    // The atomic exchange lets the first answer win, even when two threads answer at once; later
    // ones are dropped.
    if (answered_.exchange(true)) return;
    send_to_page(channel_, reply_script(id_, ok, json));
  }

  PageChannel& channel_;
  const std::int64_t id_;
  std::atomic<bool> answered_{false};
};

void write_line(std::ostream& out, std::string_view text) {
  out << text << '\n';
  out.flush();
}

void diagnose(std::ostream& diagnostics, std::string_view text) {
  write_line(diagnostics, "kelo-factory-reset: " + std::string(text));
}

}  // namespace

PageBridge::PageBridge(const AppDescription& app, Dispatcher& dispatcher, PageChannel& channel,
                       std::ostream& console, std::ostream& diagnostics)
    : app_(app), dispatcher_(dispatcher), channel_(channel), console_(console), diagnostics_(diagnostics) {}

void PageBridge::on_page_message(const MessageSource& source, std::string_view text) {
  if (!accepts_bridge_message(app_, source)) {
    diagnose(diagnostics_, std::string("ignored a command call from ") +
                               (source.main_frame ? "the page " : "a frame of ") + source.uri);
    return;
  }
  const BridgeMessage message = parse_bridge_message(text);
  if (const auto* drop = std::get_if<BridgeDrop>(&message)) {
    diagnose(diagnostics_, "ignored a command call: " + drop->diagnostic);
    return;
  }
  // A rejection carries the call's id, so the page can be told; a drop gives only a diagnostic.
  if (const auto* rejection = std::get_if<BridgeRejection>(&message)) {
    send_to_page(channel_, reply_script(rejection->id, false, rejection->error_json));
    return;
  }
  const auto& call = std::get<BridgeCall>(message);
  auto reply = std::make_shared<PageReply>(channel_, call.id);
  // The reply is shared, so a command may keep it and answer after this method has returned.
  if (!dispatcher_.dispatch(call.command, call.args, reply))
    reply->reject(unknown_command_error(call.command));
}

void PageBridge::on_console_message(ConsoleSource source, std::string_view text) {
  // The page's own console output is written unchanged; other messages get the program's prefix
  // and go to the diagnostics.
  if (source == ConsoleSource::Page) write_line(console_, text);
  else diagnose(diagnostics_, "page: " + std::string(text));
}

void PageEventSink::install_status(device::InstallStatus status) noexcept {
  try {
    send_event(kInstallStatusEvent, install_status_payload(status));
  } catch (...) {
    // Fire and forget: the reporting command carries on.
  }
}

void PageEventSink::flash_progress(std::string_view image, const device::FlashProgress& progress) noexcept {
  try {
    send_event(kFlashProgressEvent, flash_progress_payload(image, progress));
  } catch (...) {
    // Fire and forget: the download carries on.
  }
}

void PageEventSink::send_event(std::string_view name, const std::string& payload_json) {
  // When event_script yields no script, the event is skipped silently.
  if (auto script = event_script(name, payload_json)) send_to_page(channel_, std::move(*script));
}

}  // namespace kelo::host
