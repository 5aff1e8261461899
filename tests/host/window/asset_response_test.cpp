/*
 * Checks how a request URI becomes a complete response from the embedded asset table. The origin
 * is checked first, then the path is looked up with fallbacks that end at the page, and the body
 * found is decoded. Most tests use a table generated from the fixture folder and compare with the
 * files on disk; the failure tests build tiny tables by hand. The last test covers turning a
 * response into header text.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/path_hash.h"
#include "host/window/asset_response.h"
#include "host/window/content_security_policy.h"
#include "tests/support/build_paths.h"

namespace kelo::assets {
// Only declared here, as the definition comes from generated code. The name and namespace must
// match that code, or the test program does not link.
const AssetTable& test_asset_table();  // generated from tests/host/asset_fixture
}

namespace kelo::host {
namespace {

std::vector<std::uint8_t> fixture_file(const std::string& relative) {
  // Binary mode keeps line ends as they are on disk, since bodies are compared byte by byte. A
  // missing file fails the check below and gives an empty vector.
  std::ifstream file(kelo::test::asset_fixture_dir() + "/" + relative, std::ios::binary);
  EXPECT_TRUE(file) << relative;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Built from the same script hashes as the response, so the expected policy follows when the
// fixture's script changes.
std::string page_policy() { return content_security_policy(assets::test_asset_table().script_hashes); }

struct ServedCase {
  std::string uri;
  // Names the file whose content must come back, which differs from the path asked for when a
  // fallback applies.
  std::string file;  // in the fixture folder
  std::string media_type;
};

TEST(AssetResponse, ServesEachFileWithItsMediaType) {
  const ServedCase cases[] = {
      {"app://localhost/", "index.html", "text/html"},
      {"app://localhost", "index.html", "text/html"},
      {"app://localhost/index.html", "index.html", "text/html"},
      {"app://localhost/index.html/", "index.html", "text/html"},
      {"app://localhost/about", "about.html", "text/html"},
      {"app://localhost/assets/app.js", "assets/app.js", "text/javascript"},
      {"app://localhost/assets/app.js?v=2#top", "assets/app.js", "text/javascript"},
      {"app://localhost/assets/app.css", "assets/app.css", "text/css"},
      {"app://localhost/assets/kelo-device.webp", "assets/kelo-device.webp", "image/webp"},
      // Anything else of the origin gets the page.
      {"app://localhost/assets/missing.webp", "index.html", "text/html"},
      {"app://localhost/assets/kelo-device", "index.html", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    // "/about" has no file of that exact name and is answered with about.html. A missing image
    // gets index.html with status 200 and the type text/html, so the status alone does not show
    // that an asset is missing.
    const AssetResponse response = answer_app_request(kApp, assets::test_asset_table(), c.uri);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, "OK");
    EXPECT_EQ(response.media_type, c.media_type);
    EXPECT_EQ(response.body, fixture_file(c.file));
    EXPECT_TRUE(response.failure.empty());
  }
}

TEST(AssetResponse, SendsThePolicyWithHtmlOnly) {
  const AssetResponse page =
      answer_app_request(kApp, assets::test_asset_table(), "app://localhost/index.html");
  // Stops before the header is read by index when there is none. The media type has its own field
  // and is not among these headers.
  ASSERT_EQ(page.headers.size(), 1u);
  EXPECT_EQ(page.headers[0].name, "Content-Security-Policy");
  EXPECT_EQ(page.headers[0].value, page_policy());
  // The bundle's hash is what lets the page's script run.
  ASSERT_FALSE(assets::test_asset_table().script_hashes.empty());
  EXPECT_NE(page.headers[0].value.find(assets::test_asset_table().script_hashes[0]), std::string::npos);

  for (const char* uri : {"app://localhost/assets/app.js", "app://localhost/assets/app.css",
                          "app://localhost/assets/kelo-device.webp"}) {
    SCOPED_TRACE(uri);
    EXPECT_TRUE(answer_app_request(kApp, assets::test_asset_table(), uri).headers.empty());
  }
}

TEST(AssetResponse, AnswersNothingOutsideTheOrigin) {
  // No fallback applies outside the origin: even a path that exists in the table, such as
  // /index.html, gets 404 with nothing in it when the host is another.
  for (const char* uri :
       {"https://example.com/index.html", "app://localhost.evil/index.html",
        "app://localhost:8080/index.html", "app://user@localhost/index.html", "file:///C:/index.html", ""}) {
    SCOPED_TRACE(uri);
    const AssetResponse response = answer_app_request(kApp, assets::test_asset_table(), uri);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.reason, "Not Found");
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(response.media_type.empty());
    EXPECT_TRUE(response.headers.empty());
    EXPECT_NE(response.failure.find(uri), std::string::npos);
  }
}

TEST(AssetResponse, FailsWithoutAPageAndOnBytesThatDoNotDecode) {
  static constexpr std::uint8_t kGarbage[] = {0xff, 0xff, 0xff, 0xff};
  static constexpr std::uint8_t kStyle[] = {0x0b};
  {
    static constexpr assets::AssetEntry kEntries[] = {{"/style.css", kStyle, 0}};
    std::array<std::uint16_t, 2> slots{};
    // The table has two slots, so the lowest bit of the path's hash picks one. Entry 0 is stored
    // as 1, and the other slot keeps its 0.
    slots[assets::asset_path_hash("/style.css") & 1] = 1;
    const assets::AssetTable table{kEntries, slots, {}};
    // The fallback for a missing path is the page, and this table has none, so the search ends in
    // 404 instead of serving some other file.
    const AssetResponse response = answer_app_request(kApp, table, "app://localhost/missing.png");
    EXPECT_EQ(response.status, 404);
    EXPECT_TRUE(response.body.empty());
  }
  {
    static constexpr assets::AssetEntry kEntries[] = {{"/index.html", kGarbage, 100}};
    std::array<std::uint16_t, 2> slots{};
    slots[assets::asset_path_hash("/index.html") & 1] = 1;
    const assets::AssetTable table{kEntries, slots, {}};
    // Here the page is found but its bytes do not decode. That is answered with 500 and a failure
    // text, which keeps a damaged asset apart from a missing one.
    const AssetResponse response = answer_app_request(kApp, table, "app://localhost/");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.reason, "Internal Server Error");
    EXPECT_TRUE(response.body.empty());
    EXPECT_FALSE(response.failure.empty());
  }
}

TEST(AssetResponse, PassesTheLookupsFallbackLinesOn) {
  std::vector<std::string> lines;
  answer_app_request(kApp, assets::test_asset_table(), "app://localhost/assets/missing.webp",
                     [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines.size(), 3u);
}

TEST(AssetResponse, WritesTheHeadersAsOneBlockForWebView2) {
  const AssetResponse page = answer_app_request(kApp, assets::test_asset_table(), "app://localhost/");
  // The media type becomes the first line and the other headers follow. Lines are joined by CRLF
  // with none after the last, so a script with no other header gives a single line.
  EXPECT_EQ(header_block(page), "Content-Type: text/html\r\nContent-Security-Policy: " + page_policy());
  const AssetResponse script =
      answer_app_request(kApp, assets::test_asset_table(), "app://localhost/assets/app.js");
  EXPECT_EQ(header_block(script), "Content-Type: text/javascript");
  // A refused request has neither a media type nor headers, so the block is empty and not a
  // Content-Type line without a value.
  EXPECT_EQ(header_block(answer_app_request(kApp, assets::test_asset_table(), "https://example.com/")), "");
}

}  // namespace
}  // namespace kelo::host
