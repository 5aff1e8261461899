/*
 * Appends one JSON record to the report file for each reset that ends. reset_started() keeps the
 * controller and the start time under `who`; finished() takes that entry out, adds the end time,
 * outcome and image digests, and writes the line. Both work under mutex_, so records from parallel
 * resets don't mix.
 */
#include "cli/report/report_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "device/images/image_check.h"
#include "device/images/sha256_sums.h"

namespace kelo::cli {

std::expected<std::unique_ptr<ReportFile>, std::string> ReportFile::open(
    const std::filesystem::path& path, ImageDigests images, std::function<void(const std::string&)> lost,
    WallClock now) {
  // A stream opened from the path itself takes any name on Windows too.
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file) {
    return std::unexpected("the report file " + path.string() + " cannot be opened: " + std::strerror(errno));
  }
  // The constructor is private, which std::make_unique could not call.
  return std::unique_ptr<ReportFile>(
      new ReportFile(std::move(file), path, std::move(images), std::move(lost), std::move(now)));
}

void ReportFile::reset_started(const std::string& who, const ConnectedController& controller) {
  std::lock_guard lock(mutex_);
  running_[who] = {controller, now_()};
}

void ReportFile::finished(const std::string& who, const ResetOutcome& outcome) {
  std::lock_guard lock(mutex_);
  const auto running = running_.find(who);
  if (running == running_.end()) return;  // no controller was reset: nothing to record
  // Copies what it needs from the entry before erase() makes `running` invalid.
  const ResetRecord record{running->second.controller, running->second.started, now_(), outcome, images_};
  running_.erase(running);
  const std::string line = record_line(record) + "\n";
  file_ << line;
  // Pushes the line out of the stream's buffer, so a failed write shows in the check below.
  file_.flush();
  if (!file_) {
    lost_any_ = true;
    // A stream in a failed state refuses further output; clearing it gives the next record its
    // chance.
    file_.clear();
    // Called with mutex_ held: the callback must not call back into this object.
    if (lost_)
      lost_("the record of " + record.controller.port + " could not be written to " + path_.string());
  }
}

bool ReportFile::lost_any() const {
  std::lock_guard lock(mutex_);
  return lost_any_;
}

ImageDigests listed_image_digests(const std::filesystem::path& resource_dir) {
  const auto digest_of = [&](std::string_view image) -> std::optional<std::string> {
    const auto listed = device::listed_digest(resource_dir, image);
    if (!listed) return std::nullopt;
    return device::hex_text(*listed);
  };
  return {digest_of("firmware/setup.bin"), digest_of("firmware/program.bin")};
}

}  // namespace kelo::cli
