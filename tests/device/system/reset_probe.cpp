// The whole factory reset through the production bindings (libserialport,
// libusb, the steady clock), for the system test that runs it against the
// emulated controller:
//
//   status_reset_probe RESOURCE_DIR [--reports-may-restart]
//
// runs install_setup, then install_program, printing each "install-status"
// event and each result as it comes. Exits 0 when both succeeded with the
// events of a complete reset in order, 1 otherwise. With
// --reports-may-restart the setup image may have started over once (its
// cable pulled and plugged back): the reports it sent before may come first.
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "device/installation.h"
#include "device/os/libserialport_backend.h"
#include "device/os/libusb_backend.h"
#include "host/commands/page_events.h"

namespace {

using namespace kelo::device;

// Prints each event as the page would receive it.
class PrintingEvents final : public DeviceEvents {
 public:
  std::vector<std::string> payloads;

  void install_status(InstallStatus status) noexcept override {
    payloads.push_back(kelo::host::install_status_payload(status));
    print(kelo::host::kInstallStatusEvent, payloads.back());
  }
  void flash_progress(std::string_view image, const FlashProgress& progress) noexcept override {
    print(kelo::host::kFlashProgressEvent, kelo::host::flash_progress_payload(image, progress));
  }

 private:
  static void print(std::string_view event, const std::string& payload) {
    std::printf("event %.*s %s\n", static_cast<int>(event.size()), event.data(), payload.c_str());
    std::fflush(stdout);
  }
};

template <typename T>
T run(asio::awaitable<T> task) {
  asio::io_context context;
  auto result = asio::co_spawn(context, std::move(task), asio::use_future);
  context.run();
  return result.get();
}

const std::vector<std::string> kCompleteReset{R"("CryptochipInitStart")",  R"("CryptochipInitSuccess")",
                                              R"("MemoryInitStart")",      R"("MemoryInitSuccess")",
                                              R"("FirmwareInstallStart")", R"("FirmwareInstallSuccess")",
                                              R"("InitComplete")"};

// The events of a complete reset, after the first `repeated` reports of a
// setup image that started over (MemoryInitSuccess would have ended the watch).
bool complete_reset(const std::vector<std::string>& payloads, bool may_restart) {
  if (payloads.size() < kCompleteReset.size()) return false;
  const auto repeated = payloads.size() - kCompleteReset.size();
  if (repeated > (may_restart ? 3u : 0u)) return false;
  return std::equal(payloads.begin(), payloads.begin() + static_cast<std::ptrdiff_t>(repeated),
                    kCompleteReset.begin()) &&
         std::equal(payloads.begin() + static_cast<std::ptrdiff_t>(repeated), payloads.end(),
                    kCompleteReset.begin());
}

bool report(const char* command, const std::expected<void, DeviceError>& result) {
  if (result) {
    std::printf("%s ok\n", command);
  } else {
    std::printf("%s error %s\n", command, std::string(to_string(result.error())).c_str());
  }
  std::fflush(stdout);
  return result.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  const bool may_restart = argc == 3 && std::string_view(argv[2]) == "--reports-may-restart";
  if (argc != 2 && !may_restart) {
    std::fputs("usage: status_reset_probe RESOURCE_DIR [--reports-may-restart]\n", stderr);
    return 2;
  }
  LibSerialPortBackend serial;
  LibUsbBackend usb;
  SystemClock clock;
  DeviceServices services{serial, usb, clock, argv[1]};
  PrintingEvents events;

  if (!report("install_setup", run(install_setup(services, events)))) return 1;
  if (!report("install_program", run(install_program(services, events)))) return 1;

  if (!complete_reset(events.payloads, may_restart)) {
    std::puts("events out of order or missing");
    return 1;
  }
  std::puts("reset complete");
  return 0;
}
