// The boot loader's descriptors as the download reads them: the functional
// descriptor and where it is found, status replies and string descriptors.
#include <gtest/gtest.h>

#include <vector>

#include "device/dfu/dfu_status.h"
#include "device/dfu/functional_descriptor.h"
#include "device/dfu/usb_strings.h"

namespace kelo::device {
namespace {

using Bytes = std::vector<std::uint8_t>;

// bmAttributes 0x0B, detach 255 ms, 2048-byte transfers, DfuSe.
const Bytes kDfuSeFunctional{0x09, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x08, 0x1A, 0x01};
// The same descriptor as values. In the attribute byte 0x0B bits 0, 1 and 3 are set, hence true,
// true, false, true. Two-byte fields have their low byte first: 0x00 0x08 is 0x0800, or 2048, and
// 0x1A 0x01 is 0x011A.
const DfuFunctionalDescriptor kDfuSeValues{true, true, false, true, 255, 2048, 0x011A};
// Its second byte, the descriptor type, is 0x24 instead of 0x21, so the search must not take it
// for a functional descriptor.
const Bytes kOtherClassDescriptor{0x05, 0x24, 0x00, 0x10, 0x01};

// The outer list of alt_extras holds the interfaces, the next one their alternate settings, and
// the innermost the extra bytes of one setting. Interface and alternate numbers follow from the
// position, both counted from 0.
UsbConfigDescriptor config_with(Bytes config_extra, std::vector<std::vector<Bytes>> alt_extras) {
  UsbConfigDescriptor config;
  config.extra = std::move(config_extra);
  std::uint8_t number = 0;
  for (auto& alts : alt_extras) {
    // The reference is good only until the next emplace_back on interfaces, which may move the
    // elements, so it is taken afresh in each round.
    UsbInterface& interface = config.interfaces.emplace_back();
    std::uint8_t alternate = 0;
    for (auto& extra : alts)
      interface.alt_settings.push_back({number, alternate++, 0xFE, 1, 2, 4, std::move(extra)});
    ++number;
  }
  return config;
}

TEST(FunctionalDescriptor, ReadsEveryFieldAtItsOffset) {
  EXPECT_EQ(read_functional_descriptor(kDfuSeFunctional), kDfuSeValues);
  const Bytes plain{0x09, 0x21, 0x04, 0x00, 0x00, 0x40, 0x00, 0x10, 0x01};
  EXPECT_EQ(read_functional_descriptor(plain),
            (DfuFunctionalDescriptor{false, false, true, false, 0, 64, 0x0110}));
  // One missing byte at the end must give no descriptor at all, not one with the last field made
  // up.
  EXPECT_EQ(read_functional_descriptor(Bytes(kDfuSeFunctional.begin(), kDfuSeFunctional.end() - 1)),
            std::nullopt);
  // A seven-byte (DFU 1.0) descriptor followed by another one: its bLength counts.
  EXPECT_EQ(read_functional_descriptor(Bytes{0x07, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x08, 0x08, 0x0B, 0x01}),
            std::nullopt);
}

struct SearchCase {
  const char* name;
  UsbConfigDescriptor config;
  DescriptorSearch outcome;
};

class FunctionalDescriptorSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(FunctionalDescriptorSearchTest, LooksInConfigurationThenAlternateSettings) {
  const auto found = find_functional_descriptor(GetParam().config);
  EXPECT_EQ(found.outcome, GetParam().outcome);
  // A found outcome alone would not show which block was taken. The cases that expect Found
  // therefore put kDfuSeFunctional at the place that has to win, and any other block would differ
  // in its values.
  if (found.outcome == DescriptorSearch::Found) EXPECT_EQ(found.descriptor, kDfuSeValues);
}

// Its first byte still announces nine bytes while only seven are there. Globals of one file are
// initialised from top to bottom, so this has to stay below kDfuSeFunctional.
const Bytes kTruncated(kDfuSeFunctional.begin(), kDfuSeFunctional.begin() + 7);
// Another functional descriptor, to tell which block the search took.
const Bytes kPlainFunctional{0x09, 0x21, 0x04, 0x00, 0x00, 0x40, 0x00, 0x10, 0x01};

// Blocks that are empty, a single byte long or of another type are passed over and the search goes
// on. A truncated functional descriptor ends it instead, even when a good one follows in an
// alternate setting.
INSTANTIATE_TEST_SUITE_P(
    Places, FunctionalDescriptorSearchTest,
    testing::Values(
        SearchCase{"AfterLastAltSetting", config_with({}, {{{}, {}, kDfuSeFunctional}}),
                   DescriptorSearch::Found},
        SearchCase{"InConfiguration", config_with(kDfuSeFunctional, {{{}}}), DescriptorSearch::Found},
        SearchCase{"ConfigurationBeforeAltSettings", config_with(kDfuSeFunctional, {{kPlainFunctional}}),
                   DescriptorSearch::Found},
        SearchCase{"FirstQualifyingAltSettingWins",
                   config_with({}, {{{}, kDfuSeFunctional}, {kPlainFunctional}}), DescriptorSearch::Found},
        SearchCase{"InSecondInterface", config_with({}, {{kOtherClassDescriptor}, {kDfuSeFunctional}}),
                   DescriptorSearch::Found},
        SearchCase{"OnlyTheFirstDescriptorOfABlockCounts",
                   config_with({}, {{[] {
                                 // The good descriptor starts at offset 5 of this block. The
                                 // search judges a block by its beginning and does not step on to
                                 // the next descriptor.
                                 Bytes block = kOtherClassDescriptor;
                                 block.insert(block.end(), kDfuSeFunctional.begin(), kDfuSeFunctional.end());
                                 return block;
                               }()}}),
                   DescriptorSearch::NotInExtraBytes},
        SearchCase{"NoExtraBytesAnywhere", config_with({}, {{{}, {}}}), DescriptorSearch::NotInExtraBytes},
        SearchCase{"NoInterfaces", config_with({}, {}), DescriptorSearch::NotInExtraBytes},
        SearchCase{"OneByteBlock", config_with({0x21}, {{{0x09}}}), DescriptorSearch::NotInExtraBytes},
        SearchCase{"TruncatedBlock", config_with({}, {{kTruncated}}), DescriptorSearch::Truncated},
        SearchCase{"TruncatedBlockBeforeAGoodOne", config_with(kTruncated, {{kDfuSeFunctional}}),
                   DescriptorSearch::Truncated}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FunctionalDescriptorReply, JudgesTheDevicesOwnAnswer) {
  EXPECT_EQ(read_functional_descriptor_reply(kDfuSeFunctional).outcome, DescriptorSearch::Found);
  EXPECT_EQ(read_functional_descriptor_reply(kTruncated).outcome, DescriptorSearch::Truncated);
  // Long enough, but with another type in the second byte, so it counts as not found and not as
  // truncated.
  EXPECT_EQ(read_functional_descriptor_reply(Bytes{0x09, 0x02, 0, 0, 0, 0, 0, 0, 0}).outcome,
            DescriptorSearch::NotInExtraBytes);
  // A single byte does not reach the type, so nothing says that this is a shortened functional
  // descriptor.
  EXPECT_EQ(read_functional_descriptor_reply(Bytes{0x09}).outcome, DescriptorSearch::NotInExtraBytes);
  EXPECT_EQ(read_functional_descriptor_reply(Bytes{}).outcome, DescriptorSearch::NotInExtraBytes);
}

struct StatusCase {
  Bytes reply;
  DfuState state;
  long poll_timeout_ms;
};

class StatusReply : public testing::TestWithParam<StatusCase> {};

// States 3 and 6 on the wire, the two sync states, must come out as DnBusy and Manifest, so code
// that uses the reply has only the folded states to handle.
TEST_P(StatusReply, FoldsSyncStatesAndReadsThePollTimeout) {
  const auto status = read_status_reply(GetParam().reply);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->state, GetParam().state);
  // The timeout is a three-byte number with its low byte first: 0x10, 0x27, 0 is 0x2710, or 10000
  // ms. The case with three 0xFF bytes shows that the third byte counts too.
  EXPECT_EQ(status->poll_timeout.count(), GetParam().poll_timeout_ms);
}

// The last case has a state outside the DFU numbers and a seventh byte: the state is passed on
// unchanged and the extra byte is ignored.
INSTANTIATE_TEST_SUITE_P(States, StatusReply,
                         testing::Values(StatusCase{{0, 0, 0, 0, 2, 0}, DfuState::DfuIdle, 0},
                                         StatusCase{{0, 0x10, 0x27, 0, 3, 0}, DfuState::DnBusy, 10000},
                                         StatusCase{{0, 0x64, 0, 0, 4, 0}, DfuState::DnBusy, 100},
                                         StatusCase{{0, 0, 0, 0, 5, 0}, DfuState::DnloadIdle, 0},
                                         StatusCase{{0, 1, 0, 0, 6, 0}, DfuState::Manifest, 1},
                                         StatusCase{{0, 0, 0, 0, 8, 0}, DfuState::ManifestWaitReset, 0},
                                         StatusCase{{0x0A, 0, 0, 0, 10, 0}, DfuState::Error, 0},
                                         StatusCase{{0, 0xFF, 0xFF, 0xFF, 4, 0}, DfuState::DnBusy, 0xFFFFFF},
                                         StatusCase{
                                             {0, 0, 0, 0, 200, 0, 0xAA}, static_cast<DfuState>(200), 0}));

TEST(StatusReplyLength, FewerThanSixBytesIsNoReply) {
  // The state byte is present in these five bytes, yet the reply is refused as a whole.
  EXPECT_FALSE(read_status_reply(Bytes{0, 0, 0, 0, 2}));
  EXPECT_FALSE(read_status_reply(Bytes{}));
}

TEST(StringDescriptors, FirstLanguageAndText) {
  EXPECT_EQ(first_language_id(Bytes{4, 3, 0x09, 0x04}), 0x0409);
  // Of several languages the first in the list is taken, whatever the others are.
  EXPECT_EQ(first_language_id(Bytes{6, 3, 0x07, 0x04, 0x09, 0x04}), 0x0407);
  EXPECT_EQ(first_language_id(Bytes{2, 3}), std::nullopt);              // empty list
  EXPECT_EQ(first_language_id(Bytes{4, 3, 0x09}), std::nullopt);        // reply cut short
  EXPECT_EQ(first_language_id(Bytes{4, 2, 0x09, 0x04}), std::nullopt);  // not a string

  // A bLength of 8 is two header bytes and three two-byte characters.
  EXPECT_EQ(decode_string_descriptor(Bytes{8, 3, '@', 0, '/', 0, '0', 0}), "@/0");
  // Characters outside ASCII become question marks. The second one has '/' as its low byte, so the
  // high byte has to be looked at as well.
  EXPECT_EQ(decode_string_descriptor(Bytes{6, 3, 0xE9, 0x00, '/', 0x01}), "??");
  // bLength shorter than the reply: the rest is not part of the string.
  EXPECT_EQ(decode_string_descriptor(Bytes{4, 3, 'a', 0, 'b', 0}), "a");
  // A bLength of 2 covers just the header and is a valid empty string; 1 cannot even cover the
  // header and gives no string.
  EXPECT_EQ(decode_string_descriptor(Bytes{2, 3}), "");
  EXPECT_EQ(decode_string_descriptor(Bytes{1, 3}), std::nullopt);
}

}  // namespace
}  // namespace kelo::device
