/*
 * Formats the times of a whole reset as text, from a configuration and the sizes of two image
 * files. Only the sizes are used, never the contents, and the setup image is measured first, so
 * its error is the one returned when neither can be read.
 */
#include "sim/kelo_sim/reset_floor.h"

#include <system_error>

#include "sim/kelo_sim/text_format.h"
#include "sim/model/reset_timing.h"

namespace kelo::sim::umockdev {

namespace {

std::expected<std::uint64_t, std::string> floor_image_bytes(const std::filesystem::path& image) {
  std::error_code error;
  // The error_code form reports a missing file as a value instead of throwing.
  const auto size = std::filesystem::file_size(image, error);
  if (error) return std::unexpected(image.string() + ": " + error.message());
  return size;
}

std::string floor_line(const char* name, std::chrono::milliseconds duration) {
  // The cast matches %lld whatever integer type the library uses for milliseconds.
  return text_format("%s %lld\n", name, static_cast<long long>(duration.count()));
}

}  // namespace

std::expected<std::string, std::string> reset_floor_lines(const ControllerConfig& config,
                                                          const std::filesystem::path& setup_image,
                                                          const std::filesystem::path& program_image) {
  const auto setup = floor_image_bytes(setup_image);
  if (!setup) return std::unexpected(setup.error());
  const auto program = floor_image_bytes(program_image);
  if (!program) return std::unexpected(program.error());
  // The configuration is used as given: main has already applied the time scale, and scaling again
  // here would count it twice.
  const ResetTiming timing = reset_timing(config, *setup, *program);
  return floor_line("touch_to_boot_loader_ms", timing.touch_to_boot_loader) +
         floor_line("setup_download_ms", timing.setup_download) +
         floor_line("program_download_ms", timing.program_download) +
         floor_line("image_to_start_ms", timing.image_to_start) +
         floor_line("status_reports_ms", timing.status_reports);
}

}  // namespace kelo::sim::umockdev
