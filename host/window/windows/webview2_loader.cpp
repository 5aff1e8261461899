/*
 * Finds the WebView2 loader DLL in a given folder, loads it and resolves its two entry points, so
 * that an object made by load has both pointers set. The object owns the module handle: a move
 * hands it on and the destructor frees it. Failures to load or to find a runtime come back as
 * text.
 */
#include "host/window/windows/webview2_loader.h"

#include <utility>

#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

std::expected<WebView2Loader, std::string> WebView2Loader::load(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kLoaderFileName;
  std::error_code ignored;
  // The error_code overload does not throw; a path that cannot be examined counts as missing.
  if (!std::filesystem::is_regular_file(path, ignored))
    return std::unexpected("the WebView2 loader is missing: " + utf8_from_wide(path.wstring()));
  // Its own dependencies come from the system folder only.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    // Read at once, because building the message makes calls that could overwrite the thread's
    // last error.
    const DWORD error = GetLastError();
    return std::unexpected("the WebView2 loader " + utf8_from_wide(path.wstring()) +
                           " cannot be loaded: " + hresult_text(HRESULT_FROM_WIN32(error)));
  }
  auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  auto version = reinterpret_cast<AvailableBrowserVersion>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (create == nullptr || version == nullptr) {
    // No object owns the module yet, so this path has to free it.
    FreeLibrary(module);
    return std::unexpected("the WebView2 loader " + utf8_from_wide(path.wstring()) +
                           " lacks CreateCoreWebView2EnvironmentWithOptions");
  }
  return WebView2Loader(module, create, version);
}

// Emptying the source's handle keeps its destructor from freeing the library while the new
// object's pointers still lead into it.
WebView2Loader::WebView2Loader(WebView2Loader&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)),
      create_environment_(other.create_environment_),
      available_browser_version_(other.available_browser_version_) {}

WebView2Loader::~WebView2Loader() {
  if (module_ != nullptr) FreeLibrary(module_);
}

std::expected<std::string, std::string> WebView2Loader::installed_runtime() const {
  CoTaskText version;
  // A null folder asks about the installed runtime rather than one in a given folder.
  const HRESULT result = available_browser_version_(nullptr, version.put());
  // Older loaders answer S_OK without a version when none is installed.
  if (FAILED(result) || version.empty()) {
    return std::unexpected("the Microsoft Edge WebView2 Runtime is not installed" +
                           (FAILED(result) ? ": " + hresult_text(result) : std::string()));
  }
  return version.utf8();
}

}  // namespace kelo::host::windows
