#include "host/drivers/installer_exit.h"

namespace kelo::host {

std::expected<std::string, std::string> judge_pnputil_add_exit(std::uint32_t exit_code) {
  constexpr std::uint32_t kNoMoreItems = 259;       // ERROR_NO_MORE_ITEMS
  constexpr std::uint32_t kRestartRequired = 3010;  // ERROR_SUCCESS_REBOOT_REQUIRED
  if (exit_code == 0) return "pnputil exited with success";
  if (exit_code == kNoMoreItems) {
    return "pnputil exited with code 259 so driver installation is ok (no attached device took the driver)";
  }
  if (exit_code == kRestartRequired) {
    return "pnputil exited with code 3010 so driver installation is ok (the system asks for a restart)";
  }
  return std::unexpected("pnputil exited with status code: " + std::to_string(exit_code));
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
