#pragma once

#include <chrono>
#include <fstream>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cli/output/reporter.h"
#include "cli/report/reset_record.h"

namespace kelo::cli {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// --report FILE: one line of JSON per controller reset, appended to FILE
// as each reset ends and flushed at once, so a crash loses no record
// written before it. Records of earlier runs stay: a station's file grows
// over a shift.
class ReportFile final : public PartialReporter {
 public:
  // The error says why FILE cannot be appended to. `lost` hears at once of
  // each record that could not be written, and why.
  static std::expected<std::unique_ptr<ReportFile>, std::string> open(
      const std::filesystem::path& path, ImageDigests images, std::function<void(const std::string&)> lost,
      WallClock now = std::chrono::system_clock::now);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  void reset_started(const std::string& who, const ConnectedController& controller) override;
  void finished(const std::string& who, const ResetOutcome& outcome) override;

  // A record could not be written.
  bool lost_any() const;

 private:
  ReportFile(std::ofstream file, std::filesystem::path path, ImageDigests images,
             std::function<void(const std::string&)> lost, WallClock now)
      : file_(std::move(file)),
        path_(std::move(path)),
        images_(std::move(images)),
        lost_(std::move(lost)),
        now_(std::move(now)) {}

  struct Running {
    ConnectedController controller;
    std::chrono::system_clock::time_point started;
  };

  mutable std::mutex mutex_;
  std::ofstream file_;
  std::filesystem::path path_;
  ImageDigests images_;
  std::function<void(const std::string&)> lost_;
  WallClock now_;
  std::map<std::string, Running> running_;  // by `who`
  bool lost_any_ = false;
};

// The digests firmware/SHA256SUMS lists for both images; nothing for an
// image when the list cannot be read or does not name it.
ImageDigests listed_image_digests(const std::filesystem::path& resource_dir);

}  // namespace kelo::cli
