#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>

#include "device/dfu/dfu_status.h"
#include "device/usb_backend.h"

namespace kelo::device {

inline constexpr std::chrono::milliseconds kUsbRequestTimeout{3000};

// Why a DFU request did not give a usable answer.
enum class DfuRequestFailure : std::uint8_t {
  Transfer,     // the control transfer failed
  ShortStatus,  // a GETSTATUS reply of fewer than six bytes
};

// The class requests of DFU 1.1 and the two DfuSe commands, addressed to
// one interface of an opened device.
class DfuRequests {
 public:
  DfuRequests(UsbDeviceHandle& handle, std::uint16_t interface_number)
      : handle_(handle), interface_(interface_number) {}

  // Receives into `buffer` (its whole size is asked for).
  std::expected<DfuStatusReply, DfuRequestFailure> get_status(std::span<std::uint8_t> buffer);
  std::expected<void, DfuRequestFailure> clear_status();
  std::expected<void, DfuRequestFailure> download(std::uint16_t block_number,
                                                  std::span<const std::uint8_t> data);
  // Receives block `block_number` into `buffer` (its whole size is asked
  // for); returns how many bytes came.
  std::expected<std::size_t, DfuRequestFailure> upload(std::uint16_t block_number,
                                                       std::span<std::uint8_t> buffer);
  // Back to dfuIDLE from dfuDNLOAD-IDLE or dfuUPLOAD-IDLE.
  std::expected<void, DfuRequestFailure> abort();
  // DfuSe commands, sent as block 0.
  std::expected<void, DfuRequestFailure> erase_page(std::uint32_t address);
  std::expected<void, DfuRequestFailure> set_address_pointer(std::uint32_t address);

 private:
  std::expected<void, DfuRequestFailure> send_dfuse_command(DfuSeCommand command, std::uint32_t address);

  UsbDeviceHandle& handle_;
  std::uint16_t interface_;
};

}  // namespace kelo::device
