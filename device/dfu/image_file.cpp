#include "device/dfu/image_file.h"

namespace kelo::device {

namespace {

int seek(std::FILE* file, std::int64_t offset, int origin) {
#ifdef _WIN32
  return _fseeki64(file, offset, origin);
#else
  return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

std::int64_t tell(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return ftello(file);
#endif
}

}  // namespace

std::optional<ImageFile> ImageFile::open(const std::filesystem::path& path) {
  std::error_code error;
  // On POSIX systems fopen can succeed on a directory, and the error would surface only at the
  // first read. If the check itself fails, it counts as "not a directory" and the open decides.
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (file == nullptr) return std::nullopt;
  // The transfer buffer is the only buffer the image goes through.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return ImageFile(file);
}

std::expected<std::uint64_t, std::errc> ImageFile::length() {
  if (seek(file_.get(), 0, SEEK_END) != 0) return std::unexpected(std::errc::io_error);
  const std::int64_t end = tell(file_.get());
  if (end < 0 || seek(file_.get(), 0, SEEK_SET) != 0) return std::unexpected(std::errc::io_error);
  return static_cast<std::uint64_t>(end);
}

std::expected<void, std::errc> ImageFile::rewind() {
  if (seek(file_.get(), 0, SEEK_SET) != 0) return std::unexpected(std::errc::io_error);
  return {};
}

std::expected<std::size_t, std::errc> ImageFile::read(std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::size_t count = std::fread(buffer.data() + filled, 1, buffer.size() - filled, file_.get());
    // A zero count means either end of file or an error, and only ferror tells them apart. A
    // 10000-byte file read with a 4096-byte buffer returns 4096, 4096, 1808 and then 0.
    if (count == 0) {
      if (std::ferror(file_.get())) return std::unexpected(std::errc::io_error);
      break;
    }
    filled += count;
  }
  return filled;
}

}  // namespace kelo::device
