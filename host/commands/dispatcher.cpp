#include "host/commands/dispatcher.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <nlohmann/json.hpp>

#include "host/commands/command_table.h"

namespace kelo::host {

namespace {

// The pointer leads into the static table, so it stays valid for a task that outlives the dispatch
// call.
const Command* find_command(std::string_view name) {
  for (const auto& command : command_table()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Tells the call log of the answer on its way to the page.
class LoggedReply final : public Reply {
 public:
  LoggedReply(std::string_view command, std::shared_ptr<Reply> next, CallLog& log)
      : command_(command), next_(std::move(next)), log_(log) {}
  void resolve(std::string json) override {
    // Logged first, because the next line moves the text away.
    log_.answer(command_, true, json);
    next_->resolve(std::move(json));
  }
  void reject(std::string json) override {
    log_.answer(command_, false, json);
    next_->reject(std::move(json));
  }

 private:
  std::string_view command_;  // a name from the command table
  std::shared_ptr<Reply> next_;
  CallLog& log_;
};

void deliver(Reply& reply, CommandAnswer answer) {
  if (answer) reply.resolve(std::move(*answer));
  else reply.reject(std::move(answer.error()));
}

// A body that throws still answers, so that the page never waits for ever:
// with a fixed text. What went wrong goes to the diagnostics only.
constexpr std::string_view kInternalError = R"("internal error")";

// Runs inside catch blocks: an exception from the stream would escape the handler and keep the
// fixed error from being delivered, so it is swallowed.
void report_failure(CommandEnvironment& env, std::string_view command, std::string_view what) noexcept {
  try {
    env.diagnostics << "command " << command << " failed: " << what << '\n' << std::flush;
  } catch (...) {
    // Nowhere left to tell.
  }
}

CommandAnswer run_inline(const Command& command, const JsonArgs& args, CommandEnvironment& env) {
  try {
    return command.inline_body(args, env);
  } catch (const std::exception& error) {
    report_failure(env, command.name, error.what());
  } catch (...) {
    report_failure(env, command.name, "unknown exception");
  }
  return std::unexpected(std::string(kInternalError));
}

// The coroutine's frame owns the arguments and a share of the reply, since dispatch returns
// without waiting for it; command and env are references and must live on elsewhere.
asio::awaitable<void> run_task(const Command& command, JsonArgs args, CommandEnvironment& env,
                               std::shared_ptr<Reply> reply) {
  // Starts out as the error, so after an exception the handlers only have to report and the answer
  // is already right.
  CommandAnswer answer = std::unexpected(std::string(kInternalError));
  try {
    answer = co_await command.task_body(std::move(args), env);
  } catch (const std::exception& error) {
    report_failure(env, command.name, error.what());
  } catch (...) {
    report_failure(env, command.name, "unknown exception");
  }
  // Stands outside the try, so an exception thrown by the reply is not taken for a failed command
  // and answered twice.
  deliver(*reply, std::move(answer));
}

}  // namespace

std::string unknown_command_error(std::string_view name) {
  // Replaces what is not UTF-8 rather than throw.
  return nlohmann::json("Command " + std::string(name) + " not found")
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Dispatcher::dispatch(std::string_view name, JsonArgs args, std::shared_ptr<Reply> reply) {
  const Command* command = find_command(name);
  if (command == nullptr) return false;
  if (log_ != nullptr) {
    log_->call(command->name, args.value.dump());
    // Uses the table's name, not the caller's `name`: the wrapper keeps only a view of it and may
    // outlive the caller's text.
    reply = std::make_shared<LoggedReply>(command->name, std::move(reply), *log_);
  }
  if (command->inline_body != nullptr) {
    deliver(*reply, run_inline(*command, args, env_));
  } else {
    asio::co_spawn(env_.executor, run_task(*command, std::move(args), env_, std::move(reply)),
                   asio::detached);
  }
  return true;
}

}  // namespace kelo::host
