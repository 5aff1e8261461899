#pragma once

#include <expected>
#include <optional>
#include <string>

namespace kelo::host {

// The Microsoft Edge WebView2 Runtime's version as its installer registers
// it: "pv" of the runtime's EdgeUpdate client key, for the machine
// (HKLM\SOFTWARE\WOW6432Node) and then for the user (HKCU\Software).
// Nothing when neither names one. Windows only.
std::expected<std::optional<std::string>, std::string> installed_web_view2_version();

}  // namespace kelo::host
