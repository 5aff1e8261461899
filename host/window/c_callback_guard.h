#pragma once

#include <exception>
#include <ostream>
#include <string_view>
#include <type_traits>

namespace kelo::host {

// Runs the body of a callback that C code (GLib, WebKit) calls. No exception
// may unwind through C frames: one that escapes the body is written to
// `diagnostics` with `where`, and the callback returns `fallback`.
template <class Body, class Result = std::invoke_result_t<Body&>>
requires(!std::is_void_v<Result>) Result guard_c_callback(std::ostream& diagnostics, std::string_view where,
                                                          Body&& body, Result fallback = Result())
noexcept {
  const auto report = [&](std::string_view what) noexcept {
    try {
      diagnostics << "kelo-factory-reset: " << where << " failed: " << what << std::endl;
    } catch (...) {
      // Nowhere left to tell.
    }
  };
  try {
    return body();
  } catch (const std::exception& error) {
    report(error.what());
  } catch (...) {
    report("unknown exception");
  }
  return fallback;
}

// The same for callbacks that return nothing.
template <class Body>
requires std::is_void_v<std::invoke_result_t<Body&>>
void guard_c_callback(std::ostream& diagnostics, std::string_view where, Body&& body) noexcept {
  guard_c_callback(
      diagnostics, where,
      [&body] {
        body();
        return true;
      },
      false);
}

}  // namespace kelo::host
