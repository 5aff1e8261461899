/*
 * Runs the emulated controllers from signal setup to the flash dumps. run_gadgets opens the
 * journal, the transfer I/O and the optional control pipe, fills the emulator and has a Bench plug
 * in one gadget for each controller. The Bench then loops: gadgets move their data, poll waits for
 * the next descriptor or deadline, ready descriptors go to their owners, and the emulator is
 * updated. A signal or a failed poll ends the loop, after which the gadgets are removed and the
 * dumps written.
 */
#include "sim/gadget/gadget_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "device/clock.h"
#include "sim/gadget/async_io.h"
#include "sim/gadget/controller_gadget.h"
#include "sim/gadget/gadget_journal.h"
#include "sim/kelo_sim/control_actions.h"
#include "sim/kelo_sim/control_command.h"
#include "sim/kelo_sim/control_fifo.h"
#include "sim/model/emulator.h"

namespace kelo::sim::gadget {

namespace {

void say(const std::string& line) { std::fprintf(stderr, "kelo-gadget: %s\n", line.c_str()); }

// Directory order is not fixed, so the names are sorted to pair controller i with the same device
// controller each time. A folder that cannot be read gives an empty list, which plug reports as
// too few.
std::vector<std::string> device_controllers(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

int poll_timeout(Emulator& emulator, device::Clock& clock) {
  const auto deadline = emulator.next_deadline();
  // Without a deadline, -1 lets poll wait with no time limit.
  if (!deadline) return -1;
  // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the deadline. A
  // deadline already past gives 0, and a distant one is cut to 60000 ms.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock.now()).count();
  return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

// A single controller keeps the plain name; with two, flash.bin becomes flash.bin.1 and
// flash.bin.2.
std::filesystem::path dump_path(const std::filesystem::path& file, std::size_t index, std::size_t count) {
  if (count <= 1) return file;
  return std::filesystem::path(file.string() + "." + std::to_string(index + 1));
}

bool write_dump(const std::filesystem::path& path, const std::vector<std::uint8_t>& flash) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(flash.data()), static_cast<std::streamsize>(flash.size()));
  // Closing flushes the stream, so a write that fails only then still shows in good(). A failed
  // open shows there too.
  out.close();
  return out.good();
}

class Bench {
 public:
  Bench(Emulator& emulator, device::Clock& clock, Journal& journal, AsyncIo& io)
      : emulator_(emulator), clock_(clock), journal_(journal), io_(io) {}

  std::expected<void, std::string> plug(const GadgetOptions& options) {
    const auto udcs = device_controllers(options.udcs);
    // Tested before the first gadget is created, so a shortage leaves nothing to undo.
    if (udcs.size() < emulator_.controller_count()) {
      return std::unexpected(std::to_string(emulator_.controller_count()) + " controllers but " +
                             std::to_string(udcs.size()) + " USB device controllers in " +
                             options.udcs.string());
    }
    for (std::size_t i = 0; i < emulator_.controller_count(); ++i) {
      auto gadget =
          ControllerGadget::create(emulator_, i, {options.configfs, options.mounts, udcs[i]}, journal_, io_);
      // Gadgets created before the failure stay in the list until unplug_all.
      if (!gadget) return std::unexpected(gadget.error());
      gadgets_.push_back(std::move(*gadget));
    }
    return {};
  }

  void loop(int signals, umockdev::ControlFifo* control) {
    while (true) {
      for (auto& gadget : gadgets_) gadget->follow();
      for (auto& gadget : gadgets_) gadget->pump();
      std::vector<pollfd> fds{
          {signals, POLLIN, 0}, {io_.fd(), POLLIN, 0}, {control ? control->fd() : -1, POLLIN, 0}};
      // Runs parallel to fds: the three null entries stand for the fixed descriptors, so that
      // fds[i] belongs to owners[i] from 3 on. poll skips the -1 used when there is no control
      // pipe and reports nothing for it.
      std::vector<ControllerGadget*> owners{nullptr, nullptr, nullptr};
      for (auto& gadget : gadgets_) {
        for (const auto& fd : gadget->poll_requests()) {
          fds.push_back(fd);
          owners.push_back(gadget.get());
        }
      }
      // An interrupted wait is no failure; the round goes on with nothing ready.
      if (poll(fds.data(), fds.size(), poll_timeout(emulator_, clock_)) < 0 && errno != EINTR) {
        say(std::string("poll: ") + std::strerror(errno));
        return;
      }
      // The signal is not read, as its arrival alone ends the loop.
      if (fds[0].revents) return;
      if (fds[1].revents) {
        for (const auto& [transfer, result] : io_.ended()) {
          for (auto& gadget : gadgets_) {
            // The result does not say whose transfer it was, so each gadget is asked.
            if (gadget->owns(transfer)) gadget->on_ended(transfer, result);
          }
        }
      }
      if (control && fds[2].revents) obey(*control);
      for (std::size_t i = 3; i < fds.size(); ++i) {
        if (fds[i].revents) owners[i]->serve(fds[i].fd);
      }
      // Reached after a plain timeout as well, so the deadline that ended the wait is followed by
      // an update.
      emulator_.update();
    }
  }

  void unplug_all() { gadgets_.clear(); }

 private:
  void obey(umockdev::ControlFifo& control) {
    for (const auto& line : control.read_lines()) {
      const auto command = umockdev::parse_control_command(line);
      if (!command) {
        // An empty error text marks a line to pass over without a journal entry.
        if (!command.error().empty()) journal_.line("control: " + command.error());
        continue;
      }
      if (command->controller >= emulator_.controller_count()) {
        journal_.line("control: there is no controller " + std::to_string(command->controller + 1));
        continue;
      }
      // Commands count controllers from 0 and the journal from 1, so index 1 appears as k2.
      const std::string who = "k" + std::to_string(command->controller + 1);
      journal_.line(who + " control: " + line);
      umockdev::carry_out(*command, emulator_.controller(command->controller),
                          [&](const std::string& what) { journal_.line(who + " " + what); });
    }
  }

  // The Bench owns only its gadgets; these four must outlive it.
  Emulator& emulator_;
  device::Clock& clock_;
  Journal& journal_;
  AsyncIo& io_;
  std::vector<std::unique_ptr<ControllerGadget>> gadgets_;
};

}  // namespace

int run_gadgets(const GadgetOptions& options, const std::vector<const umockdev::Scenario*>& scenarios) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // Blocked signals stay pending for the signalfd. Unblocked, their default action would end the
  // process with the gadgets still plugged in and no dump written.
  sigprocmask(SIG_BLOCK, &set, nullptr);
  const int signals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    say(std::string("signalfd: ") + std::strerror(errno));
    return 1;
  }
  auto journal = Journal::open(options.journal);
  auto io = AsyncIo::create();
  std::optional<umockdev::ControlFifo> control;
  if (options.control) {
    auto opened = umockdev::ControlFifo::open(*options.control);
    if (!opened) {
      say(opened.error());
      close(signals);
      return 1;
    }
    control.emplace(std::move(*opened));
  }
  if (!journal || !io) {
    say(!journal ? journal.error() : io.error());
    close(signals);
    return 1;
  }

  device::SystemClock clock;
  Emulator emulator(clock);
  umockdev::add_bench(emulator, scenarios, options.controllers, options.time_scale);
  int status = 0;
  {
    // The inner scope ends the Bench and its gadgets before the journal is told "stopped" and the
    // flash is read.
    Bench bench(emulator, clock, *journal, *io);
    if (auto plugged = bench.plug(options); !plugged) {
      say(plugged.error());
      // The run does not return here: the dumps are still written, and the exit status stays 1.
      status = 1;
    } else {
      journal->line("ready");
      bench.loop(signals, control ? &*control : nullptr);
    }
    bench.unplug_all();
  }
  journal->line("stopped");
  if (options.flash_dump) {
    for (std::size_t i = 0; i < emulator.controller_count(); ++i) {
      const auto path = dump_path(*options.flash_dump, i, emulator.controller_count());
      // A dump that fails sets the status but does not keep the others from being written.
      if (!write_dump(path, emulator.controller(i).flash())) {
        say("cannot write the flash dump " + path.string());
        status = 1;
      }
    }
  }
  close(signals);
  return status;
}

}  // namespace kelo::sim::gadget
