/*
 * Adds up DFU_DNLOAD payloads and hands the running total to the listener.
 */
#include "cli/road/download_meter.h"

namespace kelo::cli {

namespace {

constexpr std::uint8_t kClassInterfaceOut = 0x21;
constexpr std::uint8_t kDfuDnload = 0x01;
constexpr std::size_t kLongestDfuSeCommand = 5;

}  // namespace

void DownloadMeter::observe(const device::UsbSetup& setup, std::span<const std::uint8_t> data) {
  if (setup.request_type != kClassInterfaceOut || setup.request != kDfuDnload || data.empty()) return;
  // Both conditions matter: block 0 with 6 bytes or more is still counted.
  if (setup.value == 0 && data.size() <= kLongestDfuSeCommand) return;
  sent_ += data.size();
  if (listener_) listener_(sent_);
}

}  // namespace kelo::cli
