#include "sim/model/dfu_device.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelo::sim {

namespace {

using dfu::Request;
using dfu::State;
using dfu::Status;

// Little-endian: 00 00 04 08 gives 0x08040000. Four bytes must exist from `at` on; the callers
// check for a 5-byte command first.
std::uint32_t load_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

// Rounds up, so that a host that waits the reported time doesn't come back too early: 1.2 ms left
// is reported as 2 ms, where 1 ms would find the device still busy.
milliseconds remaining(TimePoint until, TimePoint now) {
  if (until <= now) return milliseconds{0};
  return std::chrono::ceil<milliseconds>(until - now);
}

}  // namespace

const char* dfu::state_name(State state) noexcept {
  switch (state) {
    case State::AppIdle:
      return "appIDLE";
    case State::AppDetach:
      return "appDETACH";
    case State::DfuIdle:
      return "dfuIDLE";
    case State::DnloadSync:
      return "dfuDNLOAD-SYNC";
    case State::DnBusy:
      return "dfuDNBUSY";
    case State::DnloadIdle:
      return "dfuDNLOAD-IDLE";
    case State::ManifestSync:
      return "dfuMANIFEST-SYNC";
    case State::Manifest:
      return "dfuMANIFEST";
    case State::ManifestWaitReset:
      return "dfuMANIFEST-WAIT-RESET";
    case State::UploadIdle:
      return "dfuUPLOAD-IDLE";
    case State::Error:
      return "dfuERROR";
  }
  return "?";
}

DfuDevice::DfuDevice(FlashMemory& flash, DfuSettings settings)
    : flash_(flash), settings_(std::move(settings)) {
  address_pointer_ = flash_.base();
}

// Drops queued work and the download position. The record and a forced failure not yet used up
// survive the restart.
void DfuDevice::restart(TimePoint) {
  state_ = settings_.start_state;
  status_ = state_ == State::Error ? Status::ErrUnknown : Status::Ok;
  address_pointer_ = flash_.base();
  work_ = Work::None;
  work_done_ = false;
  work_result_ = Status::Ok;
  busy_until_.reset();
  manifested_ = false;
  plain_next_block_ = 0;
  plain_offset_ = 0;
  plain_erased_.clear();
  upload_offset_ = 0;
}

// Reading clears the flag, so one manifestation is reported once.
bool DfuDevice::take_manifested() {
  const bool manifested = manifested_;
  manifested_ = false;
  return manifested;
}

// Drops the queued work as well. Were busy_until_ left set, a later update() would still run and
// take the device out of dfuERROR.
ControlReply DfuDevice::stall() {
  state_ = State::Error;
  status_ = Status::ErrStalledPacket;
  work_ = Work::None;
  busy_until_.reset();
  return {true, 0};
}

ControlReply DfuDevice::handle(const device::UsbSetup& setup, std::span<std::uint8_t> data, std::uint8_t alt,
                               TimePoint now) {
  // Work whose time has passed must finish first, since the checks below depend on the state it
  // leaves.
  update(now);
  // Only class requests to interface 0 are ours; anything else is refused
  // without disturbing the download.
  if ((setup.request_type & 0x7F) != dfu::kClassOut || setup.index != 0) return {true, 0};
  // After its manifestation the device waits for a USB reset and answers nothing.
  if (state_ == State::ManifestWaitReset) return {true, 0};

  const bool in = (setup.request_type & 0x80) != 0;
  const auto request = static_cast<Request>(setup.request);
  // While busy, even GETSTATE is refused, and the stall cancels the work before it has touched the
  // flash.
  const bool busy = state_ == State::DnBusy || state_ == State::Manifest;
  if (busy && request != Request::GetStatus) return stall();

  switch (request) {
    case Request::GetStatus:
      if (!in) return stall();
      return get_status(data, now);
    case Request::GetState:
      if (!in) return stall();
      if (data.empty()) return {false, 0};
      data[0] = static_cast<std::uint8_t>(state_);
      return {false, 1};
    case Request::ClrStatus:
      // Clearing when there is no error is itself an error and puts the device into dfuERROR.
      if (in || state_ != State::Error) return stall();
      ++record_.clear_statuses;
      state_ = State::DfuIdle;
      status_ = Status::Ok;
      return {false, 0};
    case Request::Abort:
      if (in) return stall();
      // The sync states are not in this list: after a DNLOAD the host has to fetch the status
      // before it can abort.
      if (state_ != State::DfuIdle && state_ != State::DnloadIdle && state_ != State::UploadIdle)
        return stall();
      ++record_.aborts;
      state_ = State::DfuIdle;
      work_ = Work::None;
      return {false, 0};
    case Request::Dnload:
      if (in) return stall();
      return dnload(setup, data, alt);
    case Request::Upload:
      if (!in) return stall();
      return upload(setup, data);
    case Request::Detach:
    default:
      return stall();
  }
}

ControlReply DfuDevice::get_status(std::span<std::uint8_t> data, TimePoint now) {
  milliseconds poll{0};
  switch (state_) {
    case State::DnloadSync:
    case State::ManifestSync:
      if (!work_done_) {
        const bool endless = stays_busy() && work_ != Work::Manifest;
        if (work_time_.count() > 0 || endless) {
          state_ = state_ == State::DnloadSync ? State::DnBusy : State::Manifest;
          busy_until_ = now + work_time_;
          poll = endless ? endless_poll() : work_time_;
          break;
        }
        perform(now);
      }
      if (state_ == State::ManifestSync || state_ == State::ManifestWaitReset) {
        // Manifestation tolerant: the device is ready for another download.
        if (state_ == State::ManifestSync) state_ = State::DfuIdle;
        break;
      }
      if (work_result_ == Status::Ok) {
        state_ = State::DnloadIdle;
      } else {
        state_ = State::Error;
        status_ = work_result_;
      }
      break;
    case State::DnBusy:
    case State::Manifest:
      poll = stays_busy() && state_ == State::DnBusy ? endless_poll() : remaining(*busy_until_, now);
      break;
    default:
      break;
  }
  const auto ms = static_cast<std::uint32_t>(std::min<long long>(poll.count(), 0xFFFFFF));
  const std::array<std::uint8_t, 6> reply{
      static_cast<std::uint8_t>(status_), static_cast<std::uint8_t>(ms),
      static_cast<std::uint8_t>(ms >> 8), static_cast<std::uint8_t>(ms >> 16),
      static_cast<std::uint8_t>(state_),  0};
  const auto length = std::min(data.size(), reply.size());
  std::copy_n(reply.begin(), length, data.begin());
  return {false, length};
}

// Resets the result and the state, so callers that want another state or an immediate failure must
// set it after this call.
void DfuDevice::queue(Work work, milliseconds duration) {
  work_ = work;
  work_time_ = duration;
  work_done_ = false;
  work_result_ = Status::Ok;
  state_ = State::DnloadSync;
}

ControlReply DfuDevice::dnload(const device::UsbSetup& setup, std::span<const std::uint8_t> data,
                               std::uint8_t alt) {
  if ((settings_.functional.attributes & dfu::kCanDownload) == 0) return stall();
  if (state_ != State::DfuIdle && state_ != State::DnloadIdle) return stall();
  if (data.empty()) {
    // End of the image: only after at least one block.
    if (state_ == State::DfuIdle) return stall();
    ++record_.ends_of_image;
    // queue() sets dfuDNLOAD-SYNC, so the manifest state has to follow it.
    queue(Work::Manifest, settings_.manifest_time);
    state_ = State::ManifestSync;
    return {false, 0};
  }
  if (data.size() > settings_.functional.transfer_size || alt != 0) return stall();

  if (dfuse()) {
    if (setup.value == 0) return dfuse_command(data);
    if (setup.value == 1) return stall();
    // Data blocks count from 2. With the pointer at 0x1000 and a transfer size of 1024, block 4
    // goes to 0x1000 + 2 * 1024 = 0x1800. The pointer itself does not move.
    const auto address = static_cast<std::uint32_t>(
        address_pointer_ + std::uint64_t{setup.value - 2u} * settings_.functional.transfer_size);
    record_.blocks.push_back({setup.value, address, data.size()});
    queue(Work::Write, settings_.write_time);
    work_address_ = address;
    // Copied because the write happens at a later request or update, when the caller's buffer may
    // be gone.
    work_data_.assign(data.begin(), data.end());
    return {false, data.size()};
  }

  // Plain DFU: a download starts at block 0 from dfuIDLE and goes on in sequence.
  if (state_ == State::DfuIdle) {
    plain_next_block_ = 0;
    plain_offset_ = 0;
    plain_erased_.clear();
  }
  const auto address = settings_.plain_download_base + plain_offset_;
  record_.blocks.push_back({setup.value, address, data.size()});
  // A block out of sequence is accepted on the wire but fails with an address error at the next
  // GETSTATUS. The expected number and the offset stay as they were.
  if (setup.value != plain_next_block_) {
    queue(Work::None, milliseconds{0});
    work_done_ = true;
    work_result_ = Status::ErrAddress;
    return {false, data.size()};
  }
  ++plain_next_block_;
  // Advances by the real length, so short blocks leave no gap: after 1024 and 512 bytes the next
  // block starts at offset 1536.
  plain_offset_ += static_cast<std::uint32_t>(data.size());
  queue(Work::Write, settings_.write_time + plain_erase_time(address, data.size()));
  work_address_ = address;
  work_data_.assign(data.begin(), data.end());
  return {false, data.size()};
}

// Adds one erase time for each page the block touches that this download has not erased yet. With
// 1024-byte pages, a 2048-byte block from a page start costs two, or one if the first page is
// already erased. It only estimates; perform() erases and marks the pages.
milliseconds DfuDevice::plain_erase_time(std::uint32_t address, std::size_t length) const {
  milliseconds total{0};
  for (std::uint64_t at = address; at < std::uint64_t{address} + length;) {
    const auto page = flash_.page_at(static_cast<std::uint32_t>(at));
    if (!page) break;
    if (!plain_erased_.contains(page->start)) total += settings_.erase_time;
    at = std::uint64_t{page->start} + page->size;
  }
  return total;
}

// The data is never empty here, as dnload() takes an empty one for the end of the image. The
// length is part of the command: Erase with an address clears one page, Erase alone the whole
// flash.
ControlReply DfuDevice::dfuse_command(std::span<const std::uint8_t> data) {
  const auto command = data[0];
  if (command == dfu::kCmdSetAddress && data.size() == 5) {
    const auto address = load_u32(data, 1);
    record_.address_pointers.push_back(address);
    queue(Work::SetAddress, settings_.set_address_time);
    work_address_ = address;
    // A bad address fails without a busy period and without reaching perform(), so the address
    // pointer keeps its old value and a forced failure stays armed.
    if (!flash_.page_at(address)) {
      work_done_ = true;
      work_result_ = Status::ErrAddress;
    }
    return {false, data.size()};
  }
  if (command == dfu::kCmdErase && data.size() == 5) {
    const auto address = load_u32(data, 1);
    record_.erased_pages.push_back(address);
    queue(Work::Erase, settings_.erase_time);
    work_address_ = address;
    if (!flash_.page_at(address)) {
      work_done_ = true;
      work_result_ = Status::ErrAddress;
    }
    return {false, data.size()};
  }
  if (command == dfu::kCmdErase && data.size() == 1) {
    ++record_.mass_erases;
    queue(Work::MassErase, settings_.mass_erase_time);
    return {false, data.size()};
  }
  if (command == dfu::kCmdGetCommands && data.size() == 1) {
    // Nothing to do, but the host still needs a GETSTATUS to reach dfuDNLOAD-IDLE, and then an
    // ABORT, since upload() refuses that state.
    queue(Work::None, milliseconds{0});
    return {false, data.size()};
  }
  return stall();
}

ControlReply DfuDevice::upload(const device::UsbSetup& setup, std::span<std::uint8_t> data) {
  if ((settings_.functional.attributes & dfu::kCanUpload) == 0 || settings_.refuses_upload) return stall();
  if (state_ != State::DfuIdle && state_ != State::UploadIdle) return stall();
  if (state_ == State::DfuIdle) upload_offset_ = 0;
  ++record_.uploads;
  std::vector<std::uint8_t> bytes;
  if (dfuse()) {
    if (setup.value == 1) return stall();
    if (setup.value == 0) {
      bytes = {dfu::kCmdGetCommands, dfu::kCmdSetAddress, dfu::kCmdErase, dfu::kCmdReadUnprotect};
    } else {
      const auto address = static_cast<std::uint32_t>(
          address_pointer_ + std::uint64_t{setup.value - 2u} * settings_.functional.transfer_size);
      bytes = flash_.read(address, data.size());
    }
  } else {
    bytes = flash_.read(settings_.plain_download_base + upload_offset_, data.size());
    upload_offset_ += static_cast<std::uint32_t>(bytes.size());
  }
  const auto length = std::min(bytes.size(), data.size());
  std::copy_n(bytes.begin(), length, data.begin());
  // A short frame ends the upload.
  state_ = length < data.size() ? State::DfuIdle : State::UploadIdle;
  return {false, length};
}

void DfuDevice::perform(TimePoint) {
  work_done_ = true;
  if (forced_failure_ && work_ != Work::Manifest && work_ != Work::None) {
    work_result_ = *std::exchange(forced_failure_, std::nullopt);
    return;
  }
  switch (work_) {
    case Work::None:
      break;
    case Work::Erase:
      work_result_ = flash_.erase_page(work_address_);
      break;
    case Work::MassErase:
      flash_.erase_all();
      break;
    case Work::SetAddress:
      address_pointer_ = work_address_;
      break;
    case Work::Write:
      if (!dfuse()) {
        // Plain DFU boot loaders erase a page themselves before its first write.
        for (std::uint64_t at = work_address_; at < std::uint64_t{work_address_} + work_data_.size();) {
          const auto page = flash_.page_at(static_cast<std::uint32_t>(at));
          if (!page) break;
          if (plain_erased_.insert(page->start).second) {
            flash_.erase_page(page->start);
            record_.erased_pages.push_back(page->start);
          }
          at = std::uint64_t{page->start} + page->size;
        }
      }
      if (const auto wrong = settings_.stores_wrong_byte_at;
          wrong && *wrong >= work_address_ && *wrong - work_address_ < work_data_.size()) {
        work_data_[*wrong - work_address_] ^= 0xFF;
      }
      work_result_ = flash_.write(work_address_, work_data_, settings_.unerased_write_status);
      break;
    case Work::Manifest:
      ++record_.manifestations;
      manifested_ = true;
      state_ = (settings_.functional.attributes & dfu::kManifestationTolerant) != 0
                   ? State::ManifestSync
                   : State::ManifestWaitReset;
      break;
  }
  work_ = Work::None;
}

milliseconds DfuDevice::endless_poll() const {
  // Held, the host is asked back less often: the hold lasts as long as a
  // test needs, not as long as one block takes.
  return std::max(work_time_, held_ ? kHeldPollTimeout : milliseconds{1});
}

void DfuDevice::update(TimePoint now) {
  if (!busy_until_ || now < *busy_until_) return;
  if (stays_busy() && state_ == State::DnBusy) return;
  busy_until_.reset();
  const bool manifesting = state_ == State::Manifest;
  perform(now);
  if (!manifesting) state_ = State::DnloadSync;
}

std::optional<TimePoint> DfuDevice::next_deadline() const {
  if (stays_busy() && state_ == State::DnBusy) return std::nullopt;
  return busy_until_;
}

}  // namespace kelo::sim
