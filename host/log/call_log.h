#pragma once

#include <string_view>

namespace kelo::host {

// What the dispatcher tells the run log of each command call: the call with
// its arguments, and the one answer. Fire and forget, from any thread.
class CallLog {
 public:
  virtual ~CallLog() = default;
  virtual void call(std::string_view command, std::string_view args_json) noexcept = 0;
  virtual void answer(std::string_view command, bool resolved, std::string_view json) noexcept = 0;
};

}  // namespace kelo::host
