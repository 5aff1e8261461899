/*
 * Starts the program under test, signals it, reaps it, and prepares the environment that puts the
 * umockdev preload in front. spawn() yields an object that owns both the pid and the pidfd; wait()
 * or the destructor reaps the child, and reaped_ keeps signal() and the destructor from acting on
 * it after that, when the pid may belong to another process. preloaded_environment() builds a list
 * for a child, while preload_active() and enable_preload() read and change this process's own
 * LD_PRELOAD.
 */
#include "sim/kelo_sim/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kelo::sim::umockdev {

namespace {
constexpr const char* kPreloadLibrary = "libumockdev-preload.so.0";

// Through syscall(): the C library's own wrappers are not declared for C++ here.
int open_pidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
void send_signal(int pidfd, int number) { syscall(SYS_pidfd_send_signal, pidfd, number, nullptr, 0); }

// Builds the null-terminated array that posix_spawnp() expects: two texts give three entries. The
// pointers lead into the given strings, which must live and stay unchanged while the result is in
// use.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (const auto& text : texts) result.push_back(const_cast<char*>(text.c_str()));
  result.push_back(nullptr);
  return result;
}
}  // namespace

std::expected<ChildProcess, std::string> ChildProcess::spawn(const std::vector<std::string>& program,
                                                             const std::vector<std::string>& environment) {
  if (program.empty()) return std::unexpected(std::string("no program given"));
  auto argv = pointers(program);
  auto envp = pointers(environment);

  // The child starts with default signal handling and nothing blocked,
  // whatever kelo-sim itself does with its signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int number : {SIGINT, SIGTERM, SIGCHLD, SIGPIPE, SIGHUP}) sigaddset(&defaults, number);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The mask and the set of default signals take effect only with these flags.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int failure = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) return std::unexpected("cannot run " + program[0] + ": " + std::strerror(failure));

  const int pidfd = open_pidfd(pid);
  if (pidfd < 0) {
    // The reason is saved first, since kill() and waitpid() can overwrite errno. The child is
    // already running and no ChildProcess owns it yet, so it has to be ended and reaped here.
    const std::string reason = std::strerror(errno);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::unexpected("pidfd_open: " + reason);
  }
  return ChildProcess(pid, pidfd);
}

// Leaves the source with no pid, no pidfd and reaped_ true, so its destructor neither kills the
// child nor closes the descriptor.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      reaped_(std::exchange(other.reaped_, true)) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
}

void ChildProcess::signal(int number) const {
  if (pidfd_ >= 0 && !reaped_) send_signal(pidfd_, number);
}

std::expected<int, std::string> ChildProcess::wait() {
  int status = 0;
  pid_t result = -1;
  do {
    result = waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) return std::unexpected(std::string("waitpid: ") + std::strerror(errno));
  reaped_ = true;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // SIGTERM is 15, so a child ended by it gives 143, as a shell would report.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::vector<std::string> preloaded_environment(char** own_environment,
                                               const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  std::string preload = std::string("LD_PRELOAD=") + kPreloadLibrary;
  for (char** entry = own_environment; entry && *entry; ++entry) {
    const std::string text = *entry;
    if (text.starts_with("LD_PRELOAD=")) {
      const std::string others = text.substr(std::strlen("LD_PRELOAD="));
      // Other inherited preloads go behind ours: a.so becomes libumockdev-preload.so.0:a.so.
      if (!others.empty() && others.find(kPreloadLibrary) == std::string::npos) preload += ":" + others;
      continue;
    }
    // The name keeps its equals sign, so that an extra entry PATHS=x does not count as a
    // replacement for our PATH=y.
    const auto name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const auto& added : extra) replaced = replaced || added.starts_with(name);
    if (!replaced) environment.push_back(text);
  }
  environment.push_back(preload);
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

}  // namespace kelo::sim::umockdev

namespace kelo::sim::umockdev {

bool preload_active() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::strstr(preload, kPreloadLibrary) != nullptr;
}

void enable_preload() {
  const char* preload = std::getenv("LD_PRELOAD");
  std::string value = kPreloadLibrary;
  if (preload && *preload) value += std::string(":") + preload;
  setenv("LD_PRELOAD", value.c_str(), 1);
}

}  // namespace kelo::sim::umockdev
