#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

// What the setup image says over the controller's serial port: the
// handshake 0xFF 0x55, repeated until the host answers with the same two
// bytes, then the steps of a scenario, each after its pause. A step is raw
// bytes: normally one status frame, but it may be anything (garbage, a
// broken frame, a frame of another length).
namespace kelo::sim {

using std::chrono::milliseconds;

namespace status_code {
inline constexpr std::uint8_t kSuccess = 0x01;
inline constexpr std::uint8_t kError = 0x02;
inline constexpr std::uint8_t kCryptochipInitStart = 0x10;
inline constexpr std::uint8_t kCryptochipInitSuccess = 0x11;
inline constexpr std::uint8_t kCryptochipInitError = 0x12;
inline constexpr std::uint8_t kMemoryInitStart = 0x20;
inline constexpr std::uint8_t kMemoryInitSuccess = 0x21;
inline constexpr std::uint8_t kMemoryInitError = 0x22;
inline constexpr std::uint8_t kFirmwareInstallStart = 0x30;
inline constexpr std::uint8_t kFirmwareInstallSuccess = 0x31;
inline constexpr std::uint8_t kFirmwareInstallError = 0x32;
inline constexpr std::uint8_t kInitComplete = 0x80;
}  // namespace status_code

// Frame: 0xFF 0x0F, reserved word, tag (LE), length (LE, 32 bits), payload.
std::vector<std::uint8_t> status_frame(std::uint8_t status, std::uint16_t tag = 0);
std::vector<std::uint8_t> frame(std::uint16_t tag, std::span<const std::uint8_t> payload);
// A frame whose length field says `declared` whatever the payload that follows.
std::vector<std::uint8_t> frame_with_length(std::uint16_t tag, std::uint32_t declared,
                                            std::span<const std::uint8_t> payload);

struct ScenarioStep {
  milliseconds pause{300};  // after the previous step (or after the host's answer)
  std::vector<std::uint8_t> bytes;
};

struct SetupScenario {
  bool sends_handshake = true;
  milliseconds handshake_period{100};
  std::vector<ScenarioStep> steps;

  // CryptochipInitStart, CryptochipInitSuccess, MemoryInitStart, MemoryInitSuccess.
  static SetupScenario standard(milliseconds pause = milliseconds{300});
  // One status frame per code, each after the same pause.
  static SetupScenario statuses(std::initializer_list<std::uint8_t> codes,
                                milliseconds pause = milliseconds{300});
};

}  // namespace kelo::sim
