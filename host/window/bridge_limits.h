#pragma once

#include <cstddef>

// What may cross from the page to the host, shared by the host and the
// page's side of the bridge in WebKit's web process, which checks it
// before anything is sent.
namespace kelo::host {

// The largest message the page may post. The seven commands' calls take a
// few hundred bytes; the limit keeps the main thread's work on one message small.
inline constexpr std::size_t kMaxBridgeMessageBytes = 64 * 1024;

// The longest console line of the page passed on; the rest is cut off.
inline constexpr std::size_t kMaxConsoleLineBytes = 64 * 1024;

}  // namespace kelo::host
