/*
 * Links the control and bulk endpoints of a USB serial function to a serial session in the
 * emulator. Control requests change the line state, and the event that comes back opens, updates
 * or closes the session. Bytes from the host arrive through a single read that is renewed when it
 * ends, while pump gathers the session's output and sends it one write at a time. attach must come
 * before any setup request, since these use the function without a test.
 */
#include "sim/gadget/serial_face.h"

#include <array>
#include <cerrno>

namespace kelo::sim::gadget {

namespace {

// CDC PSTN requests.
constexpr std::uint8_t kSetLineCoding = 0x20;
constexpr std::uint8_t kGetLineCoding = 0x21;
constexpr std::uint8_t kSetControlLineState = 0x22;
constexpr std::uint8_t kSendBreak = 0x23;
constexpr std::size_t kBulkChunk = 512;

const char* yes_no(bool level) { return level ? "1" : "0"; }

}  // namespace

SerialFace::SerialFace(Emulator& emulator, std::size_t controller, Journal& journal, AsyncIo& io,
                       std::string label)
    : emulator_(emulator), controller_(controller), journal_(journal), io_(io), label_(std::move(label)) {}

SerialFace::~SerialFace() {
  detach();
  io_.disown(this);
}

// DTR is a parameter because a touch opens the session with DTR down, whatever the line says.
device::SerialSettings SerialFace::settings(bool dtr) const {
  return {.baud_rate = line_.coding().baud_rate, .dtr = dtr, .rts = line_.rts()};
}

void SerialFace::attach(FunctionFs& function) {
  // Clears what an earlier enumeration left, so its session and unsent bytes do not reach the new
  // one.
  detach();
  function_ = &function;
  line_ = WireLine{};
}

void SerialFace::detach() {
  end_session();
  function_ = nullptr;
  enabled_ = false;
  // Transfers still out end with the unbinding; their ends are dropped.
  io_.disown(this);
  // Forgotten without a release, since they were just disowned. Left set, they would keep
  // start_reading and pump from starting anything after the next attach.
  reading_ = writing_ = nullptr;
  unsent_.clear();
  if (bytes_without_program_ > 0) {
    journal_.line(label_ + " serial: " + std::to_string(bytes_without_program_) +
                  " bytes came while DTR was down (not passed on)");
    bytes_without_program_ = 0;
  }
}

void SerialFace::on_event(const usb_functionfs_event& event) {
  switch (event.type) {
    case FUNCTIONFS_ENABLE:
      // Set first, because start_reading does nothing while the flag is down.
      enabled_ = true;
      start_reading();
      break;
    case FUNCTIONFS_DISABLE:
      // The session stays open: pump goes on collecting its output but starts no write until the
      // next enable.
      enabled_ = false;
      break;
    case FUNCTIONFS_SETUP:
      setup(event.u.setup);
      break;
    default:
      break;
  }
}

void SerialFace::setup(const usb_ctrlrequest& request) {
  const bool class_request = (request.bRequestType & USB_TYPE_MASK) == USB_TYPE_CLASS;
  const std::uint16_t value = __le16_to_cpu(request.wValue);
  const std::uint16_t length = __le16_to_cpu(request.wLength);
  if (class_request && request.bRequest == kSetLineCoding && !(request.bRequestType & USB_DIR_IN)) {
    // The coding comes in the data stage, so it must be received before it can be parsed. A failed
    // receive is journaled as 0 bytes.
    auto data = function_->receive(length);
    const auto coding = data ? LineCoding::parse(*data) : std::nullopt;
    if (!coding) {
      journal_.line(label_ + " line: SET_LINE_CODING with " + std::to_string(data ? data->size() : 0) +
                    " bytes (not understood)");
      return;
    }
    journal_.line(label_ + " line: SET_LINE_CODING " + coding->describe());
    act_on(line_.line_coding(*coding));
    return;
  }
  if (class_request && request.bRequest == kSetControlLineState) {
    function_->acknowledge();
    // Bit 0 is DTR and bit 1 is RTS, so a value of 3 means both are up.
    const bool dtr = (value & 0x01) != 0;
    const bool rts = (value & 0x02) != 0;
    journal_.line(label_ + " line: SET_CONTROL_LINE_STATE DTR=" + yes_no(dtr) + " RTS=" + yes_no(rts) +
                  " at " + line_.coding().describe());
    act_on(line_.control_lines(dtr, rts));
    return;
  }
  if (class_request && request.bRequest == kGetLineCoding && (request.bRequestType & USB_DIR_IN)) {
    const auto& c = line_.coding();
    // The rate goes out low byte first: 115200 is 0x0001C200 and becomes 00 C2 01 00.
    const std::array<std::uint8_t, 7> bytes{static_cast<std::uint8_t>(c.baud_rate),
                                            static_cast<std::uint8_t>(c.baud_rate >> 8),
                                            static_cast<std::uint8_t>(c.baud_rate >> 16),
                                            static_cast<std::uint8_t>(c.baud_rate >> 24),
                                            c.stop_bits,
                                            c.parity,
                                            c.data_bits};
    // A host that asks for fewer than seven bytes gets just that many.
    function_->send(std::span<const std::uint8_t>(bytes.data(), std::min<std::size_t>(length, bytes.size())));
    return;
  }
  // A break is accepted but changes nothing in the session.
  if (class_request && request.bRequest == kSendBreak) {
    function_->acknowledge();
    return;
  }
  journal_.line(label_ + " serial: request " + std::to_string(request.bRequest) + " stalled");
  function_->stall(request);
}

void SerialFace::act_on(LineEvent event) {
  switch (event) {
    case LineEvent::None:
      // No program came or went, but the rate or RTS may be new, so an open session is told.
      if (session_) (void)emulator_.set_line(*session_, settings(line_.dtr()));
      break;
    case LineEvent::HostReady:
      open_session(true);
      break;
    case LineEvent::HostGone:
      end_session();
      break;
    // The model needs a session to close, so if none is open one is opened with DTR down and ended
    // at once.
    case LineEvent::Touch:
      journal_.line(label_ + " touch: " + line_.touch_account());
      // The model's touch is a close at 1200 baud.
      if (!session_) open_session(false);
      end_session();
      break;
  }
}

void SerialFace::open_session(bool dtr) {
  if (session_) return;
  const auto port = emulator_.controller(controller_).port_name();
  auto opened = emulator_.open_serial(port, settings(dtr));
  // After a refusal session_ stays empty, so bytes from the host are counted and not passed on.
  if (!opened) {
    journal_.line(label_ + " serial: the controller refused the port " + port);
    return;
  }
  session_ = *opened;
}

void SerialFace::end_session() {
  if (!session_) return;
  // The last line state goes in before the close, so that the model sees the port closed at the
  // rate the host left, 1200 baud for a touch.
  [[maybe_unused]] const auto set = emulator_.set_line(*session_, settings(line_.dtr()));
  emulator_.close_serial(*session_);
  session_.reset();
  unsent_.clear();
}

void SerialFace::start_reading() {
  // Only one read is out at a time. A second would replace the pointer, and the bytes of the first
  // would be lost in on_ended.
  if (!function_ || !enabled_ || reading_) return;
  reading_ = io_.read(function_->endpoint(kSerialBulkOutEndpoint), kBulkChunk, this);
}

void SerialFace::on_ended(AsyncIo::Transfer* transfer, long result) {
  if (transfer == reading_) {
    // Cleared early, or start_reading below would take the read for one still running.
    reading_ = nullptr;
    if (result > 0) {
      const std::span<const std::uint8_t> bytes(transfer->buffer.data(), static_cast<std::size_t>(result));
      if (session_) {
        [[maybe_unused]] const auto taken = emulator_.write_serial(*session_, bytes);
      } else {
        bytes_without_program_ += bytes.size();
      }
    }
    // The span above points into the transfer's buffer, so the release has to wait until the bytes
    // are passed on.
    io_.release(transfer);
    start_reading();
    return;
  }
  // Frees the slot for the next write, which pump starts.
  if (transfer == writing_) writing_ = nullptr;
  io_.release(transfer);
}

void SerialFace::pump() {
  if (!session_ || !function_) return;
  std::array<std::uint8_t, kBulkChunk> buffer{};
  // Empties the session even while a write is out; the bytes wait in unsent_.
  while (true) {
    const auto got = emulator_.read_serial(*session_, buffer);
    if (!got || *got == 0) break;
    unsent_.insert(unsent_.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  if (unsent_.empty() || writing_ || !enabled_) return;
  // 1200 waiting bytes leave as 512, 512 and 176, each write started by a pump after the one
  // before has ended.
  const std::size_t count = std::min(unsent_.size(), kBulkChunk);
  writing_ = io_.write(function_->endpoint(kSerialBulkInEndpoint),
                       std::span<const std::uint8_t>(unsent_.data(), count), this);
  // If the write could not be started, the bytes stay queued for the next pump.
  if (writing_) unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace kelo::sim::gadget
