#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <vector>

namespace kelo::test {

// A private folder standing for the one beside the executable, removed with
// the object.
class ResourceDir {
 public:
  ResourceDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelo-resources-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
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
