#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelo::host {

// A finished program with everything it wrote on standard output.
struct CapturedRun {
  std::uint32_t exit_code = 0;
  std::string standard_output;
};

// Starts `program` with `arguments` and the creation flags given, its
// standard input empty and its standard output and standard error captured
// (standard error is read and dropped), and waits for it without a time
// limit. The error is the system's text for why it could not be started,
// read or waited for. Windows only.
std::expected<CapturedRun, std::string> run_captured(const std::filesystem::path& program,
                                                     std::wstring_view arguments,
                                                     std::uint32_t creation_flags);

}  // namespace kelo::host
