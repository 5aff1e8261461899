/*
 * Builds the byte frames of a scripted setup run and strings them into scenarios. The calls nest:
 * standard picks status codes, statuses turns each into a step, and the frame functions wrap the
 * code in a header. Nothing is sent here; the result is plain data.
 */
#include "sim/model/setup_scenario.h"

namespace kelo::sim {

// The declared length goes into the header without being compared with the payload, which lets a
// caller build a broken frame. Status 0x10 with tag 0 comes out as FF 0F 00 00 00 00 01 00 00 00
// 10.
std::vector<std::uint8_t> frame_with_length(std::uint16_t tag, std::uint32_t declared,
                                            std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> bytes{0xFF,
                                  0x0F,
                                  0x00,
                                  0x00,
                                  static_cast<std::uint8_t>(tag),
                                  static_cast<std::uint8_t>(tag >> 8),
                                  static_cast<std::uint8_t>(declared),
                                  static_cast<std::uint8_t>(declared >> 8),
                                  static_cast<std::uint8_t>(declared >> 16),
                                  static_cast<std::uint8_t>(declared >> 24)};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

std::vector<std::uint8_t> frame(std::uint16_t tag, std::span<const std::uint8_t> payload) {
  return frame_with_length(tag, static_cast<std::uint32_t>(payload.size()), payload);
}

std::vector<std::uint8_t> status_frame(std::uint8_t status, std::uint16_t tag) {
  const std::uint8_t payload[] = {status};
  return frame(tag, payload);
}

// Fills in the steps alone, so the handshake settings keep their defaults; an empty list gives a
// scenario with no steps.
SetupScenario SetupScenario::statuses(std::initializer_list<std::uint8_t> codes, milliseconds pause) {
  SetupScenario scenario;
  for (auto code : codes) scenario.steps.push_back({pause, status_frame(code)});
  return scenario;
}

SetupScenario SetupScenario::standard(milliseconds pause) {
  using namespace status_code;
  return statuses({kCryptochipInitStart, kCryptochipInitSuccess, kMemoryInitStart, kMemoryInitSuccess},
                  pause);
}

}  // namespace kelo::sim
