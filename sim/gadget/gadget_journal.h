#pragma once

#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>

namespace kelo::sim::gadget {

// What the gadget saw on the wire and did, one line each, stamped with the
// milliseconds since it started: the suite's evidence of how the host
// behaved (the touch as its requests came, the DFU requests of each
// enumeration, restarts). Written through at once, so a reader sees every
// line as soon as it happened.
class Journal {
 public:
  static std::expected<Journal, std::string> open(const std::filesystem::path& path);
  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&&) = delete;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();

  void line(const std::string& text);

 private:
  explicit Journal(std::FILE* file) : file_(file) {}
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace kelo::sim::gadget
