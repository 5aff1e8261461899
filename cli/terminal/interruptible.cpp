#include "cli/terminal/interruptible.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <thread>

#include "cli/terminal/interrupt_watch.h"

namespace kelo::cli {

void run_interruptible(const std::function<void()>& work, const std::function<void()>& on_interrupt) {
  asio::io_context main_loop;
  InterruptWatch interrupts(main_loop, on_interrupt);
  std::thread worker([&] {
    work();
    asio::post(main_loop, [&] { interrupts.cancel(); });
  });
  main_loop.run();
  worker.join();
}

}  // namespace kelo::cli
