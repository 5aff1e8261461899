#include "sim/kelo_sim/control_command.h"

#include <charconv>
#include <string>

namespace kelo::sim::umockdev {

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

constexpr int kMostPresses = 10;

}  // namespace

std::expected<ControlCommand, std::string> parse_control_command(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() == '#') return std::unexpected(std::string());
  const auto space = line.find_first_of(" \t");
  const std::string_view word = line.substr(0, space);
  const std::string_view rest =
      space == std::string_view::npos ? std::string_view() : trim(line.substr(space));

  if (word == "press-reset") {
    ControlCommand command{ControlCommand::Kind::PressReset, 1};
    if (!rest.empty()) {
      const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), command.presses);
      if (error != std::errc() || end != rest.data() + rest.size() || command.presses < 1 ||
          command.presses > kMostPresses) {
        return std::unexpected("press-reset takes a number of presses from 1 to 10, not \"" +
                               std::string(rest) + "\"");
      }
    }
    return command;
  }
  if (word == "unplug" || word == "plug") {
    if (!rest.empty()) return std::unexpected(std::string(word) + " takes no argument");
    return ControlCommand{word == "plug" ? ControlCommand::Kind::Plug : ControlCommand::Kind::Unplug, 0};
  }
  return std::unexpected("unknown command \"" + std::string(word) +
                         "\" (known: press-reset N, unplug, plug)");
}

}  // namespace kelo::sim::umockdev
