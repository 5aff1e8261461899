/*
 * Feeds a WireLine the two CDC requests a host sends, control lines and line coding, and checks
 * the event each one yields. A touch is DTR low together with 1200 baud, whichever comes last. The
 * line remembers its state between calls, so the order of calls in each test is the thing tested.
 */
#include "sim/gadget/wire_line.h"

#include <gtest/gtest.h>

#include <array>

namespace kelo::sim::gadget {
namespace {

// Stop bits 0, parity 0 and 8 data bits, which is 8N1.
LineCoding at(std::uint32_t baud) { return LineCoding{baud, 0, 0, 8}; }

TEST(WireLine, TheTouchOfLibserialportOnLinuxComesAtTheBaudRate) {
  // cdc_acm raises DTR and RTS at the open; the touch's settings lower RTS,
  // then DTR (still at 9600), then set 1200 baud.
  WireLine line;
  // The arguments are DTR, then RTS. DTR alone decides whether the host is there; RTS changing by
  // itself gives no event.
  EXPECT_EQ(line.control_lines(true, true), LineEvent::HostReady);
  EXPECT_EQ(line.control_lines(true, false), LineEvent::None);
  EXPECT_EQ(line.control_lines(false, false), LineEvent::HostGone);
  EXPECT_EQ(line.line_coding(at(1200)), LineEvent::Touch);
  EXPECT_EQ(line.touch_account(), "at SET_LINE_CODING 1200 8N1, DTR low since it fell at 9600 baud");
  // The close lowers DTR once more: still the same touch, not a second one.
  EXPECT_EQ(line.control_lines(false, false), LineEvent::None);
}

TEST(WireLine, DtrFallingAt1200BaudIsATouchToo) {
  WireLine line;
  EXPECT_EQ(line.control_lines(true, true), LineEvent::HostReady);
  EXPECT_EQ(line.line_coding(at(1200)), LineEvent::None);  // DTR still up
  EXPECT_EQ(line.control_lines(false, true), LineEvent::Touch);
  EXPECT_EQ(line.touch_account(), "at SET_CONTROL_LINE_STATE 1200 8N1, DTR low (it fell at 1200 baud)");
}

TEST(WireLine, AClosedPortAtAnotherRateIsNoTouch) {
  WireLine line;
  EXPECT_EQ(line.control_lines(true, true), LineEvent::HostReady);
  EXPECT_EQ(line.line_coding(at(2400)), LineEvent::None);
  EXPECT_EQ(line.control_lines(false, false), LineEvent::HostGone);
  EXPECT_EQ(line.line_coding(at(9600)), LineEvent::None);
}

// DTR is low on a new line, so 1200 baud is a touch at once. Repeating it changes nothing; raising
// DTR ends the state, and the next fall at 1200 counts again.
TEST(WireLine, ATouchAgainNeedsTheLineToLeave1200WithDtrLowFirst) {
  WireLine line;
  EXPECT_EQ(line.line_coding(at(1200)), LineEvent::Touch);
  EXPECT_EQ(line.line_coding(at(1200)), LineEvent::None);
  EXPECT_EQ(line.control_lines(true, false), LineEvent::HostReady);
  EXPECT_EQ(line.control_lines(false, false), LineEvent::Touch);
}

TEST(LineCoding, ReadsSetLineCodingsBytes) {
  // The rate is little-endian: 0x80, 0x25 is 0x2580, or 9600. Then come stop bits 2, parity 2
  // (even) and 7 data bits, hence "7E2".
  const std::array<std::uint8_t, 7> bytes{0x80, 0x25, 0, 0, 2, 2, 7};
  const auto coding = LineCoding::parse(bytes);
  ASSERT_TRUE(coding);
  EXPECT_EQ(coding->baud_rate, 9600u);
  EXPECT_EQ(coding->describe(), "9600 7E2");
  EXPECT_FALSE(LineCoding::parse(std::span(bytes).first(6)));
}

}  // namespace
}  // namespace kelo::sim::gadget
