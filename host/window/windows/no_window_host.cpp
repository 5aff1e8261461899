// The window host of a build that has none (the Windows cross build until
// its WebView2 host exists): the program stops at start-up with a message.
#include "host/window/window_host.h"

namespace kelo::host {

std::expected<std::unique_ptr<WindowHost>, std::string> make_window_host(const AppDescription&,
                                                                         const assets::AssetTable&,
                                                                         const std::filesystem::path&) {
  return std::unexpected(std::string("this build has no window host"));
}

}  // namespace kelo::host
