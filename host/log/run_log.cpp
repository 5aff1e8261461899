#include "host/log/run_log.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <system_error>
#include <vector>

#include "device/printable_text.h"

namespace kelo::host {

namespace {

constexpr std::string_view kFilePrefix = "run-";
constexpr std::string_view kFileSuffix = ".log";
constexpr std::string_view kPolledCommand = "find_device";
constexpr int kNameClashTries = 10;
// Room kept for the line that says the log was cut.
constexpr std::size_t kCutLineRoom = 256;

// "20261214T114001.123Z": sorts like the time it names.
std::string file_stamp(std::chrono::system_clock::time_point time) {
  std::string stamp = utc_timestamp(time);
  std::erase(stamp, '-');
  std::erase(stamp, ':');
  return stamp;
}

bool is_run_log(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return name.starts_with(kFilePrefix) && name.ends_with(kFileSuffix);
}

// The newest files sort last; everything before the kept ones goes.
void remove_old_logs(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> logs;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && is_run_log(entry.path())) logs.push_back(entry.path());
  }
  if (logs.size() <= kKeptRunLogs) return;
  std::sort(logs.begin(), logs.end());
  for (std::size_t i = 0; i + kKeptRunLogs < logs.size(); ++i) std::filesystem::remove(logs[i], error);
}

// Creates the file only if it does not exist yet ("x"): never another run's file.
std::FILE* create_new_file(const std::filesystem::path& path) {
#ifdef _WIN32
  // msvcrt knows no "x"; two starts in the same millisecond are the only race.
  std::error_code error;
  if (std::filesystem::exists(path, error) || error) return nullptr;
  return _wfopen(path.c_str(), L"w");  // wide: the user's folder may hold any character
#else
  return std::fopen(path.c_str(), "wx");
#endif
}

// One line per fact: a cause that spans lines is folded into one. Any
// other control character (a device's serial number may carry escape
// sequences) is replaced, so that reading the log in a terminal is safe.
std::string one_line(std::string_view text) {
  std::string folded(text);
  std::replace_if(
      folded.begin(), folded.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return device::printable_text(folded);
}

}  // namespace

std::string utc_timestamp(std::chrono::system_clock::time_point time) {
  const auto since_epoch = time.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds).count();
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &whole);
#else
  gmtime_r(&whole, &utc);
#endif
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text.data();
}

std::unique_ptr<RunLog> RunLog::open(const std::optional<std::filesystem::path>& folder, WallClock now) {
  std::FILE* file = nullptr;
  std::optional<std::filesystem::path> path;
  std::error_code error;
  if (folder && (std::filesystem::create_directories(*folder, error), !error)) {
    const std::string stamp = file_stamp(now());
    for (int attempt = 1; attempt <= kNameClashTries && file == nullptr; ++attempt) {
      std::string name = std::string(kFilePrefix) + stamp;
      if (attempt > 1) name += "-" + std::to_string(attempt);
      const auto candidate = *folder / (name + std::string(kFileSuffix));
      file = create_new_file(candidate);
      if (file != nullptr) path = candidate;
    }
    if (file != nullptr) remove_old_logs(*folder);
  }
  return std::unique_ptr<RunLog>(new RunLog(file, std::move(path), std::move(now)));
}

RunLog::~RunLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void RunLog::line(std::string_view kind, std::string_view text) noexcept {
  try {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) return;
    std::string shown = one_line(text);
    if (!hidden_folder_.empty()) {
      for (auto at = shown.find(hidden_folder_); at != std::string::npos;
           at = shown.find(hidden_folder_, at + 1)) {
        const std::size_t end = at + hidden_folder_.size();
        // Only the folder itself: "/home/al" is not hidden inside "/home/alan".
        if (end == shown.size() || shown[end] == '/' || shown[end] == '\\' || shown[end] == ' ')
          shown.replace(at, hidden_folder_.size(), "~");
      }
    }
    if (cut_) return;
    const std::string stamp = utc_timestamp(now_());
    std::string entry = stamp + " " + std::string(kind) + ": " + shown + "\n";
    if (written_ + entry.size() + kCutLineRoom > kMaxRunLogBytes) {
      entry = stamp + " log: cut here, the log of this run reached " + std::to_string(kMaxRunLogBytes) +
              " bytes; nothing more of it is logged\n";
      cut_ = true;
    }
    // Flushed at once: the process ends without unwinding when the window closes.
    if (std::fputs(entry.c_str(), file_) < 0 || std::fflush(file_) != 0) {
      std::fclose(file_);  // a full or vanished disk: the run goes on without its log
      file_ = nullptr;
      return;
    }
    // What the file holds (on Windows a line ends in two bytes).
    const long size = std::ftell(file_);
    written_ = size >= 0 ? static_cast<std::size_t>(size) : written_ + entry.size();
  } catch (...) {
    // Fire and forget.
  }
}

void RunLog::hide_folder(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  std::lock_guard lock(mutex_);
  hidden_folder_ = folder.size() > 1 ? std::move(folder) : std::string();
}

void RunLog::call(std::string_view command, std::string_view args_json) noexcept {
  if (command == kPolledCommand) return;  // logged with its answer, when that changes
  try {
    line("command", std::string(command) + " " + std::string(args_json));
  } catch (...) {
  }
}

void RunLog::answer(std::string_view command, bool resolved, std::string_view json) noexcept {
  try {
    const std::string outcome = std::string(resolved ? "resolved " : "rejected ") + std::string(json);
    if (command == kPolledCommand) {
      {
        std::lock_guard lock(mutex_);
        auto& last = last_poll_answer_[std::string(command)];
        if (last == outcome) return;
        last = outcome;
      }
      line("answer", std::string(command) + " " + outcome + " (repeated calls with this answer not logged)");
      return;
    }
    line("answer", std::string(command) + " " + outcome);
  } catch (...) {
  }
}

}  // namespace kelo::host
