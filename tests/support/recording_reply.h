#pragma once

#include <optional>
#include <string>

#include "host/commands/reply.h"

namespace kelo::test {

// Records the one answer of a command call (and notices a second one).
class RecordingReply final : public host::Reply {
 public:
  std::optional<std::string> resolved;
  std::optional<std::string> rejected;
  int answers = 0;

  void resolve(std::string json) override {
    ++answers;
    resolved = std::move(json);
  }
  void reject(std::string json) override {
    ++answers;
    rejected = std::move(json);
  }
};

}  // namespace kelo::test
