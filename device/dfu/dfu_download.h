#pragma once

#include <chrono>
#include <cstdint>
#include <expected>

#include "device/clock.h"
#include "device/dfu/dfu_target.h"
#include "device/dfu/image_file.h"

namespace kelo::device {

inline constexpr std::uint32_t kImageStartAddress = 0x08040000;
// How long one wait after a DFU_DNLOAD may last in all. The slowest real
// work, a mass erase, takes tens of seconds; a device still busy after this
// is taken to be stuck.
inline constexpr std::chrono::milliseconds kDownloadWaitBound{60'000};

// Why a download stopped; kept for tests, never shown to the user.
enum class DownloadFault : std::uint8_t {
  FileRead,
  ImageTooLarge,
  AddressOverflow,
  LayoutExhausted,
  BlockNumbersExhausted,
  FileChanged,
  Transfer,
  ShortStatus,
  NotIdleAtStart,
  UnexpectedState,
  StillBusy,
  ResetFailed,
};

// Streams `image` into the opened boot loader: status check, DfuSe erase
// and address pointer, data blocks, end of image, manifestation and (unless
// the device handles that itself) a USB reset. Status polls sleep on `clock`.
std::expected<void, DownloadFault> download_image(DfuTarget& target, ImageFile& image, Clock& clock);

}  // namespace kelo::device
