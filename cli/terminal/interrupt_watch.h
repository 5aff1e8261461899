#pragma once

#include <asio/io_context.hpp>
#include <functional>
#include <memory>

namespace kelo::cli {

// Ctrl-C from the person at the terminal: `on_interrupt` runs on `loop`'s
// thread at each press, from construction until cancel(). The watch keeps
// `loop` running until then. cancel() is called on the loop's thread.
class InterruptWatch {
 public:
  InterruptWatch(asio::io_context& loop, std::function<void()> on_interrupt);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  void cancel();

  struct State;  // the platform's part

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kelo::cli
