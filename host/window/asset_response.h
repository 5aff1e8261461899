#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_lookup.h"
#include "assets/asset_table.h"
#include "host/window/app_description.h"

namespace kelo::host {

struct ResponseHeader {
  std::string name;
  std::string value;
};

// A webview's request under the application's scheme, answered: what every
// platform's host hands back to its webview.
struct AssetResponse {
  int status = 404;
  std::string_view reason = "Not Found";
  std::string_view media_type;  // empty when there is no body
  // Headers besides the media type: the content-security policy on HTML.
  std::vector<ResponseHeader> headers;
  std::vector<std::uint8_t> body;
  // Why the request was not answered with a file (status other than 200),
  // for the host's diagnostics.
  std::string failure;
};

// The answer to a request for `uri`: the file of the asset table that the
// lookup chain of asset_lookup.h picks, with its media type and, on HTML,
// the page's content-security policy. A URI outside the application's
// origin, or a table without a page, is 404; stored bytes that do not
// decode are 500. `log` gets the lookup's fallback lines.
AssetResponse answer_app_request(const AppDescription& app, const assets::AssetTable& page,
                                 std::string_view uri, const assets::LookupLog& log = {});

// The response's headers as one block, "Name: value" lines joined by CRLF,
// the media type first ("Content-Type"), as WebView2 takes them.
std::string header_block(const AssetResponse& response);

}  // namespace kelo::host
