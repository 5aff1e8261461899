/*
 * Applies one parsed command to a controller, logging each step before the controller is called.
 * Most kinds act at once through a single controller call. AtPhase instead goes to arm(), which
 * registers a fault that waits for a later occurrence of a phase.
 */
#include "sim/kelo_sim/control_actions.h"

namespace kelo::sim::umockdev {

namespace {

// A fault at a coming phase: its occurrence counts from now.
void arm(const ControlCommand& command, Controller& controller,
         const std::function<void(const std::string&)>& log) {
  // The controller counts occurrences in absolute terms while the command counts from now. If the
  // phase has occurred 3 times and the command asks for the 2nd, the fault is armed for occurrence
  // 5.
  const unsigned occurrence = controller.occurrences(command.phase) + command.occurrence;
  log("fault armed at occurrence " + std::to_string(occurrence) + " of phase " +
      std::to_string(static_cast<int>(command.phase)));
  switch (command.action) {
    case ControlCommand::Action::Unplug:
      // Unplugging is registered as a vanish fault and not a phase fault, because it carries the
      // delay after which the controller comes back.
      controller.add_vanish(VanishFault{command.phase, occurrence, command.back_after});
      break;
    case ControlCommand::Action::DfuError:
      // The only phase fault here that takes its status from the command; the others pass Ok. The
      // last field is how many times the fault applies.
      controller.add_phase_fault(
          PhaseFault{command.phase, occurrence, FaultAction::DfuError, command.status, 1});
      break;
    case ControlCommand::Action::StallGetStatus:
      // The repeat count comes from the command, and the parser lets 0 through to mean for ever.
      controller.add_phase_fault(
          PhaseFault{command.phase, occurrence, FaultAction::StallGetStatus, dfu::Status::Ok, command.times});
      break;
    case ControlCommand::Action::Silence:
      controller.add_phase_fault(
          PhaseFault{command.phase, occurrence, FaultAction::Silence, dfu::Status::Ok, 1});
      break;
    case ControlCommand::Action::Rename:
      controller.add_phase_fault(
          PhaseFault{command.phase, occurrence, FaultAction::Rename, dfu::Status::Ok, 1});
      break;
    case ControlCommand::Action::HoldWork:
      controller.add_phase_fault(
          PhaseFault{command.phase, occurrence, FaultAction::HoldWork, dfu::Status::Ok, 1});
      break;
  }
}

}  // namespace

// The command's own controller index is not looked at here: the caller must already have used it
// to choose the controller passed in.
void carry_out(const ControlCommand& command, Controller& controller,
               const std::function<void(const std::string&)>& log) {
  switch (command.kind) {
    case ControlCommand::Kind::PressReset:
      // Every count other than 1 takes the double-press path, so 2 and 3 presses differ in the log
      // line but make the same call.
      if (command.presses == 1) {
        log("the user presses reset");
        controller.press_reset();
      } else {
        log("the user presses reset " + std::to_string(command.presses) + " times");
        controller.double_press_reset();
      }
      break;
    case ControlCommand::Kind::Unplug:
      log("the user pulls the cable");
      controller.unplug();
      break;
    case ControlCommand::Kind::Plug:
      log("the user plugs the cable in");
      controller.replug();
      break;
    case ControlCommand::Kind::HoldPort:
      log("another program holds the serial port");
      controller.hold_port(true);
      break;
    case ControlCommand::Kind::ReleasePort:
      log("the other program lets the serial port go");
      controller.hold_port(false);
      break;
    case ControlCommand::Kind::RefuseSettings:
      log("the serial port refuses its line settings");
      controller.refuse_line_settings(true);
      break;
    case ControlCommand::Kind::AcceptSettings:
      log("the serial port takes its line settings again");
      controller.refuse_line_settings(false);
      break;
    case ControlCommand::Kind::Rename:
      log("the controller's next appearance is under new port names");
      // Takes effect at the next appearance whatever the phase, unlike the Rename action in arm(),
      // which is tied to an occurrence of one.
      controller.rename_at_next_appearance();
      break;
    case ControlCommand::Kind::ReleaseWork:
      log("the boot loader's flash work goes on");
      // The counterpart of the HoldWork fault that arm() registers.
      controller.release_work();
      break;
    case ControlCommand::Kind::AtPhase:
      arm(command, controller, log);
      break;
  }
}

}  // namespace kelo::sim::umockdev
