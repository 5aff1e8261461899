/*
 * Builds the text shown to people about controllers, steps and results, as strings without line
 * ends; nothing is printed or remembered here. Lines about a running reset go through led_by(),
 * which puts `who` in front when it is given. The two tables collect rows of cells, header
 * included, and leave the spacing to aligned_columns(). Serial numbers go through serial_text()
 * wherever they are shown, and an unknown USB path appears as "?".
 */
#include "cli/output/text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/output/text_columns.h"
#include "device/printable_text.h"

namespace kelo::cli {

namespace {

// An empty `who` means a single reset, where a leading port would tell nothing new.
std::string led_by(const std::string& who, std::string text) {
  return who.empty() ? text : who + ": " + text;
}

std::string bracketed(ResetStep step) { return "[" + std::string(step_title(step)) + "]"; }

std::string mode_text(bool boot_mode) { return boot_mode ? "boot mode" : "normal mode"; }

// The serial number is the controller's own text, from its USB descriptor:
// shown without the control characters it may carry.
std::string serial_text(const ConnectedController& controller) {
  return device::printable_text(controller.serial);
}

}  // namespace

std::string controller_line(const ConnectedController& controller) {
  std::string line =
      controller.port + "  serial " + serial_text(controller) + "  " + mode_text(controller.boot_mode);
  // In boot mode the type is left out here, while controller_table() shows it in either mode.
  if (!controller.boot_mode) line += "  " + std::string(device::to_string(controller.type));
  line += "  USB " + controller.usb_path.value_or("?");
  return line;
}

std::string attached_text(const ConnectedController& controller) {
  return controller.port + " (serial " + serial_text(controller) + ", " + mode_text(controller.boot_mode) +
         ", USB " + controller.usb_path.value_or("?") + ")";
}

std::string step_line(const std::string& who, ResetStep step, std::string_view what) {
  return led_by(who, bracketed(step) + " " + std::string(what));
}

std::string status_line(const std::string& who, device::InstallStatus status) {
  return led_by(who, bracketed(ResetStep::StatusReports) + " " + std::string(device::to_string(status)));
}

std::string seconds_text(std::chrono::milliseconds elapsed) {
  char text[32];
  // 14237 ms becomes 14.237 and prints as "14.2 s". Even the largest 64-bit count of milliseconds
  // has 16 digits before the point, so 32 bytes are enough.
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(elapsed.count()) / 1000.0);
  return text;
}

std::string result_text(const ResetOutcome& outcome) {
  switch (outcome.result) {
    case ResetResult::Done:
      return "done";
    case ResetResult::Failed:
      return outcome.error ? "failed: " + std::string(device::to_string(*outcome.error)) : "failed";
    case ResetResult::Interrupted:
      return "interrupted";
    case ResetResult::NoController:
      return "not found";
  }
  // Reached only by a value outside the named results. The switch has no default, so a compiler
  // can warn when a new result is not handled.
  return "?";
}

std::string outcome_line(const std::string& who, const ResetOutcome& outcome) {
  std::string line;
  switch (outcome.result) {
    case ResetResult::Done:
      line = "reset done in " + seconds_text(outcome.elapsed);
      break;
    case ResetResult::Failed:
      // With an error, the cause follows in brackets: "UploadError (cause)". Without one, the
      // cause takes the error's place after the colon.
      line = "reset failed in " + std::string(step_title(outcome.step)) + ": ";
      if (outcome.error) line += std::string(device::to_string(*outcome.error));
      if (outcome.error && !outcome.cause.empty()) line += " (" + outcome.cause + ")";
      if (!outcome.error) line += outcome.cause;
      break;
    case ResetResult::Interrupted:
      // Fixed text: it promises that handles are closed, so the code that reports Interrupted has
      // to have closed them by then.
      line =
          "interrupted in " + std::string(step_title(outcome.step)) + "; every port and USB handle is closed";
      break;
    case ResetResult::NoController:
      line = "no controller found";
      if (!outcome.cause.empty()) line += ": " + outcome.cause;
      break;
  }
  return led_by(who, line);
}

std::string progress_line(const std::string& who, ResetStep step, double fraction, int width) {
  // Both limits matter below: a fraction above 1 would make cells - filled negative, and the cast
  // to size_t would turn that into a huge length. A width below 1 is raised to one cell for the
  // same reason.
  fraction = std::clamp(fraction, 0.0, 1.0);
  const int cells = std::max(width, 1);
  // Rounded down, so the bar is full only at 1.0. With 20 cells, 0.5 fills 10 and leaves 10
  // dashes; 0.99 fills 19.
  const int filled = static_cast<int>(std::floor(fraction * cells));
  char percent[8];
  // Padded to three digits, " 50%" or "100%", so the line keeps its length when it is redrawn in
  // place.
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(std::floor(fraction * 100)));
  return led_by(who, bracketed(step) + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                         std::string(static_cast<std::size_t>(cells - filled), '-') + "] " + percent);
}

std::vector<std::string> summary_table(const std::vector<ResetSummary>& resets) {
  // The header is a row like the others, so its words count towards the column widths.
  std::vector<std::vector<std::string>> rows{{"USB PATH", "PORT", "SERIAL", "RESULT", "TIME"}};
  for (const auto& reset : resets) {
    rows.push_back({reset.controller.usb_path.value_or("?"), reset.controller.port,
                    serial_text(reset.controller), result_text(reset.outcome),
                    seconds_text(reset.outcome.elapsed)});
  }
  return aligned_columns(rows);
}

std::string totals_line(const std::vector<ResetSummary>& resets) {
  // Counts every entry whatever its result; the words after the colon tell them apart. An empty
  // list gives "0 controllers reset" and nothing more.
  std::string line =
      std::to_string(resets.size()) + (resets.size() == 1 ? " controller" : " controllers") + " reset";
  const char* separator = ": ";
  // The order of this list is the order in the line. std::pair deduces const char* for each word,
  // which gives the entries the one type the list needs.
  for (const auto& [result, word] :
       {std::pair{ResetResult::Done, "done"}, std::pair{ResetResult::Failed, "failed"},
        std::pair{ResetResult::Interrupted, "interrupted"},
        std::pair{ResetResult::NoController, "not found"}}) {
    const auto count = std::ranges::count_if(
        resets, [&](const ResetSummary& reset) { return reset.outcome.result == result; });
    if (count == 0) continue;
    line += separator + std::to_string(count) + " " + word;
    // The colon comes before the first result that occurs, even when that is not "done"; commas
    // follow from then on.
    separator = ", ";
  }
  return line;
}

std::vector<std::string> controller_table(const std::vector<ConnectedController>& controllers) {
  std::vector<std::vector<std::string>> rows{{"PORT", "SERIAL", "MODE", "TYPE", "USB PATH"}};
  for (const auto& controller : controllers) {
    // Unlike controller_line(), the mode is a single word here, since the column has a heading.
    rows.push_back({controller.port, serial_text(controller), controller.boot_mode ? "boot" : "normal",
                    std::string(device::to_string(controller.type)), controller.usb_path.value_or("?")});
  }
  return aligned_columns(rows);
}

}  // namespace kelo::cli
