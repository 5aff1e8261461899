/*
 * Parses one line of control text into a ControlCommand, or into a message saying what was wrong
 * with it. The line is trimmed and split into words, and the first word picks the branch: a
 * controller prefix parses the remainder by recursion, "at" goes to parse_at(), and plain commands
 * come from a table. Words are views into the caller's text, so they are valid only while that
 * text lives; what is returned holds its own values.
 */
#include "sim/kelo_sim/control_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/kelo_sim/options.h"

namespace kelo::sim::umockdev {

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Needed for text that is all white space: substr() with a start of npos would throw.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The views point into the characters of the line itself, which the controller prefix relies on to
// find where its remainder begins.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  while (!(line = trim(line)).empty()) {
    // The last word has no blank after it; min() turns the resulting npos into the length of what
    // is left.
    const auto end = std::min(line.find_first_of(" \t"), line.size());
    result.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return result;
}

// Accepts text only if all of it is a number within the inclusive bounds. "5x" fails because
// parsing stops before the end, and a value too large for T fails through the error code.
template <typename T>
std::optional<T> number(std::string_view text, T least, T most) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    return std::nullopt;
  }
  return value;
}

// The press-reset message spells this bound out as 10, so the two have to change together.
constexpr int kMostPresses = 10;
constexpr unsigned kMostOccurrences = 100000;
constexpr unsigned kLongestBackMs = 600000;

constexpr std::array<std::pair<std::string_view, Phase>, 10> kPhases{{
    {"touch", Phase::Touch},
    {"usb-open", Phase::UsbOpen},
    {"erase", Phase::Erase},
    {"set-address", Phase::SetAddress},
    {"data-block", Phase::DataBlock},
    {"end-of-image", Phase::EndOfImage},
    {"manifest", Phase::Manifest},
    {"handshake", Phase::Handshake},
    {"handshake-answered", Phase::HandshakeAnswered},
    {"status-step", Phase::StatusStep},
}};

constexpr std::array<std::pair<std::string_view, dfu::Status>, 8> kStatuses{{
    {"errTARGET", dfu::Status::ErrTarget},
    {"errWRITE", dfu::Status::ErrWrite},
    {"errERASE", dfu::Status::ErrErase},
    {"errCHECK_ERASED", dfu::Status::ErrCheckErased},
    {"errPROG", dfu::Status::ErrProg},
    {"errVERIFY", dfu::Status::ErrVerify},
    {"errADDRESS", dfu::Status::ErrAddress},
    {"errNOTDONE", dfu::Status::ErrNotDone},
}};

// Matches the exact name, case included, and returns a copy of the value paired with it. The
// result type follows the table, so one function serves phases, statuses, actions and kinds.
template <typename Table>
auto lookup(const Table& table, std::string_view name)
    -> std::optional<std::remove_cvref_t<decltype(table[0].second)>> {
  const auto found = std::ranges::find(table, name, &Table::value_type::first);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// Expects w[0] to be "at" and reads on from index 1. "at erase 2 unplug back 500" gives phase
// Erase, occurrence 2, action Unplug and a return after 500 ms.
std::expected<ControlCommand, std::string> parse_at(const std::vector<std::string_view>& w) {
  const std::string usage =
      "at PHASE [N] unplug [back MS] | dfu-error STATUS | stall-getstatus [TIMES] | silence | rename | "
      "hold-work";
  ControlCommand command;
  command.kind = ControlCommand::Kind::AtPhase;
  std::size_t i = 1;
  if (i >= w.size()) return std::unexpected("at takes a phase: " + usage);
  const auto phase = lookup(kPhases, w[i]);
  if (!phase) return std::unexpected("unknown phase \"" + std::string(w[i]) + "\"");
  command.phase = *phase;
  ++i;
  // The count is optional, so a word that is no valid count is left in place to be read as the
  // action. "at erase 0 silence" therefore fails with an unknown action "0".
  if (i < w.size()) {
    if (const auto n = number<unsigned>(w[i], 1, kMostOccurrences)) {
      command.occurrence = *n;
      ++i;
    }
  }
  if (i >= w.size()) return std::unexpected("at takes an action: " + usage);
  const auto action = w[i++];
  // Counts the words after the action; each branch checks it before touching w[i], which may be
  // past the end.
  const auto rest = w.size() - i;
  if (action == "unplug") {
    command.action = ControlCommand::Action::Unplug;
    if (rest == 0) return command;
    const auto ms =
        rest == 2 && w[i] == "back" ? number<unsigned>(w[i + 1], 0, kLongestBackMs) : std::nullopt;
    if (!ms) return std::unexpected("unplug takes nothing or \"back MS\": " + usage);
    command.back_after = std::chrono::milliseconds{*ms};
    return command;
  }
  if (action == "dfu-error") {
    command.action = ControlCommand::Action::DfuError;
    const auto status = rest == 1 ? lookup(kStatuses, w[i]) : std::nullopt;
    if (!status) return std::unexpected("dfu-error takes a status such as errWRITE or errVERIFY");
    command.status = *status;
    return command;
  }
  if (action == "stall-getstatus") {
    command.action = ControlCommand::Action::StallGetStatus;
    if (rest == 0) return command;
    // Zero is allowed here, unlike for the occurrence above, because it stands for no limit.
    const auto times = rest == 1 ? number<unsigned>(w[i], 0, kMostOccurrences) : std::nullopt;
    if (!times) return std::unexpected("stall-getstatus takes a number of times (0: for ever)");
    command.times = *times;
    return command;
  }
  constexpr std::array<std::pair<std::string_view, ControlCommand::Action>, 3> kBare{{
      {"silence", ControlCommand::Action::Silence},
      {"rename", ControlCommand::Action::Rename},
      {"hold-work", ControlCommand::Action::HoldWork},
  }};
  if (const auto bare = lookup(kBare, action)) {
    command.action = *bare;
    if (rest != 0) return std::unexpected(std::string(action) + " takes no argument");
    return command;
  }
  return std::unexpected("unknown action \"" + std::string(action) + "\": " + usage);
}

}  // namespace

std::expected<ControlCommand, std::string> parse_control_command(std::string_view line) {
  line = trim(line);
  // Also ensures that words() finds at least one word, without which w.front() below would be
  // invalid.
  if (line.empty() || line.front() == '#') return std::unexpected(std::string());
  const auto w = words(line);
  const std::string_view word = w.front();

  if (word == "controller") {
    const auto most = static_cast<std::size_t>(kMaxControllers);
    const auto index = w.size() > 1 ? number<std::size_t>(w[1], 1, most) : std::nullopt;
    if (!index) {
      return std::unexpected("controller takes a number from 1 to " + std::to_string(most) +
                             ", then a command");
    }
    // Since w[1] is a view into line, the pointer difference is the offset just past the number:
    // 12 for "controller 2 plug", leaving " plug".
    const auto rest = line.substr(static_cast<std::size_t>(w[1].data() + w[1].size() - line.data()));
    if (trim(rest).empty()) return std::unexpected("controller N takes a command after it");
    // Refusing a second prefix keeps the recursion to one level and the controller number
    // unambiguous.
    if (words(rest).front() == "controller") return std::unexpected("controller N comes once, first");
    auto command = parse_control_command(rest);
    // Controllers are numbered from 1 in the text and from 0 in the command, so "controller 2"
    // stores 1.
    if (command) command->controller = *index - 1;
    return command;
  }

  if (word == "press-reset") {
    ControlCommand command;
    command.kind = ControlCommand::Kind::PressReset;
    // Without a number the command keeps its default count of presses.
    if (w.size() > 2) return std::unexpected("press-reset takes one number");
    if (w.size() == 2) {
      const auto presses = number<int>(w[1], 1, kMostPresses);
      if (!presses) {
        return std::unexpected("press-reset takes a number of presses from 1 to 10, not \"" +
                               std::string(w[1]) + "\"");
      }
      command.presses = *presses;
    }
    return command;
  }
  using Kind = ControlCommand::Kind;
  constexpr std::array<std::pair<std::string_view, Kind>, 8> kPlain{{
      {"unplug", Kind::Unplug},
      {"plug", Kind::Plug},
      {"hold-port", Kind::HoldPort},
      {"release-port", Kind::ReleasePort},
      {"refuse-settings", Kind::RefuseSettings},
      {"accept-settings", Kind::AcceptSettings},
      {"rename", Kind::Rename},
      {"release-work", Kind::ReleaseWork},
  }};
  if (const auto kind = lookup(kPlain, word)) {
    // This "unplug" acts at once and takes no "back MS"; that form exists only after "at".
    if (w.size() != 1) return std::unexpected(std::string(word) + " takes no argument");
    ControlCommand command;
    command.kind = *kind;
    command.presses = 0;
    return command;
  }
  if (word == "at") return parse_at(w);
  return std::unexpected("unknown command \"" + std::string(word) +
                         "\" (known: press-reset N, unplug, plug, hold-port, release-port, refuse-settings, "
                         "accept-settings, rename, release-work, at PHASE [N] ACTION, controller N COMMAND)");
}

}  // namespace kelo::sim::umockdev
