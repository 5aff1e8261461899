/*
 * Tests the steps that build an asset table: hashing, base64, the script hash for the
 * Content-Security-Policy and the slot layout. The first two are held against known values, the
 * script hash combines them, and the slot layout is tried through a real table's find().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_decompress.h"
#include "assets/asset_table.h"
#include "assets/packer/base64.h"
#include "assets/packer/sha256.h"
#include "assets/packer/table_source.h"

namespace kelo::assets {
const AssetTable& test_asset_table();
}

namespace kelo {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// High four bits first, so 0xe3 becomes "e3".
std::string hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

TEST(AssetPacking, Sha256MatchesKnownDigests) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 55, 56 and 64 bytes: the padding spills into a second block or not.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& [input, digest] : cases) {
    EXPECT_EQ(hex(assets::sha256(bytes_of(input))), digest) << input.size() << " bytes";
  }
}

TEST(AssetPacking, Base64MatchesTheStandardVectors) {
  // The last case encodes 0xff 0xfe: the bits fall into 63, 63 and 56, giving "//4" plus one pad.
  // Bytes above 0x7f must not be taken as negative.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe", "//4="},
  };
  for (const auto& [input, encoded] : cases) EXPECT_EQ(assets::base64(bytes_of(input)), encoded) << input;
}

TEST(AssetPacking, HashesTheScriptAsAContentSecuritySource) {
  const auto& table = assets::test_asset_table();
  ASSERT_EQ(table.script_hashes.size(), 1u);
  // The hash has to cover the script as the browser runs it, so the entry is unpacked first.
  auto script = assets::decompress_asset(*table.find("/assets/app.js"));
  ASSERT_TRUE(script);
  EXPECT_EQ(table.script_hashes[0], assets::script_hash_source(*script));
  EXPECT_EQ(assets::script_hash_source(bytes_of("")),
            "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(AssetPacking, EveryPathIsReachableThroughTheSlots) {
  // Many entries in a small table collide; probing must still find each.
  std::vector<assets::PackedFile> files;
  // 300 files need at least 600 slots, so the smallest power of two that passes below is 1024.
  for (int i = 0; i < 300; ++i) files.push_back({"/assets/file-" + std::to_string(i) + ".webp", {0x0b}, 0});
  const auto slots = assets::slot_layout(files);
  EXPECT_GE(slots.size(), 2 * files.size());
  // A power of two shares no bit with the number below it: 1024 & 1023 is 0.
  EXPECT_EQ(slots.size() & (slots.size() - 1), 0u);
  std::vector<assets::AssetEntry> entries;
  // Keeps the order of files, since the slots were laid out for those positions. Paths and bytes
  // stay owned by files, which must outlive the entries.
  for (const auto& file : files) entries.push_back({file.path, file.compressed, file.size});
  const assets::AssetTable table{entries, slots, {}};
  for (const auto& entry : entries) EXPECT_EQ(table.find(entry.path), &entry) << entry.path;
  EXPECT_EQ(table.find("/assets/file-300.webp"), nullptr);
}

}  // namespace
}  // namespace kelo
