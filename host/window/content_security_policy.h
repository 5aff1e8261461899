#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kelo::host {

// The policy sent with the page: everything from the application's own
// origin only, so that the page can neither load nor send anything
// elsewhere; scripts also by their hashes; inline styles allowed (the page
// sets style attributes).
std::string content_security_policy(std::span<const std::string_view> script_hashes);

}  // namespace kelo::host
