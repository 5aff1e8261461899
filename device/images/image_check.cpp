/*
 * Compares resource images with the digests listed beside them. check_images() opens all images
 * first, then checks them one after another and stops at the first that fails. For each image,
 * check_image() gets the expected value from listed_digest(), which finds, reads and parses the
 * list of the image's folder, and compares it with the sha256_of() of the open file. Causes travel
 * up as text; check_images() writes them to the journal and returns only a DeviceError.
 */
#include "device/images/image_check.h"

#include <vector>

#include "device/dfu/image_file.h"
#include "device/images/file_sha256.h"
#include "device/images/sha256_sums.h"

namespace kelo::device {

namespace {

// Two lines per image; anything larger is no list of ours.
constexpr std::size_t kMaxSumsBytes = 64 * 1024;

// "firmware/setup.bin" as the list knows it: its folder's list
// ("firmware/SHA256SUMS") and the name in it ("setup.bin").
struct ListedName {
  std::string sums_path;
  // Points into the path given to listed_name(), so it is valid only as long as that text is.
  std::string_view name;
};

ListedName listed_name(std::string_view relative_path) {
  // In "firmware/setup.bin" the slash is at index 8, so the folder is the first 9 characters,
  // slash included, and the name is the rest. A path without a slash gets an empty folder and the
  // list directly in resource_dir.
  const std::size_t slash = relative_path.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : relative_path.substr(0, slash + 1);
  return {std::string(folder) + std::string(kSha256SumsName), relative_path.substr(folder.size())};
}

// The whole text of a SHA256SUMS file, or why it cannot be had.
std::expected<std::string, std::string> read_sums_text(const std::filesystem::path& resource_dir,
                                                       const std::string& sums_path) {
  const auto path = resource_dir / std::filesystem::path(sums_path);
  std::error_code error;
  // Only a definite absence is reported as missing; if exists() itself fails, the open below
  // decides.
  if (!std::filesystem::exists(path, error) && !error) return std::unexpected(sums_path + " missing");
  auto file = ImageFile::open(path);
  if (!file) return std::unexpected(sums_path + " could not be read");
  // The extra byte makes an oversized list visible: 65536 bytes pass, while a read of 65537 is
  // refused instead of being cut off unnoticed.
  std::vector<std::uint8_t> bytes(kMaxSumsBytes + 1);
  const auto count = file->read(bytes);
  if (!count) return std::unexpected(sums_path + " could not be read");
  if (*count > kMaxSumsBytes) {
    return std::unexpected(sums_path + " is larger than " + std::to_string(kMaxSumsBytes / 1024) + " KiB");
  }
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*count));
}

// One image against its folder's list; the error is the cause in words.
std::expected<void, std::string> check_image(const DeviceServices& services, std::string_view relative_path,
                                             ImageFile& image) {
  const std::string shown(relative_path);
  const std::string sums_path = listed_name(relative_path).sums_path;
  // Looked up before hashing, so an image without a listed digest is not read at all.
  const auto listed = listed_digest(services.resource_dir, relative_path);
  if (!listed) return std::unexpected(listed.error());

  const auto found = sha256_of(image);
  if (!found) return std::unexpected(shown + ": no SHA-256 (" + found.error() + ")");
  if (*found != *listed) {
    // Both digests go to the journal here; the returned text stays short and becomes the failure
    // line in check_images().
    services.journal.note("image " + shown + " has SHA-256 " + hex_text(*found) + "; " + sums_path +
                          " lists " + hex_text(*listed));
    return std::unexpected(shown + ": SHA-256 differs from " + sums_path);
  }
  services.journal.note("image " + shown + " matches " + sums_path + " (SHA-256 " + hex_text(*found) + ")");
  return {};
}

}  // namespace

std::expected<Sha256Digest, std::string> listed_digest(const std::filesystem::path& resource_dir,
                                                       std::string_view relative_path) {
  const auto [sums_path, name] = listed_name(relative_path);
  const auto text = read_sums_text(resource_dir, sums_path);
  if (!text) return std::unexpected(text.error());
  const auto sums = parse_sha256_sums(*text);
  // One malformed line refuses the whole list, even for an image that another line names
  // correctly.
  if (!sums)
    return std::unexpected(sums_path + " line " + std::to_string(sums.error().line) + " " +
                           sums.error().what);
  const auto listed = sums->digests.find(name);
  if (listed == sums->digests.end())
    return std::unexpected(std::string(relative_path) + " is not listed in " + sums_path);
  return listed->second;
}

std::expected<void, DeviceError> check_images(const DeviceServices& services,
                                              std::initializer_list<std::string_view> relative_paths) {
  auto& journal = services.journal;
  // Every image is opened first: one that is missing is FileNotFound,
  // whatever the list says.
  std::vector<std::pair<std::string_view, ImageFile>> images;
  for (const std::string_view relative_path : relative_paths) {
    // Tested inside the loop so that the message can name the image that was wanted.
    if (services.resource_dir.empty()) {
      journal.failure("the program's folder is unknown: no " + std::string(relative_path));
      return std::unexpected(DeviceError::FileNotFound);
    }
    auto image = ImageFile::open(services.resource_dir / std::filesystem::path(relative_path));
    if (!image) {
      journal.failure("image " + std::string(relative_path) + " could not be opened");
      return std::unexpected(DeviceError::FileNotFound);
    }
    images.emplace_back(relative_path, std::move(*image));
  }
  // The reference is not const because hashing moves each file's read position.
  for (auto& [relative_path, image] : images) {
    if (auto checked = check_image(services, relative_path, image); !checked) {
      journal.failure(checked.error());
      return std::unexpected(DeviceError::InvalidHash);
    }
  }
  return {};
}

}  // namespace kelo::device
