#pragma once

#include <functional>
#include <string_view>

#include "assets/asset_table.h"

namespace kelo::assets {

// Receives the lookup's debug lines (the path not found and the fallback
// about to be tried).
using LookupLog = std::function<void(std::string_view line)>;

// The entry that answers a request for `request_path`: the path itself,
// then the path + ".html", the path + "/index.html" and finally the page
// "/index.html", so that deep links and stray requests get the page.
// nullptr only when the table has no page either.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path,
                                const LookupLog& log = {});

}  // namespace kelo::assets
