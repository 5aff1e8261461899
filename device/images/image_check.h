#pragma once

#include <expected>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "device/device_error.h"
#include "device/device_services.h"
#include "device/os/sha256.h"

namespace kelo::device {

// The SHA256SUMS file beside the images, by the name sha256sum gives it.
inline constexpr std::string_view kSha256SumsName = "SHA256SUMS";

// The digest that the SHA256SUMS file of its folder lists for the resource
// image at `relative_path` ("firmware/setup.bin"); the error says why there
// is none ("firmware/SHA256SUMS missing", "... is not listed in ...").
std::expected<Sha256Digest, std::string> listed_digest(const std::filesystem::path& resource_dir,
                                                       std::string_view relative_path);

// Checks the resource images at `relative_paths` ("firmware/setup.bin")
// against the SHA256SUMS file of their folder ("firmware/SHA256SUMS")
// before anything on the controller is erased: a cut-short, empty or
// altered image would otherwise be written over a working controller.
// Errors: FileNotFound (an image missing or not to be opened, or the
// program's folder unknown), InvalidHash (the list missing, unreadable or
// malformed, an image not in it, not read to its end, or of another
// SHA-256); the cause, naming the file, goes to the services' journal.
std::expected<void, DeviceError> check_images(const DeviceServices& services,
                                              std::initializer_list<std::string_view> relative_paths);

}  // namespace kelo::device
