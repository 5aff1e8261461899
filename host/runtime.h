#pragma once

#include <asio/thread_pool.hpp>

namespace kelo::host {

// The asynchronous runtime of the device commands: a small pool of worker
// threads. Device commands block a worker during serial reads and USB
// transfers, so there are enough of them for a poll to run beside an
// installation.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

 private:
  asio::thread_pool pool_;
};

}  // namespace kelo::host
