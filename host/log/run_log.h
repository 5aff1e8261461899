#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "device/run_journal.h"
#include "host/log/call_log.h"

namespace kelo::host {

// How many run logs are kept in the folder, this run's included.
inline constexpr std::size_t kKeptRunLogs = 10;
// The most one run's log may hold. A whole reset writes a few hundred
// lines; a page calling commands in a loop must not fill the disk.
inline constexpr std::size_t kMaxRunLogBytes = 1024 * 1024;

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// One plain-text file per run, one line per fact, each line stamped with
// the time (UTC): "2026-12-14T11:40:01.123Z failure: device answered ...".
// Safe to use from any thread. When the folder cannot be written the log
// keeps nothing and the program works on. Once the next line would take
// the file past kMaxRunLogBytes, a last line says so and the rest of the
// run is not logged.
class RunLog final : public device::RunJournal, public CallLog {
 public:
  // Creates the folder if needed and a new file named after the start time
  // ("run-20261214T114001.123Z.log"), then deletes all but the newest ten.
  static std::unique_ptr<RunLog> open(const std::optional<std::filesystem::path>& folder,
                                      WallClock now = std::chrono::system_clock::now);
  ~RunLog() override;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // The file of this run, if there is one.
  const std::optional<std::filesystem::path>& path() const { return path_; }

  void line(std::string_view kind, std::string_view text) noexcept;

  // Every later line shows `folder` (the user's home, whose name is the
  // user's) as "~": paths in causes would otherwise carry it into the log.
  void hide_folder(std::string folder);

  void note(std::string_view text) noexcept override { line("note", text); }
  void failure(std::string_view cause) noexcept override { line("failure", cause); }
  // find_device is polled four times a second while the wizard waits: a
  // call of it is logged only when its answer differs from the one before.
  void call(std::string_view command, std::string_view args_json) noexcept override;
  void answer(std::string_view command, bool resolved, std::string_view json) noexcept override;

 private:
  RunLog(std::FILE* file, std::optional<std::filesystem::path> path, WallClock now)
      : file_(file), path_(std::move(path)), now_(std::move(now)) {}

  std::mutex mutex_;
  std::FILE* file_;
  std::optional<std::filesystem::path> path_;
  WallClock now_;
  std::string hidden_folder_;
  std::size_t written_ = 0;  // bytes in the file
  bool cut_ = false;         // the file is full: nothing more is written
  std::map<std::string, std::string, std::less<>> last_poll_answer_;
};

// "2026-12-14T11:40:01.123Z"
std::string utc_timestamp(std::chrono::system_clock::time_point time);

}  // namespace kelo::host
