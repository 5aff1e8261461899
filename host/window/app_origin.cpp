/*
 * Decides whether a URI lies on the application's origin and whether a bridge message may be acted
 * on. Both questions end in app_request_path, which matches the origin as a prefix and then cuts
 * the path out of the rest.
 */
#include "host/window/app_origin.h"

#include <algorithm>
#include <cctype>

namespace kelo::host {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::ranges::equal(text.substr(0, prefix.size()), prefix, [](char a, char b) {
           // std::tolower is undefined for negative values, which a plain char may hold for
           // non-ASCII bytes.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::optional<std::string_view> app_request_path(const AppDescription& app, std::string_view uri) {
  const std::string origin = app.origin();
  if (!starts_with_ignoring_case(uri, origin)) return std::nullopt;
  std::string_view rest = uri.substr(origin.size());
  // Anything else after the host ("app://localhost.evil", "app://localhost:8080",
  // "app://localhost@evil") is another origin.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  // With neither mark present, npos keeps the whole rest. "/a.js?v=1" becomes "/a.js"; "?v=1"
  // becomes empty and is answered as "/".
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty()) return std::string_view("/");
  // A view into the caller's `uri`, valid no longer than that text.
  return rest;
}

bool is_app_uri(const AppDescription& app, std::string_view uri) {
  return app_request_path(app, uri).has_value();
}

bool accepts_bridge_message(const AppDescription& app, const MessageSource& source) {
  if (source.view_uri && !is_app_uri(app, *source.view_uri)) return false;
  return source.main_frame && is_app_uri(app, source.uri);
}

}  // namespace kelo::host
