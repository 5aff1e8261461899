#include "host/runtime.h"

namespace kelo::host {

namespace {
constexpr std::size_t kWorkerThreads = 4;
}

Runtime::Runtime() : pool_(kWorkerThreads) {}

// Commands still running are abandoned with the process, as closing the
// window promises; the pool is stopped rather than drained.
Runtime::~Runtime() {
  pool_.stop();
  pool_.join();
}

}  // namespace kelo::host
