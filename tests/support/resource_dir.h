#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/images/sha256_sums.h"
#include "device/os/sha256.h"

namespace kelo::test {

// A private folder standing for the one beside the executable, removed with
// the object.
class ResourceDir {
 public:
  // A new folder of a random name (create_directory refuses one that is
  // there), on POSIX and Windows alike.
  ResourceDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto candidate =
          std::filesystem::temp_directory_path() / ("kelo-resources-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary folder");
  }
  ~ResourceDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ResourceDir(const ResourceDir&) = delete;
  ResourceDir& operator=(const ResourceDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file and lists it with its SHA-256 in its folder's SHA256SUMS,
  // as the build lists the images it puts beside the executable.
  void write(const std::filesystem::path& relative, std::span<const std::uint8_t> bytes) const {
    write_unlisted(relative, bytes);
    set_listing(relative, sha256_hex(bytes));
  }
  // Writes a file and leaves the list as it is: an image that no longer
  // matches the digest listed for it.
  void write_unlisted(const std::filesystem::path& relative, std::span<const std::uint8_t> bytes) const {
    write_file(path_ / relative, bytes);
  }
  // Writes a text file as it is (a list of digests of one's own).
  void write_text(const std::filesystem::path& relative, std::string_view text) const {
    write_unlisted(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // Takes a file off its folder's list.
  void unlist(const std::filesystem::path& relative) const { set_listing(relative, std::nullopt); }
  // Removes the file; its line in the list stays.
  void remove(const std::filesystem::path& relative) const { std::filesystem::remove(path_ / relative); }

  // As sha256sum prints it.
  static std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    auto digest = device::Sha256::start();
    if (!digest || !digest->add(bytes)) throw std::runtime_error("no SHA-256");
    const auto finished = digest->finish();
    if (!finished) throw std::runtime_error("no SHA-256");
    return device::hex_text(*finished);
  }

 private:
  // Replaces the line of `relative` in its folder's SHA256SUMS by one with
  // `digest_hex`, or drops it.
  void set_listing(const std::filesystem::path& relative,
                   const std::optional<std::string>& digest_hex) const {
    const auto sums = (path_ / relative).parent_path() / "SHA256SUMS";
    const std::string tail = "  " + relative.filename().string();
    std::string kept;
    std::ifstream in(sums, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!(line.size() == 64 + tail.size() && line.ends_with(tail))) kept += line + "\n";
    }
    in.close();
    if (digest_hex) kept += *digest_hex + tail + "\n";
    write_file(sums, std::span(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()));
  }

  static void write_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }

  std::filesystem::path path_;
};

}  // namespace kelo::test
