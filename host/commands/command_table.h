#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "host/commands/command_environment.h"
#include "host/commands/json_args.h"

namespace kelo::host {

// A command's answer: JSON text to resolve with, or JSON text to reject with.
using CommandAnswer = std::expected<std::string, std::string>;

using InlineBody = CommandAnswer (*)(const JsonArgs& args, CommandEnvironment& env);
using TaskBody = asio::awaitable<CommandAnswer> (*)(JsonArgs args, CommandEnvironment& env);

// Inline commands run on the thread that delivers the call (the window's
// event loop); task commands run as detached tasks on the runtime.
struct Command {
  std::string_view name;
  InlineBody inline_body = nullptr;
  TaskBody task_body = nullptr;
};

// The application's seven commands; names match byte for byte.
std::span<const Command> command_table();

}  // namespace kelo::host
