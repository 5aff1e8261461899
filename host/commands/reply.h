#pragma once

#include <string>

namespace kelo::host {

// The one answer of one command call. Exactly one of the two is called,
// once, with a JSON text; implementations may be called from any thread.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(std::string json) = 0;
};

}  // namespace kelo::host
