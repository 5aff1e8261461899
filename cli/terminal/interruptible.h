#pragma once

#include <functional>

namespace kelo::cli {

// Runs `work` on a thread of its own while this thread waits for Ctrl-C;
// each press calls `on_interrupt` (on this thread), which tells the work to
// wind down. Returns once the work has.
void run_interruptible(const std::function<void()>& work, const std::function<void()>& on_interrupt);

}  // namespace kelo::cli
