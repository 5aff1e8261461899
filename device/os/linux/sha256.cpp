/*
 * Computes a SHA-256 digest piece by piece through libcrypto's EVP interface. The order is start,
 * any number of add calls, then finish; each step hands back a failure as text built from
 * libcrypto's error queue.
 */
#include "device/os/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace kelo::device {

namespace {

// The reason of libcrypto's last error, or what was being done.
std::string libcrypto_failure(const char* doing) {
  const unsigned long code = ERR_get_error();
  // Drops whatever else is queued for this thread, so that a later failure is not explained by a
  // leftover of this one.
  ERR_clear_error();
  if (code == 0) return std::string("libcrypto: ") + doing + " failed";
  char reason[256];
  ERR_error_string_n(code, reason, sizeof reason);
  return std::string("libcrypto: ") + doing + " failed: " + reason;
}

}  // namespace

struct Sha256::State {
  struct Freer {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Freer> context;
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is complete, as deleting it requires.
Sha256::~Sha256() = default;
// The moved-from object is left without a state, so neither add nor finish may be called on it.
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

std::expected<Sha256, std::string> Sha256::start() {
  auto state = std::make_unique<State>();
  state->context.reset(EVP_MD_CTX_new());
  if (!state->context) return std::unexpected(libcrypto_failure("EVP_MD_CTX_new"));
  if (EVP_DigestInit_ex(state->context.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(libcrypto_failure("EVP_DigestInit_ex (SHA-256)"));
  }
  return Sha256(std::move(state));
}

std::expected<void, std::string> Sha256::add(std::span<const std::uint8_t> piece) {
  if (EVP_DigestUpdate(state_->context.get(), piece.data(), piece.size()) != 1) {
    return std::unexpected(libcrypto_failure("EVP_DigestUpdate"));
  }
  return {};
}

// Ends the computation: the context takes no more data after this, so another digest needs a new
// start().
std::expected<Sha256Digest, std::string> Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1) {
    return std::unexpected(libcrypto_failure("EVP_DigestFinal_ex"));
  }
  if (length != digest.size())
    return std::unexpected(std::string("libcrypto: a SHA-256 digest not of 32 bytes"));
  return digest;
}

}  // namespace kelo::device
