/*
 * Turns the way an installer ended into either a success line or an error text, without running or
 * printing anything itself.
 */
#include "host/drivers/installer_exit.h"

namespace kelo::host {

std::expected<std::string, std::string> judge_dpinst_exit(std::uint32_t exit_code) {
  if (exit_code == 0) return "dpinst exited with success";
  if (exit_code == 256) return "dpinst exited with code 256 so driver installation is ok";
  return std::unexpected("dpinst exited with status code: " + std::to_string(exit_code));
}

std::expected<std::string, std::string> judge_pkexec_end(ProcessEnd end) {
  // Tested first because the code is then a signal number, which the switch below would misread as
  // an exit status.
  if (end.kind == ProcessEnd::Kind::Signalled) {
    return std::unexpected("pkexec ended by signal: " + std::to_string(end.code));
  }
  switch (end.code) {
    case 0:
      return "pkexec exited with success";
    case 126:
      return std::unexpected("failed to start pkexec: the authentication dialog was dismissed");
    case 127:
      return std::unexpected("failed to start pkexec: not authorised");
    default:
      return std::unexpected("pkexec exited with status code: " + std::to_string(end.code));
  }
}

}  // namespace kelo::host
