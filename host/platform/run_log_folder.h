#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelo::host {

// Where the run logs are kept: the user's state folder on Linux, the local
// application data folder on Windows, each under the product's own folder.
// Nothing when the system gives no such place.
std::optional<std::filesystem::path> run_log_folder();

// POSIX rule: $XDG_STATE_HOME when it is an absolute path, else
// $HOME/.local/state; then "kelo-factory-reset/logs".
std::optional<std::filesystem::path> run_log_folder_from_posix(const char* xdg_state_home, const char* home);

// The user's home folder, which the run log hides (it holds the user's name).
std::optional<std::filesystem::path> user_home_folder();

// The operating system in a few words, for the log's first line ("Linux 6.1.0-18-amd64").
std::string operating_system_text();

}  // namespace kelo::host
