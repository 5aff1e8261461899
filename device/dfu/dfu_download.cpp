#include "device/dfu/dfu_download.h"

#include <algorithm>
#include <optional>

#include "device/dfu/dfu_requests.h"

namespace kelo::device {

namespace {

constexpr std::uint16_t kLastBlockNumber = 0xFFFE;
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::uint64_t kHighestAddress = kAddressSpace - 1;
constexpr std::uint8_t kDfuSeFirstDataBlock = 2;

// Where a DfuSe download stands in flash.
struct FlashPosition {
  std::uint32_t end_address = 0;
  std::uint32_t erased = 0;  // everything below is erased, from the start address on
  bool address_pointer_set = false;
};

class Download {
 public:
  Download(DfuTarget& target, ImageFile& image, Clock& clock)
      : target_(target),
        image_(image),
        clock_(clock),
        requests_(target.device.handle(), target.interface_number) {}

  std::expected<void, DownloadFault> run() {
    const auto length = image_.length();
    if (!length) return std::unexpected(DownloadFault::FileRead);
    if (*length >= kAddressSpace) return std::unexpected(DownloadFault::ImageTooLarge);
    remaining_ = *length;
    if (remaining_ == 0) return {};  // nothing to write: the device is left alone

    if (target_.is_dfuse()) {
      const std::uint32_t start = target_.start_address_override.value_or(target_.layout->base_address);
      if (start + remaining_ > kHighestAddress) return std::unexpected(DownloadFault::AddressOverflow);
      flash_ = FlashPosition{static_cast<std::uint32_t>(start + remaining_), start};
      copied_ = start;
      next_block_ = kDfuSeFirstDataBlock;
    }

    if (auto ready = enter_idle(); !ready) return ready;
    while (!end_of_image_) {
      auto step = next_step();
      if (!step) return step;
    }
    return finish();
  }

 private:
  std::expected<void, DownloadFault> next_step() {
    if (flash_ && flash_->erased < flash_->end_address) return erase_next_page();
    if (flash_ && !flash_->address_pointer_set) return set_address_pointer();
    return send_next_block();
  }

  // The device must be idle before anything is written; a left-over error
  // is cleared once, any other state (an interrupted download) stops us.
  std::expected<void, DownloadFault> enter_idle() {
    auto status = get_status();
    if (!status) return std::unexpected(status.error());
    if (status->state == DfuState::Error) {
      if (!requests_.clear_status()) return std::unexpected(DownloadFault::Transfer);
    }
    status = get_status();
    if (!status) return std::unexpected(status.error());
    if (status->state != DfuState::DfuIdle) return std::unexpected(DownloadFault::NotIdleAtStart);
    return {};
  }

  // Erases the sector that holds the erased position, found from the
  // layout's base address: on a layout of mixed sector sizes each sector the
  // image touches is erased once, at its own start.
  std::expected<void, DownloadFault> erase_next_page() {
    FlashPosition& flash = *flash_;
    const auto sector = sector_at(*target_.layout, flash.erased);
    if (!sector) return std::unexpected(DownloadFault::LayoutExhausted);
    if (!requests_.erase_page(sector->start)) return std::unexpected(DownloadFault::Transfer);
    if (auto idle = wait_for(DfuState::DnloadIdle, DfuState::DnBusy); !idle) return idle;
    if (std::uint64_t{sector->start} + sector->size > kHighestAddress) {
      return std::unexpected(DownloadFault::AddressOverflow);
    }
    flash.erased = sector->start + sector->size;
    return {};
  }

  std::expected<void, DownloadFault> set_address_pointer() {
    if (!requests_.set_address_pointer(static_cast<std::uint32_t>(copied_)))
      return std::unexpected(DownloadFault::Transfer);
    if (auto idle = wait_for(DfuState::DnloadIdle, DfuState::DnBusy); !idle) return idle;
    flash_->address_pointer_set = true;
    return {};
  }

  std::expected<void, DownloadFault> send_next_block() {
    auto& buffer = target_.transfer_buffer;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining_));
    const auto count = image_.read(std::span(buffer).first(wanted));
    if (!count) return std::unexpected(DownloadFault::FileRead);
    // The file shrank under us: stop rather than report a partial image as written.
    if (*count < wanted) return std::unexpected(DownloadFault::FileChanged);
    if (next_block_ > kLastBlockNumber) return std::unexpected(DownloadFault::BlockNumbersExhausted);

    if (!requests_.download(static_cast<std::uint16_t>(next_block_), std::span(buffer).first(*count))) {
      return std::unexpected(DownloadFault::Transfer);
    }
    ++next_block_;
    if (*count > 0) {
      if (copied_ + *count > kHighestAddress) return std::unexpected(DownloadFault::AddressOverflow);
      copied_ += *count;
      remaining_ -= *count;
      return wait_for(DfuState::DnloadIdle, DfuState::DnBusy);
    }
    end_of_image_ = true;
    if (target_.functional.manifestation_tolerant) return wait_for(DfuState::DfuIdle, DfuState::Manifest);
    // A device that manifests at once may already wait for its reset.
    return wait_for(DfuState::Manifest, DfuState::Manifest, DfuState::ManifestWaitReset);
  }

  std::expected<void, DownloadFault> finish() {
    if (target_.functional.manifestation_tolerant || target_.functional.will_detach) return {};
    const auto reset = target_.device.handle().reset_device();
    // A device that leaves its boot loader after the reset comes back as
    // another device; not finding the old one again is the expected outcome.
    if (!reset && reset.error() != UsbFailure::NotFound && reset.error() != UsbFailure::NoDevice) {
      return std::unexpected(DownloadFault::ResetFailed);
    }
    return {};
  }

  // Polls until the device reports `final_state` (or `also_final`),
  // sleeping as long as it asks while it reports `passing_state`, and no
  // longer than the bound.
  std::expected<void, DownloadFault> wait_for(DfuState final_state, DfuState passing_state,
                                              std::optional<DfuState> also_final = std::nullopt) {
    const auto started = clock_.now();
    std::chrono::milliseconds pause{0};
    for (;;) {
      if (pause.count() > 0) clock_.sleep(pause);
      const auto status = get_status();
      if (!status) return std::unexpected(status.error());
      if (status->state == final_state || status->state == also_final) return {};
      if (status->state != passing_state) return std::unexpected(DownloadFault::UnexpectedState);
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - started);
      if (waited >= kDownloadWaitBound) return std::unexpected(DownloadFault::StillBusy);
      pause = std::min(status->poll_timeout, kDownloadWaitBound - waited);
    }
  }

  std::expected<DfuStatusReply, DownloadFault> get_status() {
    auto status = requests_.get_status(target_.transfer_buffer);
    if (status) return *status;
    return std::unexpected(status.error() == DfuRequestFailure::ShortStatus ? DownloadFault::ShortStatus
                                                                            : DownloadFault::Transfer);
  }

  DfuTarget& target_;
  ImageFile& image_;
  Clock& clock_;
  DfuRequests requests_;
  std::optional<FlashPosition> flash_;  // DfuSe only
  std::uint64_t copied_ = 0;            // flash address of the next data byte (DfuSe)
  std::uint64_t remaining_ = 0;
  std::uint32_t next_block_ = 0;
  bool end_of_image_ = false;
};

}  // namespace

std::expected<void, DownloadFault> download_image(DfuTarget& target, ImageFile& image, Clock& clock) {
  return Download(target, image, clock).run();
}

}  // namespace kelo::device
