#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace kelo::device {

using Sha256Digest = std::array<std::uint8_t, 32>;

// One SHA-256 digest of bytes given in pieces, computed by the operating
// system's cryptography (libcrypto on Linux, CNG on Windows), so that an
// image is never held in memory whole. Errors are the library's words.
class Sha256 {
 public:
  static std::expected<Sha256, std::string> start();
  ~Sha256();
  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&& other) noexcept;

  std::expected<void, std::string> add(std::span<const std::uint8_t> piece);
  // The digest of every piece added; nothing may be added after it.
  std::expected<Sha256Digest, std::string> finish();

 private:
  struct State;
  explicit Sha256(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kelo::device
