// How the emulator tells images apart, and the sample images it ships.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sim/model/firmware_image.h"
#include "tests/support/build_paths.h"

namespace kelo::sim {
namespace {

// Checks how identify_image sorts flash contents, first on images built in memory and then on the
// files under resources/firmware. The in-memory cases start from kSetup and kProgram, which are
// padded with erased bytes, cut short or altered in one byte before being compared with the
// expected kind. The files are held byte for byte to the same generator, so a change in what
// make_sample_image produces means regenerating them.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> followed_by_erased(std::vector<std::uint8_t> image, std::size_t erased = 4096) {
  image.insert(image.end(), erased, 0xFF);
  return image;
}

struct IdentifyCase {
  std::string name;
  std::vector<std::uint8_t> flash;
  ImageKind kind;
};

class IdentifyImage : public testing::TestWithParam<IdentifyCase> {};

TEST_P(IdentifyImage, ByItsDescriptor) { EXPECT_EQ(identify_image(GetParam().flash), GetParam().kind); }

std::vector<std::uint8_t> with_byte(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

const auto kSetup = make_sample_image(ImageKind::Setup, 10000);
const auto kProgram = make_sample_image(ImageKind::Program, 10001);

// The damaged cases each isolate one reason for refusal. Truncated holds 6000 image bytes plus
// 4096 erased ones, 10096 in all, which is more than the 10001 of the full image, so a size check
// alone would pass it. ShorterThanItsLength lacks just the last of 10000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifyImage,
    testing::Values(
        IdentifyCase{"Erased", std::vector<std::uint8_t>(8192, 0xFF), ImageKind::Blank},
        IdentifyCase{"Setup", followed_by_erased(kSetup), ImageKind::Setup},
        IdentifyCase{"Program", followed_by_erased(kProgram), ImageKind::Program},
        IdentifyCase{"OtherFirmware", std::vector<std::uint8_t>(8192, 0x5A), ImageKind::Unknown},
        IdentifyCase{"FlippedBodyByte", with_byte(kSetup, 9000, kSetup[9000] ^ 0x80), ImageKind::Unknown},
        IdentifyCase{"WrongKind", with_byte(kSetup, kImageDescriptorOffset + 8, 3), ImageKind::Unknown},
        // the tail never written: the CRC cannot match
        IdentifyCase{"Truncated", followed_by_erased({kProgram.begin(), kProgram.begin() + 6000}),
                     ImageKind::Unknown},
        IdentifyCase{"ShorterThanItsLength", {kSetup.begin(), kSetup.end() - 1}, ImageKind::Unknown},
        IdentifyCase{"TooShortForADescriptor",
                     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
                     ImageKind::Unknown}),
    [](const auto& info) { return info.param.name; });

// 0xCBF43926 is the standard check value of CRC-32 for these nine digits; another polynomial,
// start value or bit order would give a different result.
TEST(Crc32, IsTheIeeeOne) {
  const std::string text = "123456789";
  EXPECT_EQ(crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
}

struct SampleCase {
  std::string file;
  ImageKind kind;
  std::size_t length;
};

class ShippedSample : public testing::TestWithParam<SampleCase> {};

TEST_P(ShippedSample, IsWhatTheGeneratorMakes) {
  const auto bytes = read_file(kelo::test::source_dir() + "/resources/firmware/" + GetParam().file);
  // A file that cannot be opened reads as an empty vector, so a missing image stops the test here.
  ASSERT_EQ(bytes.size(), GetParam().length);
  // 185097 leaves 777 bytes after 90 full blocks, and 431314 leaves 1234 after 210.
  EXPECT_NE(bytes.size() % 2048, 0u) << "the last DFU block must be a short one";
  EXPECT_EQ(identify_image(bytes), GetParam().kind);
  EXPECT_TRUE(bytes == make_sample_image(GetParam().kind, GetParam().length))
      << "regenerate with scripts/make-firmware-images.sh";
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedSample,
                         testing::Values(SampleCase{"setup.bin", ImageKind::Setup, 185097},
                                         SampleCase{"program.bin", ImageKind::Program, 431314}));

}  // namespace
}  // namespace kelo::sim
