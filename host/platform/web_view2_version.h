#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>

namespace kelo::host {

// One read of the WebView2 Runtime's registry value "pv": its text, nothing
// when the key or the value is not there, or why it could not be read.
using RegistryText = std::expected<std::optional<std::string>, std::string>;

// The installed runtime's version from the reads of "pv" in the order they
// are looked at (for the machine, then for the user): the first that names
// one. An empty value or "0.0.0.0" names none (an uninstalled runtime may
// leave it so). When none names a version and a read failed, its cause.
std::expected<std::optional<std::string>, std::string> web_view2_version_from(
    std::span<const RegistryText> reads);

}  // namespace kelo::host
