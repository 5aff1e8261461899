#include "host/platform/system_facts.h"

#include "host/platform/run_log_folder.h"

namespace kelo::host {

namespace {

// Linux binds no driver per device node that matters here, and the window
// runs in WebKitGTK: only the system and the log folder are facts to read.
class LinuxSystemFacts final : public SystemFacts {
 public:
  std::string operating_system() override { return operating_system_text(); }
  bool reads_bound_drivers() const override { return false; }
  std::expected<std::vector<UsbDriverBinding>, std::string> bound_drivers() override {
    return std::unexpected(std::string("not read on Linux"));
  }
  bool page_runs_in_web_view2() const override { return false; }
  std::expected<std::optional<std::string>, std::string> web_view2_runtime_version() override {
    return std::unexpected(std::string("not used on Linux"));
  }
  std::optional<std::filesystem::path> run_log_folder() override { return host::run_log_folder(); }
};

}  // namespace

std::unique_ptr<SystemFacts> make_platform_system_facts() { return std::make_unique<LinuxSystemFacts>(); }

}  // namespace kelo::host
