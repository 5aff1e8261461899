#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "host/window/app_description.h"
#include "device/device_events.h"
#include "host/commands/dispatcher.h"
#include "host/window/page_channel.h"
#include "host/window/page_listener.h"

namespace kelo::host {

// The host's side of the page's bridge. The page posts
// {"id", "cmd", "args"}; every call with an id gets exactly one answer,
// window.__kelo.reply(id, ok, value), delivered on the main thread.
class PageBridge final : public PageListener {
 public:
  // `console` takes the page's console lines (standard output);
  // `diagnostics` everything the host has to say about the page (standard error).
  PageBridge(const AppDescription& app, Dispatcher& dispatcher, PageChannel& channel, std::ostream& console,
             std::ostream& diagnostics);

  void on_page_message(const MessageSource& source, std::string_view text) override;
  void on_console_message(ConsoleSource source, std::string_view text) override;

 private:
  const AppDescription& app_;
  Dispatcher& dispatcher_;
  PageChannel& channel_;
  std::ostream& console_;
  std::ostream& diagnostics_;
};

// Events of the device operations, for the page's listeners: handed to
// the main thread, then window.__kelo.event(name, payload).
class PageEventSink final : public device::DeviceEvents {
 public:
  explicit PageEventSink(PageChannel& channel) : channel_(channel) {}
  void install_status(device::InstallStatus status) noexcept override;
  void flash_progress(std::string_view image, const device::FlashProgress& progress) noexcept override;

 private:
  void send_event(std::string_view name, const std::string& payload_json);

  PageChannel& channel_;
};

}  // namespace kelo::host
