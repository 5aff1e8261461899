/*
 * Reduces a request path to a key with a leading slash, then probes the table with it and with
 * three fallbacks in a fixed order, logging before each fallback probe.
 */
#include "assets/asset_lookup.h"

#include <string>

namespace kelo::assets {

namespace {

constexpr std::string_view kPage = "index.html";

void note_fallback(const LookupLog& log, std::string_view missing, std::string_view next) {
  if (!log) return;
  log("asset " + std::string(missing) + " not found, trying " + std::string(next));
}

}  // namespace

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path,
                                const LookupLog& log) {
  std::string_view path = request_path;
  // The trailing slash must go first: "/" then becomes empty and takes the page name, while
  // "/docs/" ends as the key "/docs".
  if (path.ends_with('/')) path.remove_suffix(1);
  if (path.empty()) path = kPage;
  else if (path.starts_with('/')) path.remove_prefix(1);

  const std::string key = "/" + std::string(path);
  const std::string candidates[] = {key + ".html", key + "/index.html", "/" + std::string(kPage)};

  if (const AssetEntry* entry = table.find(key)) return entry;
  std::string_view missing = key;
  for (const std::string& candidate : candidates) {
    note_fallback(log, missing, candidate);
    if (const AssetEntry* entry = table.find(candidate)) return entry;
    missing = candidate;
  }
  return nullptr;
}

}  // namespace kelo::assets
