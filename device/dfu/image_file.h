#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

namespace kelo::device {

// An image file opened for reading; destroying it closes the file. It is
// read piece by piece so that the image is never held in memory whole.
class ImageFile {
 public:
  static std::optional<ImageFile> open(const std::filesystem::path& path);

  // The file's length, learned by seeking to its end and back to its start.
  std::expected<std::uint64_t, std::errc> length();
  // Reads until `buffer` is full or the file ends; returns the count.
  std::expected<std::size_t, std::errc> read(std::span<std::uint8_t> buffer);
  // Back to the first byte, to read the image again.
  std::expected<void, std::errc> rewind();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  explicit ImageFile(std::FILE* file) : file_(file) {}
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace kelo::device
