#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kelo::cli {

// What the command line asks for.
struct CliOptions {
  bool all = false;       // --all: every connected controller at once
  bool watch = false;     // --watch: every controller plugged in, until Ctrl-C
  bool list = false;      // --list: only list the controllers
  bool diagnose = false;  // --diagnose: only tell what the tool sees
  bool yes = false;       // --yes: no confirmation question
  bool json = false;      // --json: one JSON object per line
  bool help = false;
  std::optional<std::string> port;                    // --port NAME
  std::optional<std::filesystem::path> resource_dir;  // --resources DIR (holds firmware/)
  std::optional<std::filesystem::path> report;        // --report FILE: one JSON record per reset
};

// `arguments` excludes the program name. The error says what is wrong.
std::expected<CliOptions, std::string> parse_arguments(std::span<const std::string> arguments);

const char* usage_text();

}  // namespace kelo::cli
