#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "device/clock.h"
#include "device/dfu/dfu_target.h"
#include "device/dfu/image_file.h"
#include "device/flash_progress.h"

namespace kelo::device {

inline constexpr std::uint32_t kImageStartAddress = 0x08040000;
// How long one wait after a DFU_DNLOAD may last in all. The slowest real
// work, a mass erase, takes tens of seconds; a device still busy after this
// is taken to be stuck.
inline constexpr std::chrono::milliseconds kDownloadWaitBound{60'000};

// Why a download stopped; kept for tests and the run log, never shown to the user.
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
  ReadBackDiffers,  // the flash read back does not hold the image
  OutOfTime,        // the download outlasted its allowance (download_deadline.h)
};

// A stopped download: the fault, and the cause in words for support
// ("device answered errWRITE in dfuERROR while writing 0x08060000").
struct DownloadFailure {
  DownloadFault fault;
  std::string cause;
};

// What a finished download did, for the run log.
struct DownloadSummary {
  std::uint64_t bytes = 0;
  unsigned erase_count = 0;  // DfuSe Erase commands sent
  ReadBack read_back = ReadBack::NotAllowed;
};

// Streams `image` into the opened boot loader: status check, DfuSe erase
// and address pointer, data blocks, the read-back of every written byte
// (DfuSe boot loaders that allow UPLOAD), end of image, manifestation and
// (unless the device handles that itself) a USB reset. An image whose
// read-back differs is not ended: the boot loader stays, to be written again. Status polls sleep on `clock`;
// the download stops (OutOfTime) at the first wait after its allowance has passed.
// `progress`, when given, hears of every erased page and written block.
std::expected<DownloadSummary, DownloadFailure> download_image(DfuTarget& target, ImageFile& image,
                                                               Clock& clock,
                                                               FlashProgressListener* progress = nullptr);

}  // namespace kelo::device
