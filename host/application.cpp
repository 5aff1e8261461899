#include "host/application.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "device/clock.h"
#include "device/os/libserialport_backend.h"
#include "device/os/libusb_backend.h"
#include "host/commands/dispatcher.h"
#include "host/drivers/platform_driver_operations.h"
#include "host/log/logged_event_sink.h"
#include "host/log/run_log.h"
#include "host/platform/executable_dir.h"
#include "host/platform/resource_folder.h"
#include "host/platform/run_log_folder.h"
#include "host/platform/user_locale.h"
#include "host/runtime.h"
#include "host/window/close_guard.h"
#include "host/window/page_bridge.h"
#include "host/window/window_host.h"

namespace kelo::host {

namespace {

// Closing the window ends the process at once: a device command still
// running on a worker (blocked in a serial read for minutes, perhaps) is
// abandoned rather than joined, and the system releases what it held.
[[noreturn]] void end_process(int status) {
  // _Exit runs no destructors and no exit handlers and need not flush anything, so the C++ streams
  // and then all C output streams are flushed by hand.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << "kelo-factory-reset: " << message << '\n';
  end_process(EXIT_FAILURE);
}

}  // namespace

void run(const assets::AssetTable& page) {
  // Opened first so that a failed start is on record too.
  auto log = RunLog::open(run_log_folder());
  if (auto home = user_home_folder()) log->hide_folder(home->string());
  log->line("start", std::string(kApp.product_name) + " " + std::string(kApp.version) + " on " +
                         operating_system_text());

  auto resource_dir = resource_folder(executable_dir());
  if (!resource_dir) {
    log->failure("running the application failed: " + resource_dir.error());
    fatal("running the application failed: " + resource_dir.error());
  }
  const std::filesystem::path resources = *resource_dir;

  auto window = make_window_host(kApp, page, resources);
  if (!window) {
    log->failure("running the application failed: " + window.error());
    fatal("running the application failed: " + window.error());
  }
  WindowHost& host = **window;

  device::LibSerialPortBackend serial;
  device::LibUsbBackend usb;
  device::SystemClock clock;
  device::FlashActivity flashing;
  auto drivers = make_platform_driver_operations();
  Runtime runtime;
  PageEventSink page_events(host);
  LoggedEventSink events(page_events, *log);
  CommandEnvironment environment{
      .devices = {serial, usb, clock, resources, *log, flashing},
      .events = events,
      .drivers = *drivers,
      .user_locale = user_locale_name,
      .diagnostics = std::cout,
      .executor = runtime.executor(),
  };
  Dispatcher dispatcher(environment, log.get());
  PageBridge bridge(kApp, dispatcher, host, std::cout, std::cerr);
  CloseGuard close_guard([&flashing] { return flashing.busy(); }, close_question_for(user_locale_name()),
                         [&log](std::string_view text) { log->note(text); });
  host.guard_close(close_guard);

  if (auto created = host.create_main_window(bridge); !created) {
    log->failure("failed to set up the application: " + created.error());
    fatal("failed to set up the application: " + created.error());
  }
  host.fit_main_window();
  host.run_event_loop();
  log->line("end", "the window was closed");
  end_process(EXIT_SUCCESS);
}

}  // namespace kelo::host
