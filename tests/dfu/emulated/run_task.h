#pragma once

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <utility>

namespace kelo::test {

// Runs one device task to its end on a private io_context and returns its
// result (the virtual clock makes its pauses instant).
template <typename T>
T run_task(asio::awaitable<T> task) {
  asio::io_context context;
  auto result = asio::co_spawn(context, std::move(task), asio::use_future);
  context.run();
  return result.get();
}

}  // namespace kelo::test
