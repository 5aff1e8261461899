#include "host/drivers/linux/udev_driver_operations.h"

#include <system_error>

#include "host/drivers/installer_exit.h"

namespace kelo::host {

namespace {

// $1 the shipped rules file, $2 its destination. udevadm needs root too, so
// all three steps run under one pkexec and one authentication.
constexpr const char* kInstallScript =
    "install -m 0644 -- \"$1\" \"$2\" && "
    "udevadm control --reload-rules && "
    "udevadm trigger --action=change --subsystem-match=usb --subsystem-match=tty";

bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The pkexec command line of the installation. The paths travel as
// arguments of a fixed script, never inside a shell text.
std::vector<std::string> installation_command(const UdevDriverSetup& setup) {
  return {"pkexec",
          "/bin/sh",
          "-c",
          kInstallScript,
          "kelo-udev-install",
          setup.shipped_rules.string(),
          setup.install_destination.string()};
}

}  // namespace

std::expected<bool, std::string> UdevDriverOperations::check_drivers() {
  if (setup_.running_as_root) return true;
  for (const auto& folder : setup_.rules_folders) {
    if (file_exists(folder / kUdevRulesFileName)) return true;
  }
  return false;
}

std::expected<void, std::string> UdevDriverOperations::run_driver_installer() {
  if (!file_exists(setup_.shipped_rules)) {
    return std::unexpected("drivers installation file not found at path: " + setup_.shipped_rules.string());
  }
  auto end = setup_.run(installation_command(setup_));
  if (!end) return std::unexpected("failed to start pkexec: " + end.error());
  auto judged = judge_pkexec_end(*end);
  if (!judged) return std::unexpected(judged.error());
  if (setup_.out != nullptr) *setup_.out << *judged << '\n' << std::flush;
  return {};
}

}  // namespace kelo::host
