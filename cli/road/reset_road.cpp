#include "cli/road/reset_road.h"

#include <chrono>
#include <cmath>

#include "cli/road/road_events.h"
#include "device/installation.h"
#include "device/serial/boot_mode_entry.h"
#include "device/serial/discovery.h"
#include "device/serial/restart_watch.h"

namespace kelo::cli {

namespace {

using device::DeviceError;
using device::DevicePort;
using std::chrono::milliseconds;

// The wizard's find poll: one listing every 250 ms while nothing is found.
constexpr milliseconds kFindPollPause{250};

// Why the device link failed, in words; `journal_cause` is the cause it told
// its journal, which alone says which image failed its check.
std::string explanation(ResetStep step, DeviceError error, const std::string& journal_cause) {
  switch (error) {
    case DeviceError::NotFound:
      return "the controller was not found again";
    case DeviceError::Disconnected:
      return "the controller's port could not be opened";
    case DeviceError::BootModeFail:
      return "the boot loader did not appear";
    case DeviceError::UsbError:
      return "the boot loader could not be opened through USB";
    case DeviceError::FileNotFound:
      return step == ResetStep::SetupImage ? "firmware/setup.bin could not be read"
                                           : "firmware/program.bin could not be read";
    case DeviceError::InvalidHash:
      return journal_cause.empty() ? "an image does not match firmware/SHA256SUMS" : journal_cause;
    case DeviceError::UploadError:
      return "the image download failed";
    case DeviceError::CommunicationError:
      return "the setup image's greeting could not be answered";
    case DeviceError::Timeout:
      return step == ResetStep::StatusReports ? "the setup image did not greet or report in time"
                                              : "no answer in time";
    default:
      return "unexpected error";
  }
}

// One reset's walk: its session, its reporter and where it stands.
class Road {
 public:
  Road(ControllerSession& session, Reporter& reporter, std::string who)
      : session_(session),
        reporter_(reporter),
        who_(std::move(who)),
        events_(
            reporter_, who_, session_.stop(),
            [this] {
              finish();
              begin(ResetStep::ProgramImage);
            },
            [this](double fraction) { show_progress(fraction); }) {}

  asio::awaitable<ResetOutcome> walk() {
    const auto started = std::chrono::steady_clock::now();
    ResetOutcome outcome = co_await walk_steps();
    outcome.read_backs = events_.read_backs();
    outcome.elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
    if (session_.stop().interrupted() && outcome.result != ResetResult::Done) {
      outcome = {ResetResult::Interrupted, step_, std::nullopt, {}, outcome.elapsed, outcome.read_backs};
    }
    co_return outcome;
  }

 private:
  asio::awaitable<ResetOutcome> walk_steps() {
    // Found once already, by whoever planned this reset; looked at again
    // through the scope, without a line of its own.
    step_ = ResetStep::Finding;
    auto found = device::locate_device(session_.services().serial);
    if (!found) co_return ResetOutcome{ResetResult::NoController, step_, DeviceError::NotFound, {}, {}, {}};

    bool stranded = false;
    if (found->second.isDfu) {
      // As the wizard does: back to the normal firmware first, by hand.
      begin(ResetStep::NormalMode);
      reporter_.user_action(who_, "the controller is in its boot loader: press its reset button once");
      auto back =
          co_await device::await_restart(session_.services(), [this] { return !session_.stop().stopped(); });
      if (!back) co_return stopped();
      finish();
      stranded = back->second.isDfu;
      if (stranded) {
        reporter_.note(who_,
                       "the controller came back in its boot loader: it has no valid firmware to start, "
                       "so the setup image is written directly");
      }
    }
    if (!stranded && !co_await enter_boot_mode()) co_return stopped();

    begin(ResetStep::SetupImage);
    if (auto written = co_await device::install_setup(session_.services(), events_); !written) {
      co_return failed(written.error());
    }
    finish();

    begin(ResetStep::StatusReports);
    auto installed = co_await device::install_program(session_.services(), events_);
    if (session_.stop().stopped()) co_return stopped();
    if (!installed) co_return failed(installed.error());
    if (events_.controller_lost()) {
      co_return ResetOutcome{
          ResetResult::Failed,
          step_,
          std::nullopt,
          "the controller did not come back after the program image (FirmwareInstallError)",
          {},
          {}};
    }
    finish();
    co_return ResetOutcome{ResetResult::Done, step_, std::nullopt, {}, {}, {}};
  }

  // The 1200-baud touch, or two presses of the reset button when it fails;
  // false once the reset is stopped.
  asio::awaitable<bool> enter_boot_mode() {
    begin(ResetStep::BootMode);
    auto normal = co_await find_in_mode(std::nullopt);
    if (!normal) co_return false;
    auto boot_port = co_await device::enter_boot_mode(session_.services(), *normal);
    if (boot_port && boot_port->isDfu) {
      finish();
      co_return true;
    }
    if (session_.stop().stopped()) co_return false;
    begin(ResetStep::ManualBootMode);
    reporter_.user_action(who_,
                          "the controller did not switch by itself: press its reset button twice, quickly");
    if (!co_await find_in_mode(true)) co_return false;
    finish();
    co_return true;
  }

  // The wizard's find poll, optionally until the controller is in the given
  // mode; nothing once the reset is stopped.
  asio::awaitable<std::optional<DevicePort>> find_in_mode(std::optional<bool> boot_mode) {
    // A failed listing is treated like an empty one and tried again, so the loop ends with a match
    // or a stop.
    while (!session_.stop().stopped()) {
      auto found = device::locate_device(session_.services().serial);
      if (found && (!boot_mode || found->second.isDfu == *boot_mode)) co_return found->second;
      co_await session_.services().clock.pause(kFindPollPause);
    }
    co_return std::nullopt;
  }

  void begin(ResetStep step) {
    step_ = step;
    session_.trail().clear();
    session_.journal().clear();
    percent_shown_ = -1;
    reporter_.step_started(who_, step);
  }
  void finish() { reporter_.step_done(who_, step_); }

  ResetOutcome failed(DeviceError error) {
    const auto told = session_.journal().last();
    std::string cause = explanation(step_, error, told);
    // What the device link told its journal says what the error alone
    // cannot: the DFU status and the address of a failed write, say.
    if (!told.empty() && error != DeviceError::InvalidHash) cause += ": " + told;
    if (const auto last = session_.trail().last(); !last.empty()) cause += "; last failure: " + last;
    return {ResetResult::Failed, step_, error, std::move(cause), {}, {}};
  }

  // Stopped by Ctrl-C (walk() makes it Interrupted) or by an error report.
  ResetOutcome stopped() {
    return {ResetResult::Failed, step_, std::nullopt, session_.stop().reason(), {}, {}};
  }

  void show_progress(double fraction) {
    fraction = std::min(1.0, fraction);
    const int percent = static_cast<int>(std::floor(fraction * 100));
    if (percent == percent_shown_) return;
    percent_shown_ = percent;
    reporter_.step_progress(who_, step_, fraction);
  }

  ControllerSession& session_;
  Reporter& reporter_;
  std::string who_;
  RoadEvents events_;
  ResetStep step_ = ResetStep::Finding;
  int percent_shown_ = -1;
};

}  // namespace

asio::awaitable<ResetOutcome> reset_controller(ControllerSession& session, Reporter& reporter,
                                               std::string who) {
  Road road(session, reporter, std::move(who));
  co_return co_await road.walk();
}

}  // namespace kelo::cli
