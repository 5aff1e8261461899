/*
 * Starts a program without a shell and blocks until it ends, turning the wait status into a
 * ProcessEnd. A program that ran and failed still gives a value, with its exit code or signal; the
 * error is kept for failures to start or to wait.
 */
#include "host/drivers/linux/posix_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kelo::host {

std::expected<ProcessEnd, std::string> run_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(std::string("no program given"));
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  // The spawn call finds the end of the list by this null; the pointers before it borrow argv's
  // strings.
  arguments.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (int error = posix_spawn_file_actions_init(&actions); error != 0) {
    return std::unexpected(std::string(std::strerror(error)));
  }
  // The device link's ports and USB handles are none of the child's business.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int spawn_error = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) return std::unexpected(std::string(std::strerror(spawn_error)));

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handled by this process can interrupt the wait before the child has ended, so wait
    // again.
    if (errno != EINTR) return std::unexpected(std::string(std::strerror(errno)));
  }
  if (WIFSIGNALED(status)) {
    return ProcessEnd{ProcessEnd::Kind::Signalled, static_cast<std::uint32_t>(WTERMSIG(status))};
  }
  return ProcessEnd{ProcessEnd::Kind::Exited, static_cast<std::uint32_t>(WEXITSTATUS(status))};
}

}  // namespace kelo::host
