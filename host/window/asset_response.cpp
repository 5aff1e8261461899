/*
 * Turns a request URI into a complete response: app_request_path checks the origin and yields the
 * path, resolve_asset picks the table entry, and decompress_asset yields its bytes. A failing step
 * returns early with a status and a `failure` text, so the body is filled on the 200 path alone.
 */
#include "host/window/asset_response.h"

#include "assets/asset_decompress.h"
#include "assets/media_type.h"
#include "host/window/app_origin.h"
#include "host/window/content_security_policy.h"

namespace kelo::host {

namespace {

// Status and reason keep the struct's defaults, 404 and "Not Found".
AssetResponse not_found(std::string failure) {
  AssetResponse response;
  response.failure = std::move(failure);
  return response;
}

}  // namespace

AssetResponse answer_app_request(const AppDescription& app, const assets::AssetTable& page,
                                 std::string_view uri, const assets::LookupLog& log) {
  const auto path = app_request_path(app, uri);
  if (!path) return not_found("not the application's origin: " + std::string(uri));
  const assets::AssetEntry* entry = assets::resolve_asset(page, *path, log);
  if (entry == nullptr) return not_found("not found: " + std::string(uri));

  auto bytes = assets::decompress_asset(*entry);
  if (!bytes) {
    AssetResponse response;
    response.status = 500;
    response.reason = "Internal Server Error";
    response.failure = bytes.error();
    return response;
  }

  AssetResponse response;
  response.status = 200;
  response.reason = "OK";
  // Taken from the entry's path, not the requested one, since the lookup may have fallen back to
  // another file.
  response.media_type = assets::media_type_for_path(entry->path);
  if (response.media_type == "text/html")
    response.headers.push_back({"Content-Security-Policy", content_security_policy(page.script_hashes)});
  response.body = std::move(*bytes);
  return response;
}

std::string header_block(const AssetResponse& response) {
  std::string block;
  auto add = [&block](std::string_view name, std::string_view value) {
    // The separator precedes every line but the first, so the block has no trailing CRLF.
    if (!block.empty()) block += "\r\n";
    block.append(name).append(": ").append(value);
  };
  if (!response.media_type.empty()) add("Content-Type", response.media_type);
  for (const ResponseHeader& header : response.headers) add(header.name, header.value);
  return block;
}

}  // namespace kelo::host
