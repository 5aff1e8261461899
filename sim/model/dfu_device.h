#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "device/usb_backend.h"
#include "sim/model/dfu_protocol.h"
#include "sim/model/flash_memory.h"
#include "sim/model/raw_descriptors.h"

namespace kelo::sim {

using TimePoint = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;

// How the boot loader's DFU interface behaves.
struct DfuSettings {
  // bmAttributes, wTransferSize and bcdDFUVersion as announced; the version
  // also picks the protocol: 0x011A speaks DfuSe, anything else plain DFU.
  FunctionalDescriptor functional{dfu::kCanDownload | dfu::kCanUpload | dfu::kWillDetach, 255, 2048,
                                  dfu::kVersionDfuSe};
  // bwPollTimeout of each kind of work: the device is busy that long.
  milliseconds erase_time{120};  // one page
  milliseconds mass_erase_time{800};
  milliseconds set_address_time{1};
  milliseconds write_time{8};  // one block
  milliseconds manifest_time{150};
  // What a write over bytes that were not erased reports.
  dfu::Status unerased_write_status = dfu::Status::ErrWrite;
  // State the boot loader starts in (a leftover of an earlier session, say).
  dfu::State start_state = dfu::State::DfuIdle;
  // The device never finishes its work: it reports dfuDNBUSY for ever.
  bool busy_forever = false;
  // Plain DFU has no addresses: blocks are written one after the other from here.
  std::uint32_t plain_download_base = dfu::kImageAddress;
  // A silent write fault: the byte written to this address is stored with
  // its bits flipped, and the device reports success. Only a read-back sees it.
  std::optional<std::uint32_t> stores_wrong_byte_at;
  // UPLOAD is stalled although the functional descriptor allows it.
  bool refuses_upload = false;
};

// What the boot loader saw of a download, for tests and diagnostics.
struct DfuRecord {
  struct Block {
    std::uint16_t number;
    std::uint32_t address;
    std::size_t length;
  };
  std::vector<std::uint32_t>
      erased_pages;  // addresses given to Erase (DfuSe) or pages erased by themselves (plain)
  std::vector<std::uint32_t> address_pointers;  // Set Address Pointer commands
  std::vector<Block> blocks;                    // data blocks
  unsigned mass_erases = 0;
  unsigned ends_of_image = 0;  // zero-length DNLOADs
  unsigned manifestations = 0;
  unsigned clear_statuses = 0;
  unsigned aborts = 0;
  unsigned uploads = 0;
};

// Outcome of one control request at the DFU interface.
struct ControlReply {
  bool stall = false;
  std::size_t length = 0;  // bytes returned (IN) or accepted (OUT)
};

// The DFU 1.1 state machine with the DfuSe extension, over the flash. Work
// (erase, write, manifestation) takes its bwPollTimeout on the clock: the
// device reports dfuDNBUSY / dfuMANIFEST until that time has passed, and the
// work takes effect when it has. Requests a state does not allow are
// stalled and put the device into dfuERROR (errSTALLEDPKT). A GETSTATUS
// during the busy time is tolerated and answers the time still to wait.
class DfuDevice {
 public:
  DfuDevice(FlashMemory& flash, DfuSettings settings);

  // The boot loader starts (again): state and address pointer as at power-up.
  void restart(TimePoint now);

  // One class request addressed to interface 0, with the alternate setting
  // currently selected.
  ControlReply handle(const device::UsbSetup& setup, std::span<std::uint8_t> data, std::uint8_t alt,
                      TimePoint now);

  // Completes the work whose time has come.
  void update(TimePoint now);
  std::optional<TimePoint> next_deadline() const;

  dfu::State state() const { return state_; }
  dfu::Status status() const { return status_; }
  bool dfuse() const { return settings_.functional.dfu_version == dfu::kVersionDfuSe; }
  const DfuSettings& settings() const { return settings_; }
  const DfuRecord& record() const { return record_; }

  // The device refuses a request it would have taken (an injected stall):
  // dfuERROR with errSTALLEDPKT, as for any refused request.
  void refuse() { stall(); }

  // The work the next DNLOAD asks for fails with this status (an injected
  // flash fault): the device ends it in dfuERROR instead of doing it.
  void fail_next_work(dfu::Status status) { forced_failure_ = status; }

  // While held, the work in hand and any after it stay unfinished (the
  // device answers dfuDNBUSY), as busy_forever does for good: a flash that
  // is slow for as long as a test needs. Released, work finishes when its
  // own time has passed.
  void hold_work(bool held) { held_ = held; }

  // A manifestation finished since the last call; the controller then
  // detaches (will-detach) or waits for its USB reset.
  bool take_manifested();

 private:
  enum class Work : std::uint8_t { None, Erase, MassErase, SetAddress, Write, Manifest };
  static constexpr milliseconds kHeldPollTimeout{50};

  bool stays_busy() const { return settings_.busy_forever || held_; }
  milliseconds endless_poll() const;

  ControlReply stall();
  ControlReply get_status(std::span<std::uint8_t> data, TimePoint now);
  ControlReply dnload(const device::UsbSetup& setup, std::span<const std::uint8_t> data, std::uint8_t alt);
  ControlReply dfuse_command(std::span<const std::uint8_t> data);
  ControlReply upload(const device::UsbSetup& setup, std::span<std::uint8_t> data);
  void queue(Work work, milliseconds duration);
  void perform(TimePoint now);
  milliseconds plain_erase_time(std::uint32_t address, std::size_t length) const;

  FlashMemory& flash_;
  DfuSettings settings_;
  DfuRecord record_;

  dfu::State state_ = dfu::State::DfuIdle;
  dfu::Status status_ = dfu::Status::Ok;
  std::uint32_t address_pointer_ = 0;

  // The work a DNLOAD asked for, started by the GETSTATUS that follows it.
  Work work_ = Work::None;
  milliseconds work_time_{0};
  std::uint32_t work_address_ = 0;
  std::vector<std::uint8_t> work_data_;
  dfu::Status work_result_ = dfu::Status::Ok;
  bool work_done_ = false;
  std::optional<TimePoint> busy_until_;
  bool manifested_ = false;
  std::optional<dfu::Status> forced_failure_;
  bool held_ = false;

  // Plain DFU: where the next block goes and which pages were erased for it.
  std::uint16_t plain_next_block_ = 0;
  std::uint32_t plain_offset_ = 0;
  std::set<std::uint32_t> plain_erased_;
  std::uint32_t upload_offset_ = 0;
};

}  // namespace kelo::sim
