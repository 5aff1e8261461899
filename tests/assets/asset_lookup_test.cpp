/*
 * Checks how a request path is turned into an asset, how an entry's bytes are unpacked and how a
 * path gets its media type. Lookup and unpacking mostly run on one generated fixture table, whose
 * unpacked entries are compared with the files in the fixture directory. Small hand-built tables
 * and altered entries cover the failures.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_decompress.h"
#include "assets/asset_lookup.h"
#include "assets/media_type.h"
#include "tests/support/build_paths.h"

namespace kelo::assets {
const AssetTable& test_asset_table();  // generated from tests/host/asset_fixture
}

namespace kelo {
namespace {

using assets::AssetEntry;
using assets::AssetTable;

struct LookupCase {
  std::string request;
  std::string served;  // path of the entry that answers
  int fallback_steps;  // debug lines written on the way
};

TEST(AssetLookup, FollowsTheFallbackChain) {
  // A trailing slash is dropped before the first lookup: "/index.html/" takes no fallback step.
  // For "/docs" the names tried are "/docs", "/docs.html" and "/docs/index.html", so two steps are
  // counted.
  const LookupCase cases[] = {
      {"/", "/index.html", 0},
      {"", "/index.html", 0},
      {"/index.html", "/index.html", 0},
      {"/index.html/", "/index.html", 0},
      {"/assets/app.js", "/assets/app.js", 0},
      {"/assets/app.css", "/assets/app.css", 0},
      {"/assets/kelo-device.webp", "/assets/kelo-device.webp", 0},
      {"/about.html", "/about.html", 0},
      {"/docs/index.html", "/docs/index.html", 0},
      // Not in the table: ".html", then "/index.html", then the page.
      {"/about", "/about.html", 1},
      {"/docs", "/docs/index.html", 2},
      {"/docs/", "/docs/index.html", 2},
      {"/assets/missing.webp", "/index.html", 3},
      {"/assets/kelo-device", "/index.html", 3},  // no extension is tried but .html
      {"/wizard/boot-mode/manual", "/index.html", 3},
      {"/ASSETS/APP.JS", "/index.html", 3},  // paths match byte for byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("request \"" + c.request + "\"");
    int steps = 0;
    const AssetEntry* entry =
        resolve_asset(assets::test_asset_table(), c.request, [&](std::string_view) { ++steps; });
    // The next line dereferences the entry, so a null ends the whole test here and not just this
    // case.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path, c.served);
    EXPECT_EQ(steps, c.fallback_steps);
  }
}

TEST(AssetLookup, NamesTheMissingPathBeforeEachFallback) {
  std::vector<std::string> lines;
  resolve_asset(assets::test_asset_table(), "/assets/missing.webp",
                [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "asset /assets/missing.webp not found, trying /assets/missing.webp.html",
                       "asset /assets/missing.webp.html not found, trying /assets/missing.webp/index.html",
                       "asset /assets/missing.webp/index.html not found, trying /index.html",
                   }));
}

TEST(AssetLookup, FailsWhenTheTableHasNoPage) {
  // Static storage lets the constexpr entry refer to these bytes; they are not unpacked in this
  // test, so their content does not matter.
  static constexpr std::uint8_t kBytes[] = {0x0b};
  static constexpr AssetEntry kEntries[] = {{"/style.css", kBytes, 0}};
  // Two slots for one entry keep the layout rule that the packing test checks: a power of two, at
  // least twice the entry count.
  static constexpr std::uint16_t kSlots[] = {1, 0};
  const AssetTable table{kEntries, kSlots, {}};
  EXPECT_NE(resolve_asset(table, "/style.css"), nullptr);
  EXPECT_EQ(resolve_asset(table, "/"), nullptr);
  EXPECT_EQ(resolve_asset(table, "/missing.png"), nullptr);
  EXPECT_EQ(resolve_asset(AssetTable{}, "/"), nullptr);
}

// Entry paths start with a slash, so they append directly to the directory. A file that cannot be
// opened yields an empty vector, and binary mode keeps line endings unchanged on Windows.
std::vector<std::uint8_t> read_fixture(std::string_view path) {
  std::ifstream in(kelo::test::asset_fixture_dir() + std::string(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetDecompression, GivesBackEveryFileAsPacked) {
  const AssetTable& table = assets::test_asset_table();
  // Without a fixed count an empty table would pass, because the loop would have nothing to check.
  ASSERT_EQ(table.entries.size(), 6u);
  for (const AssetEntry& entry : table.entries) {
    SCOPED_TRACE(std::string(entry.path));
    auto bytes = assets::decompress_asset(entry);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, read_fixture(entry.path));
  }
}

TEST(AssetDecompression, RefusesDamagedEntries) {
  const AssetEntry& page = *assets::test_asset_table().find("/index.html");
  std::vector<std::uint8_t> truncated(page.compressed.begin(), page.compressed.end() - 4);
  std::vector<std::uint8_t> garbage(page.compressed.size(), 0xff);
  // Each entry keeps the page's path and alters one thing, either the bytes or the recorded size,
  // so a wrongly accepted entry points to the check that let it through.
  const AssetEntry cases[] = {
      {page.path, truncated, page.size},
      {page.path, garbage, page.size},
      {page.path, page.compressed, page.size - 1},  // recorded size too small
      {page.path, page.compressed, page.size + 1},  // recorded size too large
  };
  for (const AssetEntry& entry : cases) {
    auto bytes = assets::decompress_asset(entry);
    EXPECT_FALSE(bytes);
    if (!bytes) EXPECT_NE(bytes.error().find("/index.html"), std::string::npos);
  }
}

// The hashed names show that text before the extension plays no part; an unknown extension and a
// missing one both give the general binary type.
TEST(AssetMediaType, FollowsTheExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-AEfuCG44.js", "text/javascript"},
      {"/assets/index-DEH0QuqO.css", "text/css"},
      {"/assets/RethinkSans-Variable-BTxd3pmE.woff2", "font/woff2"},
      {"/assets/kelo-device.webp", "image/webp"},
      {"/assets/halvik-quarn-logo.svg", "image/svg+xml"},
      {"/assets/unknown.bin", "application/octet-stream"},
      {"/assets/no-extension", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(assets::media_type_for_path(path), type) << path;
}

}  // namespace
}  // namespace kelo
