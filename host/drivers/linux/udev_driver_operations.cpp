#include "host/drivers/linux/udev_driver_operations.h"

#include <cstdio>
#include <system_error>

#include "host/drivers/installer_exit.h"

namespace kelo::host {

namespace {

// $1 the rules' text, $2 the destination folder, $3 the file name, then the
// vendor ids to replay. Everything runs under one pkexec and one
// authentication; the text travels as an argument, never through a file a
// user could write, and the file appears whole or not at all (rename).
constexpr const char* kInstallScript = R"SH(set -e
umask 022
text=$1 folder=$2 name=$3
shift 3
temporary=$(mktemp "$folder/.$name.XXXXXX")
trap 'rm -f "$temporary"' EXIT
printf '%s' "$text" > "$temporary"
chmod 0644 "$temporary"
mv -fT "$temporary" "$folder/$name"
udevadm control --reload-rules
for vendor do
  udevadm trigger --action=change --subsystem-match=usb --attr-match=idVendor="$vendor"
  udevadm trigger --action=change --subsystem-match=tty --property-match=ID_VENDOR_ID="$vendor"
done
)SH";

bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// sysfs writes ids as four lower-case hexadecimal digits.
std::string vendor_id_text(std::uint16_t id) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", id);
  return text;
}

// The pkexec command line of the installation. The text and the paths
// travel as arguments of a fixed script, never inside a shell text.
std::vector<std::string> installation_command(const UdevDriverSetup& setup) {
  std::vector<std::string> argv{setup.pkexec.string(),
                                "/bin/sh",
                                "-c",
                                kInstallScript,
                                "kelo-udev-install",
                                std::string(setup.rules_text),
                                setup.install_folder.string(),
                                std::string(kUdevRulesFileName)};
  for (const auto id : setup.vendor_ids) argv.push_back(vendor_id_text(id));
  return argv;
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
  auto end = setup_.run(installation_command(setup_));
  if (!end) return std::unexpected("failed to start pkexec: " + end.error());
  auto judged = judge_pkexec_end(*end);
  if (!judged) return std::unexpected(judged.error());
  if (setup_.out != nullptr) *setup_.out << *judged << '\n' << std::flush;
  return {};
}

}  // namespace kelo::host
