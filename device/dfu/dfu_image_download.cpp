#include "device/dfu/dfu_image_download.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "device/dfu/dfu_names.h"
#include "device/dfu/dfu_requests.h"
#include "device/dfu/download_deadline.h"
#include "device/diagnostic_text.h"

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

using Step = std::expected<void, DownloadFailure>;

class Download {
 public:
  Download(DfuTarget& target, ImageFile& image, Clock& clock, FlashProgressListener* progress)
      : target_(target),
        image_(image),
        clock_(clock),
        progress_(progress),
        requests_(target.device.handle(), target.interface_number) {}

  std::expected<DownloadSummary, DownloadFailure> run() {
    doing_ = "measuring the image file";
    const auto length = image_.length();
    if (!length) return fail(DownloadFault::FileRead, "the image file could not be read");
    if (*length >= kAddressSpace) {
      return fail(DownloadFault::ImageTooLarge,
                  "an image of " + std::to_string(*length) + " bytes is too large");
    }
    remaining_ = *length;
    total_ = *length;
    if (remaining_ == 0) return DownloadSummary{};  // nothing to write: the device is left alone
    deadline_.emplace(clock_, total_);

    if (target_.is_dfuse()) {
      const std::uint32_t start = target_.start_address_override.value_or(target_.layout->base_address);
      if (start + remaining_ > kHighestAddress) {
        return fail(DownloadFault::AddressOverflow, "the image would end beyond 0xFFFFFFFF");
      }
      flash_ = FlashPosition{static_cast<std::uint32_t>(start + remaining_), start};
      copied_ = start;
      start_ = start;
      next_block_ = kDfuSeFirstDataBlock;
    }

    if (auto ready = enter_idle(); !ready) return std::unexpected(std::move(ready.error()));
    while (!end_of_image_) {
      if (auto step = next_step(); !step) return std::unexpected(std::move(step.error()));
    }
    if (auto finished = finish(); !finished) return std::unexpected(std::move(finished.error()));
    if (progress_ != nullptr) progress_->on_progress({FlashPhase::Finish, total_, total_, read_back_});
    return DownloadSummary{total_, erase_count_, read_back_};
  }

 private:
  std::unexpected<DownloadFailure> fail(DownloadFault fault, std::string_view what) const {
    return std::unexpected(DownloadFailure{fault, std::string(what) + " while " + doing_});
  }

  void report(FlashPhase phase, std::uint64_t done) {
    if (progress_ != nullptr) progress_->on_progress({phase, std::min(done, total_), total_, std::nullopt});
  }

  Step next_step() {
    if (flash_ && flash_->erased < flash_->end_address) return erase_next_page();
    if (flash_ && !flash_->address_pointer_set) return set_address_pointer();
    if (remaining_ == 0 && !read_back_done_) return read_back();
    return send_next_block();
  }

  // Before the image is ended: every written byte read back and compared,
  // where the boot loader can give it back. DfuSe reads from the address
  // pointer, so it is set to the start for the read and again for the end
  // of the image, which starts what is there.
  Step read_back() {
    read_back_done_ = true;
    if (!flash_) {
      read_back_ = ReadBack::PlainDfu;
      return {};
    }
    if (!target_.functional.can_upload) {
      read_back_ = ReadBack::NotAllowed;
      return {};
    }
    doing_ = "reading back the image from " + hex_address(start_);
    if (auto idle = abort_to_idle(); !idle) return idle;
    if (auto pointed = point_at(start_); !pointed) return pointed;
    if (auto idle = abort_to_idle(); !idle) return idle;
    auto compared = compare_flash();
    if (!compared) return std::unexpected(std::move(compared.error()));
    if (*compared == ReadBack::Refused) {
      // A stalled UPLOAD leaves the device in dfuERROR.
      if (auto ready = enter_idle(); !ready) return ready;
    } else if (auto idle = abort_to_idle(); !idle) {
      return idle;
    }
    read_back_ = *compared;
    doing_ = "setting the address pointer to " + hex_address(start_) + " for the end of the image";
    return point_at(start_);
  }

  // Uploads the image's blocks from number 2 and compares them with the
  // file; a first UPLOAD that fails means the boot loader refuses it.
  std::expected<ReadBack, DownloadFailure> compare_flash() {
    if (!image_.rewind()) return fail(DownloadFault::FileRead, "the image file could not be read again");
    auto& uploaded = target_.transfer_buffer;
    std::vector<std::uint8_t> expected(uploaded.size());
    std::uint64_t checked = 0;
    for (std::uint32_t block = kDfuSeFirstDataBlock; checked < total_; ++block) {
      if (block > kLastBlockNumber) {
        return fail(DownloadFault::BlockNumbersExhausted, "block numbers ran out (0xFFFE)");
      }
      const auto address = start_ + checked;
      const auto got = requests_.upload(static_cast<std::uint16_t>(block), uploaded);
      if (!got) {
        if (checked == 0) return ReadBack::Refused;
        return fail(DownloadFault::Transfer, "DFU_UPLOAD of block " + std::to_string(block) + " (" +
                                                 hex_address(static_cast<std::uint32_t>(address)) +
                                                 ") failed");
      }
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(uploaded.size(), total_ - checked));
      const auto count = image_.read(std::span(expected).first(wanted));
      if (!count || *count < wanted) return fail(DownloadFault::FileChanged, "the image file became shorter");
      const auto same = std::min(*got, wanted);
      const auto [mine, theirs] = std::mismatch(
          expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(same), uploaded.begin());
      if (mine != expected.begin() + static_cast<std::ptrdiff_t>(same)) {
        const auto at = address + static_cast<std::uint64_t>(mine - expected.begin());
        return fail(DownloadFault::ReadBackDiffers, "the flash read back " + hex_byte(*theirs) + " at " +
                                                        hex_address(static_cast<std::uint32_t>(at)) +
                                                        " where the image has " + hex_byte(*mine));
      }
      if (*got < wanted) {
        return fail(DownloadFault::ReadBackDiffers,
                    "the read-back ended at " + hex_address(static_cast<std::uint32_t>(address + *got)) +
                        ", before the end of the image");
      }
      checked += wanted;
      report(FlashPhase::Verify, checked);
    }
    return ReadBack::Verified;
  }

  Step abort_to_idle() {
    if (!requests_.abort()) return fail(DownloadFault::Transfer, "DFU_ABORT failed");
    return {};
  }

  Step point_at(std::uint64_t address) {
    if (!requests_.set_address_pointer(static_cast<std::uint32_t>(address))) {
      return fail(DownloadFault::Transfer, "the Set Address Pointer request failed");
    }
    return wait_for(DfuState::DnloadIdle, DfuState::DnBusy);
  }

  // The device must be idle before anything is written; a left-over error
  // is cleared once, any other state (an interrupted download) stops us.
  Step enter_idle() {
    doing_ = "checking the device's state before the download";
    auto status = get_status();
    if (!status) return std::unexpected(status.error());
    if (status->state == DfuState::Error) {
      if (!requests_.clear_status()) return fail(DownloadFault::Transfer, "DFU_CLRSTATUS failed");
    }
    status = get_status();
    if (!status) return std::unexpected(status.error());
    if (status->state != DfuState::DfuIdle) {
      return fail(DownloadFault::NotIdleAtStart, "device was in " + dfu_state_name(status->state) + " (" +
                                                     dfu_status_name(status->status) + "), not dfuIDLE,");
    }
    return {};
  }

  // Erases the sector that holds the erased position, found from the
  // layout's base address: on a layout of mixed sector sizes each sector the
  // image touches is erased once, at its own start.
  Step erase_next_page() {
    FlashPosition& flash = *flash_;
    doing_ = "erasing " + hex_address(flash.erased);
    const auto sector = sector_at(*target_.layout, flash.erased);
    if (!sector) {
      return fail(DownloadFault::LayoutExhausted,
                  "the memory layout has no sector at " + hex_address(flash.erased));
    }
    if (!requests_.erase_page(sector->start))
      return fail(DownloadFault::Transfer, "the Erase request failed");
    if (auto idle = wait_for(DfuState::DnloadIdle, DfuState::DnBusy); !idle) return idle;
    if (std::uint64_t{sector->start} + sector->size > kHighestAddress) {
      return fail(DownloadFault::AddressOverflow, "the next sector would lie beyond 0xFFFFFFFF");
    }
    flash.erased = sector->start + sector->size;
    ++erase_count_;
    report(FlashPhase::Erase, std::min(flash.erased, flash.end_address) - start_);
    return {};
  }

  Step set_address_pointer() {
    doing_ = "setting the address pointer to " + hex_address(copied_);
    if (!requests_.set_address_pointer(static_cast<std::uint32_t>(copied_))) {
      return fail(DownloadFault::Transfer, "the Set Address Pointer request failed");
    }
    if (auto idle = wait_for(DfuState::DnloadIdle, DfuState::DnBusy); !idle) return idle;
    flash_->address_pointer_set = true;
    return {};
  }

  Step send_next_block() {
    auto& buffer = target_.transfer_buffer;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining_));
    doing_ = wanted > 0 ? block_description() : "ending the image";
    const auto count = image_.read(std::span(buffer).first(wanted));
    if (!count) return fail(DownloadFault::FileRead, "the image file could not be read");
    // The file shrank under us: stop rather than report a partial image as written.
    if (*count < wanted) return fail(DownloadFault::FileChanged, "the image file became shorter");
    if (next_block_ > kLastBlockNumber) {
      return fail(DownloadFault::BlockNumbersExhausted, "block numbers ran out (0xFFFE)");
    }

    if (!requests_.download(static_cast<std::uint16_t>(next_block_), std::span(buffer).first(*count))) {
      return fail(DownloadFault::Transfer, "DFU_DNLOAD of block " + std::to_string(next_block_) + " failed");
    }
    ++next_block_;
    if (*count > 0) {
      if (copied_ + *count > kHighestAddress) {
        return fail(DownloadFault::AddressOverflow, "the block would end beyond 0xFFFFFFFF");
      }
      if (auto idle = wait_for(DfuState::DnloadIdle, DfuState::DnBusy); !idle) return idle;
      copied_ += *count;
      remaining_ -= *count;
      written_ += *count;
      report(FlashPhase::Write, written_);
      return {};
    }
    end_of_image_ = true;
    if (target_.functional.manifestation_tolerant) return wait_for(DfuState::DfuIdle, DfuState::Manifest);
    // A device that manifests at once may already wait for its reset.
    return wait_for(DfuState::Manifest, DfuState::Manifest, DfuState::ManifestWaitReset);
  }

  // Plain DFU has no addresses: the block says where in the image it lies.
  std::string block_description() const {
    if (flash_) return "writing " + hex_address(copied_);
    return "writing block " + std::to_string(next_block_) + " (image offset " + std::to_string(written_) +
           ")";
  }

  Step finish() {
    if (target_.functional.manifestation_tolerant || target_.functional.will_detach) return {};
    doing_ = "resetting the device after the image";
    const auto reset = target_.device.handle().reset_device();
    // A device that leaves its boot loader after the reset comes back as
    // another device; not finding the old one again is the expected outcome.
    if (!reset && reset.error() != UsbFailure::NotFound && reset.error() != UsbFailure::NoDevice) {
      return fail(DownloadFault::ResetFailed, "the USB reset failed");
    }
    return {};
  }

  // Polls until the device reports `final_state` (or `also_final`),
  // sleeping as long as it asks while it reports `passing_state`, and no
  // longer than the bound.
  Step wait_for(DfuState final_state, DfuState passing_state,
                std::optional<DfuState> also_final = std::nullopt) {
    const auto started = clock_.now();
    std::chrono::milliseconds pause{0};
    for (;;) {
      if (pause.count() > 0) clock_.sleep(pause);
      const auto status = get_status();
      if (!status) return std::unexpected(status.error());
      if (auto in_time = within_allowance(); !in_time) return in_time;
      if (status->state == final_state || status->state == also_final) return {};
      if (status->state != passing_state) {
        return fail(DownloadFault::UnexpectedState, "device answered " + dfu_status_name(status->status) +
                                                        " in " + dfu_state_name(status->state));
      }
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - started);
      if (waited >= kDownloadWaitBound) {
        return fail(DownloadFault::StillBusy, "device still busy after " + seconds_text(kDownloadWaitBound));
      }
      pause = std::min({status->poll_timeout, kDownloadWaitBound - waited, deadline_->left()});
    }
  }

  // Every wait for the device checks the download's overall allowance.
  Step within_allowance() const {
    if (!deadline_->passed()) return {};
    return fail(DownloadFault::OutOfTime,
                "the download took longer than its allowance of " + seconds_text(deadline_->allowance()));
  }

  std::expected<DfuStatusReply, DownloadFailure> get_status() {
    auto status = requests_.get_status(target_.transfer_buffer);
    if (status) return *status;
    if (status.error() == DfuRequestFailure::ShortStatus) {
      return fail(DownloadFault::ShortStatus, "the status reply was shorter than 6 bytes");
    }
    return fail(DownloadFault::Transfer, "DFU_GETSTATUS failed");
  }

  DfuTarget& target_;
  ImageFile& image_;
  Clock& clock_;
  FlashProgressListener* progress_;
  DfuRequests requests_;
  std::string doing_;                   // what the download was doing, for a failure's cause
  std::optional<FlashPosition> flash_;  // DfuSe only
  std::optional<DownloadDeadline> deadline_;
  std::uint64_t start_ = 0;   // flash address of the image's first byte (DfuSe)
  std::uint64_t copied_ = 0;  // flash address of the next data byte (DfuSe)
  std::uint64_t total_ = 0;
  std::uint64_t written_ = 0;
  unsigned erase_count_ = 0;
  std::uint64_t remaining_ = 0;
  std::uint32_t next_block_ = 0;
  bool end_of_image_ = false;
  bool read_back_done_ = false;
  ReadBack read_back_ = ReadBack::NotAllowed;
};

}  // namespace

std::expected<DownloadSummary, DownloadFailure> download_image(DfuTarget& target, ImageFile& image,
                                                               Clock& clock,
                                                               FlashProgressListener* progress) {
  return Download(target, image, clock, progress).run();
}

}  // namespace kelo::device
