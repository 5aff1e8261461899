/*
 * Builds the bytes that a simulated setup image sends. The frame builders nest, from a single
 * status byte up to a full header with an explicit length, and the scenario builders turn a list
 * of status codes into steps with pauses.
 */
#include "sim/model/setup_scenario.h"

#include <algorithm>
#include <iterator>

namespace kelo::sim {

std::vector<std::uint8_t> frame_with_length(std::uint16_t tag, std::uint32_t declared,
                                            std::span<const std::uint8_t> payload) {
  // Shifting gives little-endian fields on any host: tag 0x0102 becomes 02 01, and a declared
  // length of 5 becomes 05 00 00 00.
  const std::uint8_t header[] = {0xFF,
                                 0x0F,
                                 0x00,
                                 0x00,
                                 static_cast<std::uint8_t>(tag),
                                 static_cast<std::uint8_t>(tag >> 8),
                                 static_cast<std::uint8_t>(declared),
                                 static_cast<std::uint8_t>(declared >> 8),
                                 static_cast<std::uint8_t>(declared >> 16),
                                 static_cast<std::uint8_t>(declared >> 24)};
  // Sized once: growing a vector built from the header alone trips a false
  // out-of-bounds warning of GCC 12.
  std::vector<std::uint8_t> bytes(sizeof header + payload.size());
  std::copy(std::begin(header), std::end(header), bytes.begin());
  std::copy(payload.begin(), payload.end(), bytes.begin() + sizeof header);
  return bytes;
}

std::vector<std::uint8_t> frame(std::uint16_t tag, std::span<const std::uint8_t> payload) {
  // The length counts the payload alone, without the ten header bytes.
  return frame_with_length(tag, static_cast<std::uint32_t>(payload.size()), payload);
}

std::vector<std::uint8_t> status_frame(std::uint8_t status, std::uint16_t tag) {
  const std::uint8_t payload[] = {status};
  return frame(tag, payload);
}

SetupScenario SetupScenario::statuses(std::initializer_list<std::uint8_t> codes, milliseconds pause) {
  SetupScenario scenario;
  // Each frame carries tag 0, so code 0x10 becomes FF 0F 00 00 00 00 01 00 00 00 10. An empty list
  // leaves a scenario with only its handshake defaults.
  for (auto code : codes) scenario.steps.push_back({pause, status_frame(code)});
  return scenario;
}

SetupScenario SetupScenario::standard(milliseconds pause) {
  using namespace status_code;
  return statuses({kCryptochipInitStart, kCryptochipInitSuccess, kMemoryInitStart, kMemoryInitSuccess},
                  pause);
}

}  // namespace kelo::sim
