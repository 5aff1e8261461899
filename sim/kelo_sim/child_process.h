#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace kelo::sim::umockdev {

// The program under test, started with its own environment. The testbed's
// event loop polls its pidfd to learn that it ended.
class ChildProcess {
 public:
  // Searches PATH for program[0]; environment entries are "NAME=value".
  static std::expected<ChildProcess, std::string> spawn(const std::vector<std::string>& program,
                                                        const std::vector<std::string>& environment);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills and reaps a child that is still running.
  ~ChildProcess();

  int pidfd() const { return pidfd_; }
  pid_t pid() const { return pid_; }
  void signal(int number) const;
  // Reaps the ended child; its exit code, or 128 + the signal that ended it.
  std::expected<int, std::string> wait();

 private:
  ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
};

// The environment for the program under test: ours, with the umockdev
// preload put first in LD_PRELOAD, plus the given extra entries.
std::vector<std::string> preloaded_environment(char** own_environment, const std::vector<std::string>& extra);

// Whether this process runs under the umockdev preload, and putting it first
// in LD_PRELOAD for what this process executes next.
bool preload_active();
void enable_preload();

}  // namespace kelo::sim::umockdev
