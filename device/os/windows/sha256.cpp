#include "device/os/sha256.h"

#include <windows.h>
// after windows.h; declarations and constants only, bcrypt is not linked
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>

namespace kelo::device {

namespace {

// The CNG calls of bcrypt.dll. bcrypt is not one of the system's known
// DLLs: imported by name, it would be looked for in the program's folder
// first, where a copy of anyone who can write there would be loaded
// instead. So it is loaded from the system folder only, at the first
// digest; it then stays loaded for the process.
struct CngCalls {
  decltype(&BCryptOpenAlgorithmProvider) open_algorithm = nullptr;
  decltype(&BCryptCloseAlgorithmProvider) close_algorithm = nullptr;
  decltype(&BCryptCreateHash) create_hash = nullptr;
  decltype(&BCryptHashData) hash_data = nullptr;
  decltype(&BCryptFinishHash) finish_hash = nullptr;
  decltype(&BCryptDestroyHash) destroy_hash = nullptr;

  bool complete() const {
    return open_algorithm != nullptr && close_algorithm != nullptr && create_hash != nullptr &&
           hash_data != nullptr && finish_hash != nullptr && destroy_hash != nullptr;
  }
};

template <typename Call>
Call cng_call(HMODULE bcrypt, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(bcrypt, name)));
}

CngCalls load_cng_calls() {
  HMODULE bcrypt = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (bcrypt == nullptr) return {};
  CngCalls calls{cng_call<decltype(CngCalls::open_algorithm)>(bcrypt, "BCryptOpenAlgorithmProvider"),
                 cng_call<decltype(CngCalls::close_algorithm)>(bcrypt, "BCryptCloseAlgorithmProvider"),
                 cng_call<decltype(CngCalls::create_hash)>(bcrypt, "BCryptCreateHash"),
                 cng_call<decltype(CngCalls::hash_data)>(bcrypt, "BCryptHashData"),
                 cng_call<decltype(CngCalls::finish_hash)>(bcrypt, "BCryptFinishHash"),
                 cng_call<decltype(CngCalls::destroy_hash)>(bcrypt, "BCryptDestroyHash")};
  if (!calls.complete()) {
    FreeLibrary(bcrypt);
    return {};
  }
  return calls;
}

const CngCalls& cng_calls() {
  static const CngCalls calls = load_cng_calls();
  return calls;
}

std::string cng_failure(const char* call, NTSTATUS status) {
  char text[96];
  std::snprintf(text, sizeof text, "CNG: %s failed (NTSTATUS 0x%08lX)", call,
                static_cast<unsigned long>(status));
  return text;
}

}  // namespace

// The provider is opened for this digest alone: a handle shared between
// threads would need its own lifetime rules, and opening costs little next
// to hashing an image.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash != nullptr) cng_calls().destroy_hash(hash);
    if (algorithm != nullptr) cng_calls().close_algorithm(algorithm, 0);
  }
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

std::expected<Sha256, std::string> Sha256::start() {
  const CngCalls& cng = cng_calls();
  if (!cng.complete())
    return std::unexpected(std::string("CNG: bcrypt.dll could not be loaded from the system folder"));
  auto state = std::make_unique<State>();
  if (const NTSTATUS status = cng.open_algorithm(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
      !BCRYPT_SUCCESS(status)) {
    state->algorithm = nullptr;
    return std::unexpected(cng_failure("BCryptOpenAlgorithmProvider (SHA-256)", status));
  }
  // No object buffer: CNG keeps the hash object itself (Windows 8 and later).
  if (const NTSTATUS status = cng.create_hash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0);
      !BCRYPT_SUCCESS(status)) {
    state->hash = nullptr;
    return std::unexpected(cng_failure("BCryptCreateHash", status));
  }
  return Sha256(std::move(state));
}

std::expected<void, std::string> Sha256::add(std::span<const std::uint8_t> piece) {
  // BCryptHashData takes a ULONG length and a non-const pointer it only reads.
  while (!piece.empty()) {
    const auto length = static_cast<ULONG>(std::min<std::size_t>(piece.size(), 0x40000000));
    if (const NTSTATUS status =
            cng_calls().hash_data(state_->hash, const_cast<PUCHAR>(piece.data()), length, 0);
        !BCRYPT_SUCCESS(status)) {
      return std::unexpected(cng_failure("BCryptHashData", status));
    }
    piece = piece.subspan(length);
  }
  return {};
}

std::expected<Sha256Digest, std::string> Sha256::finish() {
  Sha256Digest digest{};
  if (const NTSTATUS status =
          cng_calls().finish_hash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
      !BCRYPT_SUCCESS(status)) {
    return std::unexpected(cng_failure("BCryptFinishHash", status));
  }
  return digest;
}

}  // namespace kelo::device
