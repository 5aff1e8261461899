#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>
#include <vector>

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

  void write(const std::filesystem::path& relative, std::span<const std::uint8_t> bytes) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
  void remove(const std::filesystem::path& relative) const { std::filesystem::remove(path_ / relative); }

 private:
  std::filesystem::path path_;
};

}  // namespace kelo::test
