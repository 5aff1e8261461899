#include "cli/terminal/interrupt_watch.h"

#include <windows.h>

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <mutex>
#include <optional>

namespace kelo::cli {

// The console calls its control handlers on a thread of its own; the
// handler only posts to the loop, under a lock that cancel() takes too, so
// that no press reaches a watch that has ended.
struct InterruptWatch::State {
  State(asio::io_context& loop, std::function<void()> handler)
      : loop(loop), on_interrupt(std::move(handler)), keep_running(asio::make_work_guard(loop)) {}

  asio::io_context& loop;
  std::function<void()> on_interrupt;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
};

namespace {

std::mutex watch_mutex;
InterruptWatch::State* active_watch = nullptr;  // one reset run at a time

BOOL WINAPI on_console_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // closing: the default ends us
  std::lock_guard lock(watch_mutex);
  if (active_watch == nullptr) return FALSE;
  asio::post(active_watch->loop, active_watch->on_interrupt);
  return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(asio::io_context& loop, std::function<void()> on_interrupt)
    : state_(std::make_unique<State>(loop, std::move(on_interrupt))) {
  std::lock_guard lock(watch_mutex);
  active_watch = state_.get();
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

InterruptWatch::~InterruptWatch() { cancel(); }

void InterruptWatch::cancel() {
  std::lock_guard lock(watch_mutex);
  if (active_watch != state_.get()) return;
  SetConsoleCtrlHandler(on_console_control, FALSE);
  active_watch = nullptr;
  state_->keep_running.reset();
}

}  // namespace kelo::cli
