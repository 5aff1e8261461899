/*
 * Keeps the state of an emulated CDC serial line and turns its two line requests into events for
 * the firmware. Both requests store their new values and then go through settle(), which compares
 * the touch condition before and after. A touch is thus reported once on entry, whichever request
 * completes it.
 */
#include "sim/gadget/wire_line.h"

namespace kelo::sim::gadget {

std::optional<LineCoding> LineCoding::parse(std::span<const std::uint8_t> bytes) {
  // The rate is little-endian, so B0 04 00 00 gives 0x04B0, which is 1200. Bytes past the seventh
  // are ignored.
  if (bytes.size() < 7) return std::nullopt;
  LineCoding coding;
  coding.baud_rate = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                     (static_cast<std::uint32_t>(bytes[3]) << 24);
  coding.stop_bits = bytes[4];
  coding.parity = bytes[5];
  coding.data_bits = bytes[6];
  return coding;
}

std::string LineCoding::describe() const {
  static constexpr char kParity[] = "NOEMS";
  static constexpr const char* kStop[] = {"1", "1.5", "2"};
  std::string text = std::to_string(baud_rate) + " " + std::to_string(data_bits);
  text += parity < 5 ? kParity[parity] : '?';
  text += stop_bits < 3 ? kStop[stop_bits] : "?";
  return text;
}

LineEvent WireLine::control_lines(bool dtr, bool rts) {
  // Must be read before the fields change, or settle() could not tell entering the touch state
  // from staying in it.
  const bool was_at_touch = at_touch();
  const bool rose = dtr && !dtr_;
  const bool fell = !dtr && dtr_;
  dtr_ = dtr;
  rts_ = rts;
  if (fell) dtr_fell_at_ = coding_.baud_rate;
  const auto event = settle(was_at_touch, "SET_CONTROL_LINE_STATE");
  // Touch outranks the plain DTR events: a fall at 1200 baud gives Touch, at 9600 HostGone.
  if (event != LineEvent::None) return event;
  if (rose) return LineEvent::HostReady;
  if (fell) return LineEvent::HostGone;
  return LineEvent::None;
}

LineEvent WireLine::line_coding(const LineCoding& coding) {
  const bool was_at_touch = at_touch();
  coding_ = coding;
  return settle(was_at_touch, "SET_LINE_CODING");
}

LineEvent WireLine::settle(bool was_at_touch, const char* request) {
  if (was_at_touch || !at_touch()) return LineEvent::None;
  touch_account_ = std::string("at ") + request + " " + coding_.describe() + ", DTR low";
  if (dtr_fell_at_ && *dtr_fell_at_ != coding_.baud_rate) {
    touch_account_ += " since it fell at " + std::to_string(*dtr_fell_at_) + " baud";
  } else if (dtr_fell_at_) {
    touch_account_ += " (it fell at 1200 baud)";
  } else {
    touch_account_ += " (never raised)";
  }
  return LineEvent::Touch;
}

}  // namespace kelo::sim::gadget
