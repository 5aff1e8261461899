#pragma once

#include <string>
#include <string_view>

namespace kelo::host {

struct WindowDescription {
  std::string_view label;
  std::string_view title;
  int width;   // logical pixels
  int height;  // logical pixels, before the window is fitted to the screen
};

// The application as it is fixed when the program is built.
struct AppDescription {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;  // reverse domain; also the desktop entry and icon name
  // The page's own origin, <scheme>://<host>, served from the asset table.
  std::string_view scheme;
  std::string_view host;
  std::string_view start_page;
  WindowDescription main_window;

  // "app://localhost"
  std::string origin() const { return std::string(scheme) + "://" + std::string(host); }
  // "app://localhost/index.html"
  std::string start_uri() const { return origin() + "/" + std::string(start_page); }
};

inline constexpr AppDescription kApp{
    .product_name = "KELO Vostrel Factory Reset",
    .version = "2.0.0",
    .identifier = "com.halvikquarn.KeloFactoryReset",
    .scheme = "app",
    .host = "localhost",
    .start_page = "index.html",
    .main_window = {.label = "main", .title = "KELO Vostrel Factory Reset", .width = 800, .height = 800},
};

}  // namespace kelo::host
