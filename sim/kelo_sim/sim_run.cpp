/*
 * Runs the program as a child process beside the emulated controllers and serves both from one
 * poll loop until the child ends. run_testbed blocks the signals, builds the emulator and the
 * testbed, opens the control FIFO, starts the bus mirror and only then spawns the program. Each
 * pass of the loop takes in what has arrived, updates the emulator, lets the mirror follow it and
 * delivers to the serial ports. The flash dumps and the event log are written last, from the
 * emulator, which outlives the loop and the mirror.
 */
#include "sim/kelo_sim/sim_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "sim/umockdev/bus_mirror.h"
#include "sim/kelo_sim/child_process.h"
#include "sim/kelo_sim/control_actions.h"
#include "sim/kelo_sim/control_command.h"
#include "sim/kelo_sim/control_fifo.h"
#include "sim/kelo_sim/session_bus.h"
#include "device/clock.h"
#include "sim/model/emulator.h"
#include "sim/umockdev/waker.h"

extern char** environ;

namespace kelo::sim::umockdev {

namespace {

// Blocked and read through the signalfd as one set: a signal missing from the block would take its
// default action and end kelo-sim instead of reaching the program.
constexpr int kForwardedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void say(const std::string& line) { std::fprintf(stderr, "kelo-sim: %s\n", line.c_str()); }

// Signals for the program arrive through a signalfd; the block is inherited
// by umockdev's worker thread, so it must come before the testbed.
int block_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kForwardedSignals) sigaddset(&set, number);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // With SIGPIPE ignored, a write to a closed pipe fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  // Non-blocking because forward_signals reads until nothing is left; its last read would
  // otherwise hold up the loop.
  return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

// Milliseconds until the emulator's next deadline, rounded up; -1 when it
// has none.
int poll_timeout(Emulator& emulator, device::Clock& clock) {
  const auto deadline = emulator.next_deadline();
  if (!deadline) return -1;
  // Rounding down would turn a wait of 0.4 ms into 0 and make the loop spin until the deadline;
  // rounding up gives 1.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock.now()).count();
  // A deadline already past gives 0, so poll returns at once. One further off than a minute only
  // causes an early pass that works out the wait again.
  return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

// "<controller from 1> <seconds on the steady clock> <what>" a line; each
// controller's last line tells how many control requests it answered.
bool write_event_log(const std::filesystem::path& path, Emulator& emulator, int controllers) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < controllers; ++i) {
    for (const auto& event : emulator.controller(static_cast<std::size_t>(i)).log().events) {
      const auto since_epoch = std::chrono::duration<double>(event.at.time_since_epoch()).count();
      char seconds[32];
      // Fixed notation keeps the microseconds: by default a stream writes six significant digits,
      // so 12345.678901 would come out as 12345.7.
      std::snprintf(seconds, sizeof seconds, "%.6f", since_epoch);
      file << (i + 1) << ' ' << seconds << ' ' << event.what << '\n';
    }
    // How many control requests the controller answered over the whole run:
    // what the bus carried for the program under test.
    const auto now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // This time is the moment the log is written, not that of the last request.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", now);
    file << (i + 1) << ' ' << seconds << " answered "
         << emulator.controller(static_cast<std::size_t>(i)).log().requests.size() << " control requests\n";
  }
  // Buffered data may fail only when it is flushed; without this the error would come up in the
  // destructor, after the result was taken.
  file.flush();
  return static_cast<bool>(file);
}

bool write_flash_dump(const std::filesystem::path& path, const std::vector<std::uint8_t>& flash) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(flash.data()), static_cast<std::streamsize>(flash.size()));
  // Closed before the test so that a failure of the final flush counts too. A file that could not
  // be opened also ends up as false here.
  out.close();
  return out.good();
}

// The part of a run that needs the testbed: the controller on the emulated
// bus, the program, the event loop.
class Run {
 public:
  Run(UMockdevTestbed* testbed, Emulator& emulator, device::Clock& clock, Waker& waker, BusMirror::Log log)
      : emulator_(emulator),
        clock_(clock),
        waker_(waker),
        log_(log),
        mirror_(testbed, emulator, waker, log) {}

  std::expected<void, std::string> start() {
    if (auto started = mirror_.start(); !started) return started;
    // The loop follows the emulator only after its first poll, so this call brings the mirror up
    // to date before the program is spawned.
    mirror_.follow();
    return {};
  }

  // Serves the controller until the child ends.
  void loop(ChildProcess& child, ControlFifo& control, int signals) {
    while (true) {
      // Built anew on each pass because the serial ports can change. The four fixed entries must
      // keep the places 0 to 3, which the checks after poll use.
      std::vector<pollfd> fds = {{child.pidfd(), POLLIN, 0},
                                 {waker_.fd(), POLLIN, 0},
                                 {control.fd(), POLLIN, 0},
                                 {signals, POLLIN, 0}};
      const auto ttys = mirror_.ttys();
      // Positions are kept instead of pointers, since fds may move in memory as it grows. A port
      // can be in both lists: the first one with a request and a close watch gets places 4 and 5.
      std::vector<std::pair<EmulatedTty*, std::size_t>> polled;
      std::vector<std::pair<EmulatedTty*, std::size_t>> watched;
      for (auto* tty : ttys) {
        if (auto request = tty->poll_request()) {
          polled.emplace_back(tty, fds.size());
          fds.push_back(*request);
        }
        if (tty->close_watch_fd() >= 0) {
          watched.emplace_back(tty, fds.size());
          fds.push_back({tty->close_watch_fd(), POLLIN, 0});
        }
      }
      // An interrupted poll counts as a pass without events. Any other error ends the service, and
      // run_testbed still waits for the child.
      if (poll(fds.data(), fds.size(), poll_timeout(emulator_, clock_)) < 0 && errno != EINTR) {
        say(std::string("poll: ") + std::strerror(errno));
        return;
      }
      // The child's end comes first: commands or signals that arrive in the same wake-up are no
      // longer handled.
      if (fds[0].revents) return;
      if (fds[1].revents) waker_.drain();
      if (fds[2].revents) {
        for (const auto& line : control.read_lines()) {
          const auto command = parse_control_command(line);
          // The index counts from 0 and the message from 1: on a bench of two, index 2 is refused
          // and reported as controller 3.
          if (command && command->controller >= emulator_.controller_count()) {
            say("control: there is no controller " + std::to_string(command->controller + 1) + " on the bus");
          } else if (command) {
            carry_out(*command, emulator_.controller(command->controller), log_);
          } else if (!command.error().empty()) {
            say("control: " + command.error());
          }
        }
      }
      if (fds[3].revents) forward_signals(child, signals);
      // The ports collected before poll are last used in these two loops; after follow() the
      // mirror is asked for its list again.
      for (const auto& [tty, index] : polled) {
        if (fds[index].revents) tty->serve(fds[index].revents);
      }
      for (const auto& [tty, index] : watched) {
        if (fds[index].revents) tty->note_closes();
      }
      // The order matters: the emulator advances first, the mirror then takes over its new state,
      // and delivery goes to the ports that exist after that.
      emulator_.update();
      mirror_.follow();
      for (auto* tty : mirror_.ttys()) tty->deliver();
    }
  }

 private:
  // Reads all pending signals and hands each on under its own number. kelo-sim does not end by
  // itself on one; it goes on serving until the program has ended.
  void forward_signals(ChildProcess& child, int signals) {
    signalfd_siginfo info{};
    while (read(signals, &info, sizeof info) == sizeof info) child.signal(static_cast<int>(info.ssi_signo));
  }

  // The emulator, clock and waker belong to run_testbed and must outlive this object.
  Emulator& emulator_;
  device::Clock& clock_;
  Waker& waker_;
  BusMirror::Log log_;
  BusMirror mirror_;
};

}  // namespace

int run_testbed(const Options& options, const std::vector<const Scenario*>& scenarios) {
  // Only the exact value "1" turns the messages on from the environment.
  const bool verbose = options.verbose || (std::getenv("KELO_SIM_VERBOSE") &&
                                           std::string(std::getenv("KELO_SIM_VERBOSE")) == "1");
  const BusMirror::Log log = [verbose](const std::string& line) {
    if (verbose) say(line);
  };

  const int signals = block_signals();
  if (signals < 0) {
    say(std::string("signalfd: ") + std::strerror(errno));
    return kOwnFailure;
  }
  auto waker = Waker::create();
  if (!waker) {
    say(waker.error());
    close(signals);
    return kOwnFailure;
  }

  device::SystemClock clock;
  Emulator emulator(clock);
  add_bench(emulator, scenarios, options.controllers, options.time_scale);

  // Makes the testbed's root and sets UMOCKDEV_DIR in our environment.
  UMockdevTestbed* testbed = umockdev_testbed_new();
  // The caller owns the returned string, so it is copied into the path before it is freed.
  gchar* root = umockdev_testbed_get_root_dir(testbed);
  const std::filesystem::path testbed_root = root;
  g_free(root);

  // Each way out of the block that never gets as far as spawning the program leaves this value in
  // place.
  int status = kOwnFailure;
  {
    // The inner block ends the mirror, the FIFO and the child before the testbed is released.
    Run run(testbed, emulator, clock, *waker, log);
    const char* control_path = std::getenv("KELO_SIM_CONTROL");
    // An unset or empty KELO_SIM_CONTROL puts the FIFO in the testbed's own directory.
    auto control = ControlFifo::open(control_path && *control_path ? std::filesystem::path(control_path)
                                                                   : testbed_root / "control");
    auto started = run.start();
    if (!control) {
      say(control.error());
    } else if (!started) {
      say("cannot set up the testbed: " + started.error());
    } else {
      log("scenario " + options.scenario + ", control FIFO " + control->path().string());
      // The program is told the path actually in use, so it finds the FIFO under the default path
      // too.
      std::vector<std::string> extra{"KELO_SIM_CONTROL=" + control->path().string()};
      if (auto bus = session_bus_entry(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                       std::getenv("XDG_RUNTIME_DIR"), testbed_root / "no-session-bus"))
        extra.push_back(std::move(*bus));
      auto child = ChildProcess::spawn(options.program, preloaded_environment(environ, extra));
      if (!child) {
        say(child.error());
        // The error is plain text, so a missing program is recognised by these words in it.
        status = child.error().find("No such file") != std::string::npos ? kProgramNotFound : kCannotRun;
      } else {
        run.loop(*child, *control, signals);
        // Also waits for a program still running after poll has failed; without an exit code the
        // status becomes kOwnFailure.
        auto exit_code = child->wait();
        if (!exit_code) say(exit_code.error());
        status = exit_code.value_or(kOwnFailure);
      }
    }
  }

  // A program that ran and failed still gets its dumps, as they show how far it came.
  if (options.flash_dump && status != kOwnFailure && status != kCannotRun && status != kProgramNotFound) {
    for (int i = 0; i < options.controllers; ++i) {
      const auto path = flash_dump_path(*options.flash_dump, i, options.controllers);
      if (!write_flash_dump(path, emulator.controller(static_cast<std::size_t>(i)).flash())) {
        say("cannot write the flash dump " + path.string());
        // A failed dump changes only a status of 0: a program's exit code 3 stays 3. The other
        // controllers' dumps are still tried.
        if (status == 0) status = kOwnFailure;
      }
    }
  }
  // KELO_SIM_EVENT_LOG: each controller's own story with its times, for
  // benches that time what the program under test did when.
  if (const char* events = std::getenv("KELO_SIM_EVENT_LOG"); events != nullptr && *events != '\0') {
    // Unlike the dumps, the log does not depend on the status, so it is written even when the
    // program could not be started.
    if (!write_event_log(events, emulator, options.controllers)) {
      say(std::string("cannot write the event log ") + events);
      if (status == 0) status = kOwnFailure;
    }
  }
  g_object_unref(testbed);
  close(signals);
  return status;
}

}  // namespace kelo::sim::umockdev
