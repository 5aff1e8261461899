/*
 * Writes time-stamped lines to a file that the Journal owns and closes.
 */
#include "sim/gadget/gadget_journal.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace kelo::sim::gadget {

std::expected<Journal, std::string> Journal::open(const std::filesystem::path& path) {
  // Mode "w" empties a journal left from an earlier run.
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return std::unexpected("cannot write " + path.string() + ": " + std::strerror(errno));
  return Journal(file);
}

// The start time goes along, so the stamps continue from the same zero after a move.
Journal::Journal(Journal&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), started_(other.started_) {}

Journal::~Journal() {
  if (file_) std::fclose(file_);
}

void Journal::line(const std::string& text) {
  // The steady clock keeps stamps from jumping when the system time is set.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
  std::fprintf(file_, "%7lld %s\n", static_cast<long long>(elapsed.count()), text.c_str());
  std::fflush(file_);
}

}  // namespace kelo::sim::gadget
