#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/commands/command_environment.h"
#include "host/commands/json_args.h"
#include "host/commands/reply.h"
#include "host/log/call_log.h"

namespace kelo::host {

class Dispatcher {
 public:
  // `log`, when given, hears of every call of a command and of its answer.
  explicit Dispatcher(CommandEnvironment& env, CallLog* log = nullptr) : env_(env), log_(log) {}

  // Takes over the reply and answers it exactly once when `name` is a
  // command; returns false, leaving the reply untouched, when it is not.
  bool dispatch(std::string_view name, JsonArgs args, std::shared_ptr<Reply> reply);

 private:
  CommandEnvironment& env_;
  CallLog* log_;
};

// The rejection for a name that is not a command: "Command <name> not found".
std::string unknown_command_error(std::string_view name);

}  // namespace kelo::host
