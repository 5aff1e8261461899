#include "cli/terminal/interrupt_watch.h"

#include <asio/signal_set.hpp>
#include <csignal>

namespace kelo::cli {

// SIGINT through the loop's own signal set: the handler runs on the loop.
struct InterruptWatch::State {
  State(asio::io_context& loop, std::function<void()> handler)
      : signals(loop, SIGINT), on_interrupt(handler) {}

  void watch() {
    signals.async_wait([this](const std::error_code& error, int) {
      if (error) return;
      on_interrupt();
      if (!cancelled) watch();  // the handler may have cancelled the watch
    });
  }

  asio::signal_set signals;
  std::function<void()> on_interrupt;
  bool cancelled = false;
};

InterruptWatch::InterruptWatch(asio::io_context& loop, std::function<void()> on_interrupt)
    : state_(std::make_unique<State>(loop, std::move(on_interrupt))) {
  state_->watch();
}

InterruptWatch::~InterruptWatch() = default;

void InterruptWatch::cancel() {
  state_->cancelled = true;
  state_->signals.cancel();
}

}  // namespace kelo::cli
