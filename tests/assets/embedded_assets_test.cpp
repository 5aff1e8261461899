/*
 * Checks the table built into the program: every entry can be found and unpacked to its recorded
 * size, and exactly one script hash is present. The file list is checked too, unless the build
 * holds the placeholder page.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "assets/asset_decompress.h"
#include "assets/asset_table.h"

namespace kelo {
namespace {

using assets::embedded_asset_table;

TEST(EmbeddedAssets, EveryEntryDecompressesAndThePageIsThere) {
  const auto& table = embedded_asset_table();
  ASSERT_NE(table.find("/index.html"), nullptr);
  for (const auto& entry : table.entries) {
    SCOPED_TRACE(std::string(entry.path));
    EXPECT_EQ(table.find(entry.path), &entry);
    auto bytes = assets::decompress_asset(entry);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), entry.size);
  }
  ASSERT_EQ(table.script_hashes.size(), 1u);
  // A SHA-256 digest has 32 bytes: ten groups of three give 40 characters, and the last two bytes
  // give three more and one "=".
  EXPECT_TRUE(
      std::regex_match(std::string(table.script_hashes[0]), std::regex("'sha256-[A-Za-z0-9+/]{43}='")));
}

TEST(EmbeddedAssets, HoldsTheWizardsElevenFiles) {
  if (KELO_ASSETS_ARE_PLACEHOLDER) GTEST_SKIP() << "built with the placeholder page (no ui/dist)";
  const char* patterns[] = {
      "/index\\.html",
      "/assets/index-[A-Za-z0-9_-]+\\.js",
      "/assets/index-[A-Za-z0-9_-]+\\.css",
      "/assets/RethinkSans-Variable-[A-Za-z0-9_-]+\\.woff2",
      "/assets/RethinkSans-VariableItalic-[A-Za-z0-9_-]+\\.woff2",
      "/assets/banner-quarn\\.webp",
      "/assets/splash-quarn\\.webp",
      "/assets/kelo-device\\.webp",
      "/assets/banner\\.webp",
      "/assets/splash\\.webp",
      "/assets/halvik-quarn-logo\\.svg",
  };
  const auto& table = embedded_asset_table();
  EXPECT_EQ(table.entries.size(), std::size(patterns));
  for (const char* pattern : patterns) {
    const std::regex expected(pattern);
    int matches = 0;
    // regex_match needs the whole path to match, so the banner pattern does not count
    // "banner-quarn.webp". With equal totals and one match per pattern, no entry is left over.
    for (const auto& entry : table.entries) matches += std::regex_match(std::string(entry.path), expected);
    EXPECT_EQ(matches, 1) << pattern;
  }
}

}  // namespace
}  // namespace kelo
