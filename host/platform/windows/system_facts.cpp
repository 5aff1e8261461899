/*
 * Answers the SystemFacts questions on Windows by forwarding them to helpers or returning a
 * constant. The class keeps no state of its own and is local here, so callers get it through the
 * factory at the end.
 */
#include "host/platform/system_facts.h"

#include "host/drivers/windows/usb_driver_bindings.h"
#include "host/platform/run_log_folder.h"
#include "host/platform/windows/web_view2_runtime.h"

namespace kelo::host {

namespace {

class WindowsSystemFacts final : public SystemFacts {
 public:
  std::string operating_system() override { return operating_system_text(); }
  bool reads_bound_drivers() const override { return true; }
  std::expected<std::vector<UsbDriverBinding>, std::string> bound_drivers() override {
    return present_controller_driver_bindings();
  }
  bool page_runs_in_web_view2() const override { return true; }
  std::expected<std::optional<std::string>, std::string> web_view2_runtime_version() override {
    return installed_web_view2_version();
  }
  // The host:: is needed: without it the name finds this member, which would call itself without
  // end.
  std::optional<std::filesystem::path> run_log_folder() override { return host::run_log_folder(); }
};

}  // namespace

std::unique_ptr<SystemFacts> make_platform_system_facts() { return std::make_unique<WindowsSystemFacts>(); }

}  // namespace kelo::host
