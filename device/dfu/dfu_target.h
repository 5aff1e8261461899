#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "device/clock.h"
#include "device/dfu/functional_descriptor.h"
#include "device/dfu/memory_layout.h"
#include "device/usb_backend.h"

namespace kelo::device {

inline constexpr std::uint16_t kDfuInterface = 0;
inline constexpr std::uint8_t kDfuAltSetting = 0;
inline constexpr int kBootLoaderOpenAttempts = 30;
inline constexpr std::chrono::milliseconds kBootLoaderRetryPause{250};
// The smallest wTransferSize taken for real: a full-speed control
// endpoint's packet. DfuSe boot loaders use 1024 or 2048 bytes; a block
// of a few bytes would take the image past the last block number.
inline constexpr std::uint16_t kMinTransferSize = 64;

// An opened device with one interface claimed. Destroying it releases the
// interface (whatever the device says to that) and then closes the device.
class ClaimedDevice {
 public:
  ClaimedDevice() = default;
  explicit ClaimedDevice(std::unique_ptr<UsbDeviceHandle> handle) : handle_(std::move(handle)) {}
  ClaimedDevice(ClaimedDevice&& other) noexcept;
  ClaimedDevice& operator=(ClaimedDevice&& other) noexcept;
  ~ClaimedDevice();

  std::expected<void, UsbFailure> claim(std::uint8_t interface_number);
  UsbDeviceHandle& handle() { return *handle_; }

 private:
  void release() noexcept;
  std::unique_ptr<UsbDeviceHandle> handle_;
  std::optional<std::uint8_t> claimed_;
};

// The boot loader, opened and described, ready for a download.
struct DfuTarget {
  ClaimedDevice device;
  std::uint16_t interface_number = kDfuInterface;
  DfuFunctionalDescriptor functional;
  std::optional<MemoryLayout> layout;  // DfuSe devices only
  std::optional<std::uint32_t> start_address_override;
  std::vector<std::uint8_t> transfer_buffer;  // wTransferSize bytes

  bool is_dfuse() const { return layout.has_value(); }
};

// Why one open attempt failed; kept for tests, never shown to the user.
enum class OpenFault : std::uint8_t {
  ListingFailed,
  NotOnBus,
  OpenFailed,
  ClaimFailed,
  AltSettingFailed,
  DeviceDescriptor,
  LanguageList,
  ConfigDescriptor,
  FunctionalDescriptorRequest,
  FunctionalDescriptorTruncated,
  NoFunctionalDescriptor,
  NoDfuInterface,
  NoInterfaceString,
  InterfaceString,
  UnsupportedDfuVersion,
  InvalidLayout,
  ImplausibleLayout,  // pages smaller or more than a real flash has (memory_layout.h)
  ZeroTransferSize,
  TransferSizeTooSmall,  // below kMinTransferSize
};

// One attempt to find the boot loader (0x2341:0x0364) on the bus, open it,
// claim interface 0 with alternate setting 0 and read what the download needs.
std::expected<DfuTarget, OpenFault> open_dfu_target(UsbContext& context);

// The fault in words, for the run log ("no DFU functional descriptor").
std::string_view describe(OpenFault fault);

// Up to 30 attempts, each failure followed by a 250 ms timer pause.
// After the 30th failure the boot loader is not usable: the last attempt's fault.
asio::awaitable<std::expected<DfuTarget, OpenFault>> open_boot_loader(UsbContext& context, Clock& clock);

}  // namespace kelo::device
