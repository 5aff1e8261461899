#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "host/window/windows/webview2/webview2.h"

namespace kelo::host::windows {

inline constexpr wchar_t kLoaderFileName[] = L"WebView2Loader.dll";

// WebView2Loader.dll, loaded from the program's own folder by its full
// path (never through the search path, where a planted copy could stand
// in), with the two functions the host uses. Freed with the object: it
// must outlive every WebView2 object.
class WebView2Loader {
 public:
  using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(
      PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  using AvailableBrowserVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);

  // Fails, naming the file, when the loader is missing or not a loader.
  static std::expected<WebView2Loader, std::string> load(const std::filesystem::path& folder);

  WebView2Loader(WebView2Loader&& other) noexcept;
  WebView2Loader& operator=(WebView2Loader&&) = delete;
  ~WebView2Loader();

  // The version of the installed WebView2 Runtime; fails when there is none.
  std::expected<std::string, std::string> installed_runtime() const;
  CreateEnvironment create_environment() const { return create_environment_; }

 private:
  WebView2Loader(HMODULE module, CreateEnvironment create, AvailableBrowserVersion version)
      : module_(module), create_environment_(create), available_browser_version_(version) {}

  HMODULE module_;
  CreateEnvironment create_environment_;
  AvailableBrowserVersion available_browser_version_;
};

}  // namespace kelo::host::windows
