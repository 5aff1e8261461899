#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelo::sim::gadget {

// SET_LINE_CODING's seven bytes.
struct LineCoding {
  std::uint32_t baud_rate = 9600;
  std::uint8_t stop_bits = 0;  // 0: 1, 1: 1.5, 2: 2
  std::uint8_t parity = 0;     // 0: none, 1: odd, 2: even, 3: mark, 4: space
  std::uint8_t data_bits = 8;

  static std::optional<LineCoding> parse(std::span<const std::uint8_t> bytes);
  std::string describe() const;  // "1200 8N1"
  friend bool operator==(const LineCoding&, const LineCoding&) = default;
};

// What a line request means for the controller's firmware.
enum class LineEvent : std::uint8_t {
  None,
  HostReady,  // DTR rose: a program has the port open and listens
  HostGone,   // DTR fell away from 1200 baud: the program let the port go
  Touch,      // the line is now at 1200 baud with DTR low: restart into the boot loader
};

// The serial port's line as the controller's USB side sees it: only the two
// CDC requests the host's driver sends, never the open or close of the
// port. The controller restarts into its boot loader when the line comes to
// be at 1200 baud with DTR low, at either request: Linux's cdc_acm and
// libserialport lower DTR before they set the baud rate (the port opens with
// DTR up, the touch's settings drop it, then SET_LINE_CODING 1200 follows),
// so a firmware that waited for DTR to fall while at 1200 baud would never
// see a touch of the documented settings (DTR off from the moment they are
// applied). The framing is not part of the rule; the journal tells it.
class WireLine {
 public:
  LineEvent control_lines(bool dtr, bool rts);
  LineEvent line_coding(const LineCoding& coding);

  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  const LineCoding& coding() const { return coding_; }
  // How the last touch came about, for the journal: "at SET_LINE_CODING
  // 1200 8N1, DTR low since it fell at 9600".
  const std::string& touch_account() const { return touch_account_; }

 private:
  bool at_touch() const { return coding_.baud_rate == 1200 && !dtr_; }
  LineEvent settle(bool was_at_touch, const char* request);

  bool dtr_ = false;
  bool rts_ = false;
  LineCoding coding_;
  std::optional<std::uint32_t> dtr_fell_at_;  // the baud rate when DTR last fell
  std::string touch_account_;
};

}  // namespace kelo::sim::gadget
