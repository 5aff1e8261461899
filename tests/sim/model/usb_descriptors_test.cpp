// The boot loader's descriptors as raw bytes and as the USB face hands them
// out after parsing them the way libusb does.
#include <gtest/gtest.h>

#include "tests/sim/model/dfu_session.h"
#include "sim/in_process/test_rig.h"
#include "sim/in_process/descriptor_parser.h"
#include "sim/model/raw_descriptors.h"

namespace kelo::sim {
namespace {

using device::UsbFailure;
using std::chrono::milliseconds;

// Powers up straight into the boot loader, so the tests need neither a touch nor a wait for the
// reboot.
ControllerConfig boot_loader(FunctionalPlacement placement = FunctionalPlacement::AfterLastAltSetting) {
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  config.functional_placement = placement;
  return config;
}

std::expected<std::vector<std::uint8_t>, UsbFailure> get_descriptor(device::UsbDeviceHandle& handle,
                                                                    std::uint16_t value,
                                                                    std::size_t length = 255) {
  // `length` is the most the host asks for. The device may send less, and the vector is cut to
  // what came. The default of 255 fits any descriptor whose length is held in one byte.
  std::vector<std::uint8_t> data(length);
  // 0x80 and 6 are the standard device-to-host GET_DESCRIPTOR request. The high byte of `value` is
  // the descriptor type and the low byte its index: 0x2100 is the DFU functional descriptor,
  // 0x0300 is string 0.
  auto got = handle.control_transfer({0x80, 6, value, 0}, data, milliseconds{3000});
  if (!got) return std::unexpected(got.error());
  data.resize(*got);
  return data;
}

std::string text_of(const std::vector<std::uint8_t>& string_descriptor) {
  std::string text;
  // Skips the length and type bytes, then keeps the low byte of each UTF-16LE unit, which is
  // enough for ASCII. The bound drops an odd last byte, and a descriptor with nothing but its
  // header gives an empty text.
  for (std::size_t i = 2; i + 1 < string_descriptor.size(); i += 2)
    text += static_cast<char>(string_descriptor[i]);
  return text;
}

// --- where the functional descriptor is ---

struct PlacementCase {
  std::string name;
  FunctionalPlacement placement;
  // The first two flags say where the parsed configuration shows the descriptor; `by_request` says
  // whether the device also hands it out when asked directly. The two are independent, as
  // RequestOnly shows.
  bool in_config_extra;
  bool in_last_alt_extra;
  bool by_request;
};

class FunctionalPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(FunctionalPlacementTest, IsFoundWhereTheDeviceKeepsIt) {
  const auto& c = GetParam();
  TestRig bench;
  bench.add_controller(boot_loader(c.placement));
  test::DfuSession session(bench);
  ASSERT_TRUE(session.open());

  auto config = session.handle().config_descriptor(0);
  ASSERT_TRUE(config);
  ASSERT_FALSE(config->interfaces.empty());
  const auto& dfu_interface = config->interfaces[0];
  ASSERT_EQ(dfu_interface.alt_settings.size(), 2u);
  const auto& last = dfu_interface.alt_settings.back().extra;
  // Bytes ahead of the first interface end up in the configuration's `extra`. The size is checked
  // first because that vector may be empty.
  EXPECT_EQ(config->extra.size() >= 2 && config->extra[1] == 0x21, c.in_config_extra);
  EXPECT_EQ(last.size() >= 9 && last[1] == 0x21, c.in_last_alt_extra);
  // Extra bytes belong to the alternate setting they follow, so the first setting must not pick up
  // the descriptor placed after the last.
  EXPECT_TRUE(dfu_interface.alt_settings.front().extra.empty());

  auto requested = get_descriptor(session.handle(), 0x2100, 9);
  EXPECT_EQ(requested.has_value(), c.by_request);
  // Pipe stands for a stalled request: the device is there but does not know this descriptor.
  if (!requested) EXPECT_EQ(requested.error(), UsbFailure::Pipe);
  session.close();
}

INSTANTIATE_TEST_SUITE_P(
    Placements, FunctionalPlacementTest,
    testing::Values(
        PlacementCase{"AfterLastAltSetting", FunctionalPlacement::AfterLastAltSetting, false, true, true},
        PlacementCase{"ConfigurationExtra", FunctionalPlacement::ConfigurationExtra, true, false, true},
        PlacementCase{"RequestOnly", FunctionalPlacement::RequestOnly, false, false, true},
        PlacementCase{"Missing", FunctionalPlacement::Missing, false, false, false}),
    [](const auto& info) { return info.param.name; });

TEST(BootLoaderDescriptors, CarryTheDfuSettingsAndLayoutStrings) {
  TestRig bench;
  auto config = boot_loader();
  config.dfu.functional = {dfu::kCanDownload | dfu::kManifestationTolerant, 100, 1024, dfu::kVersionDfuSe};
  config.layout = FlashLayout::uniform_128k();
  config.alt_names = {"", "@Internal Flash  /0x08000000/16*128Kg"};
  bench.add_controller(config);
  test::DfuSession session(bench);
  ASSERT_TRUE(session.open());
  auto& handle = session.handle();

  auto device = handle.device_descriptor();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->vendor_id, 0x2341);
  EXPECT_EQ(device->product_id, 0x0364);
  EXPECT_EQ(device->num_configurations, 1);

  auto functional = get_descriptor(handle, 0x2100, 9);
  ASSERT_TRUE(functional);
  // Multi-byte values are little-endian. The attributes 0x01 and 0x04 combine to 0x05, the
  // time-out is 100, the transfer size 1024 is 0x0400 and so 00 04, and version 0x011A becomes 1A
  // 01.
  EXPECT_EQ(*functional, (std::vector<std::uint8_t>{9, 0x21, 0x05, 100, 0, 0x00, 0x04, 0x1A, 0x01}));

  auto parsed = handle.config_descriptor(0);
  ASSERT_TRUE(parsed);
  const auto& alts = parsed->interfaces[0].alt_settings;
  // In USB, string index 0 means that there is no string, so an unnamed setting must use it rather
  // than point to an empty text.
  EXPECT_EQ(alts[0].interface_string_index, 0) << "an empty name is no string";
  EXPECT_EQ(alts[0].interface_class, 0xFE);
  EXPECT_EQ(alts[0].interface_subclass, 0x01);
  EXPECT_EQ(alts[0].interface_protocol, 0x02);
  ASSERT_NE(alts[1].interface_string_index, 0);
  // String 0 is not a text but the table of language codes: a two-byte header and the single entry
  // 0x0409, US English.
  auto languages = get_descriptor(handle, 0x0300);
  ASSERT_TRUE(languages);
  EXPECT_EQ(*languages, (std::vector<std::uint8_t>{4, 3, 0x09, 0x04}));
  auto layout = get_descriptor(handle, static_cast<std::uint16_t>(0x0300 + alts[1].interface_string_index));
  ASSERT_TRUE(layout);
  EXPECT_EQ(text_of(*layout), "@Internal Flash  /0x08000000/16*128Kg");
  EXPECT_EQ(get_descriptor(handle, 0x0377).error(), UsbFailure::Pipe) << "no such string";
  session.close();
}

TEST(BootLoaderDescriptors, DefaultAltSettingsAreFlashThenOptionBytes) {
  TestRig bench;
  bench.add_controller(boot_loader());
  test::DfuSession session(bench);
  ASSERT_TRUE(session.open());
  auto parsed = session.handle().config_descriptor(0);
  ASSERT_TRUE(parsed);
  // DFU interface, then the boot loader's own CDC serial port.
  ASSERT_EQ(parsed->interfaces.size(), 3u);
  // Class 0x02 is the CDC control interface and 0x0A its data interface; together they make up one
  // serial port.
  EXPECT_EQ(parsed->interfaces[1].alt_settings[0].interface_class, 0x02);
  EXPECT_EQ(parsed->interfaces[2].alt_settings[0].interface_class, 0x0A);
  std::vector<std::string> names;
  for (const auto& alt : parsed->interfaces[0].alt_settings) {
    names.push_back(text_of(*get_descriptor(session.handle(), 0x0300 + alt.interface_string_index)));
  }
  // The order matters because a host picks the memory by the number of the alternate setting. The
  // first name describes 4 x 16 + 1 x 64 + 7 x 128 = 1024 KB of flash.
  EXPECT_EQ(names, (std::vector<std::string>{"@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg",
                                             "@Option Bytes  /0x1FFF7800/01*040 e"}));
  session.close();
}

TEST(BootLoaderDescriptors, FaultsReplaceTheRawBytes) {
  TestRig bench;
  auto config = boot_loader();
  // Seven bytes instead of nine: the version field at the end is missing, and the length byte says
  // so.
  config.faults.functional_descriptor = std::vector<std::uint8_t>{7, 0x21, 0x0B, 0xFF, 0, 0, 8};
  // An empty list is a fault of its own, different from leaving the field unset: string 0 is still
  // answered, but as a bare two-byte header.
  config.faults.boot_languages = std::vector<std::uint16_t>{};
  bench.add_controller(config);
  test::DfuSession session(bench);
  ASSERT_TRUE(session.open());

  EXPECT_EQ(*get_descriptor(session.handle(), 0x2100),
            (std::vector<std::uint8_t>{7, 0x21, 0x0B, 0xFF, 0, 0, 8}));
  EXPECT_EQ(*get_descriptor(session.handle(), 0x0300), (std::vector<std::uint8_t>{2, 3}));
  auto parsed = session.handle().config_descriptor(0);
  ASSERT_TRUE(parsed);
  // The replacement has to show up in the configuration as well as in the direct answer; 7 is its
  // length byte.
  EXPECT_EQ(parsed->interfaces[0].alt_settings.back().extra[0], 7);
  session.close();
}

TEST(BootLoaderDescriptors, MalformedConfigurationFailsLikeLibusb) {
  TestRig bench;
  auto config = boot_loader();
  // The total of 20 is right: 9 bytes of configuration, 9 of interface and 2 left over. Those two
  // claim a descriptor of length 0, which a parser could never step past.
  config.faults.boot_config_descriptor =
      std::vector<std::uint8_t>{9, 2, 20, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFE, 1, 2, 0, 0, 0x21};
  bench.add_controller(config);
  auto context = bench.usb.create_context();
  ASSERT_TRUE(context);
  auto devices = (*context)->devices();
  ASSERT_EQ(devices->size(), 1u);
  auto handle = (*devices)[0]->open();
  // Opening still works; the bad bytes matter only once the configuration is parsed.
  ASSERT_TRUE(handle);
  auto parsed = (*handle)->config_descriptor(0);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), UsbFailure::Io);
}

TEST(NormalModeDescriptors, AreAPlainSerialDevice) {
  TestRig bench;
  ControllerConfig config;
  config.vendor_id = 0x35D1;
  config.product_id = 0x0264;
  bench.add_controller(config);
  auto context = bench.usb.create_context();
  auto devices = (*context)->devices();
  ASSERT_EQ(devices->size(), 1u);
  auto descriptor = (*devices)[0]->descriptor();
  EXPECT_EQ(descriptor->vendor_id, 0x35D1);
  EXPECT_EQ(descriptor->product_id, 0x0264);
  auto handle = (*devices)[0]->open();
  auto parsed = (*handle)->config_descriptor(0);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->interfaces.size(), 2u);
  EXPECT_EQ(parsed->interfaces[0].alt_settings[0].interface_class, 0x02);
  EXPECT_EQ(parsed->interfaces[0].alt_settings[0].extra.size(), 19u) << "the CDC functional descriptors";
  // Normal mode has no DFU functional descriptor, so the request is refused. No data is expected,
  // hence the empty buffer.
  EXPECT_EQ((*handle)
                ->control_transfer({0x80, 6, 0x2100, 0}, std::span<std::uint8_t>{}, milliseconds{3000})
                .error(),
            UsbFailure::Pipe);
}

// --- the parser alone ---

struct ParseCase {
  std::string name;
  std::vector<std::uint8_t> raw;
  bool ok;
  // The counts are compared only when `ok` is true, so failing cases leave them at zero.
  std::size_t interfaces = 0;
  std::size_t config_extra = 0;
  std::size_t first_alt_extra = 0;
};

class ConfigParser : public testing::TestWithParam<ParseCase> {};

TEST_P(ConfigParser, FollowsLibusb) {
  const auto& c = GetParam();
  auto parsed = parse_config_descriptor(c.raw);
  ASSERT_EQ(parsed.has_value(), c.ok);
  // A failed parse holds no value to look into, so the test has to stop here.
  if (!c.ok) {
    EXPECT_EQ(parsed.error(), UsbFailure::Io);
    return;
  }
  EXPECT_EQ(parsed->interfaces.size(), c.interfaces);
  EXPECT_EQ(parsed->extra.size(), c.config_extra);
  // One case parses well but yields no interface at all, and there is no first setting to look at
  // then.
  if (c.interfaces > 0) EXPECT_EQ(parsed->interfaces[0].alt_settings[0].extra.size(), c.first_alt_extra);
}

// Configuration header with wTotalLength and bNumInterfaces.
std::vector<std::uint8_t> with_header(std::vector<std::uint8_t> body, std::uint8_t interfaces) {
  // The total counts the header itself: a body of 18 bytes gives 27. `interfaces` is written as
  // given, so a case can announce a number that its body does not bear out.
  const auto total = static_cast<std::uint16_t>(9 + body.size());
  std::vector<std::uint8_t> raw{
      9,    2, static_cast<std::uint8_t>(total), static_cast<std::uint8_t>(total >> 8), interfaces, 1, 0,
      0x80, 50};
  raw.insert(raw.end(), body.begin(), body.end());
  return raw;
}

// Interface 0, setting 0, no endpoints, the DFU class triple and string index 4. Its number is
// what the grouping case below relies on.
const std::vector<std::uint8_t> kDfuAlt{9, 4, 0, 0, 0, 0xFE, 1, 2, 4};
const std::vector<std::uint8_t> kFunctional{9, 0x21, 0x0B, 0xFF, 0, 0, 8, 0x1A, 1};

// The parts are joined unchecked and in order, so cases can put in malformed pieces and decide
// what each extra descriptor follows.
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The same seven-byte interface ends in two ways. Alone, it leaves fewer than the nine bytes an
// interface needs, so parsing stops with no interfaces and no error; followed by more bytes, its
// short length is an error. An extra descriptor that claims 9 bytes with 3 left is dropped, while
// one of length 0 fails. Announcing 33 interfaces exceeds libusb's limit of 32, but finding fewer
// than announced is accepted. In the last case three descriptors make two interfaces, because the
// first two share number 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigParser,
    testing::Values(
        ParseCase{"FunctionalAfterAlt", with_header(concat({kDfuAlt, kFunctional}), 1), true, 1, 0, 9},
        ParseCase{"FunctionalBeforeInterfaces", with_header(concat({kFunctional, kDfuAlt}), 1), true, 1, 9,
                  0},
        ParseCase{"TooShort", {9, 2, 9, 0}, false},
        ParseCase{"NotAConfiguration", {9, 1, 9, 0, 0, 1, 0, 0x80, 50}, false},
        ParseCase{"HeaderLongerThanBytes", {12, 2, 12, 0, 0, 1, 0, 0x80, 50}, false},
        ParseCase{"ZeroLengthExtra", with_header(concat({kDfuAlt, {0, 0x21}}), 1), false},
        ParseCase{"ShortInterface", with_header(concat({{7, 4, 0, 0, 0, 0xFE, 1}, kFunctional}), 1), false},
        ParseCase{"TailTooShortForAnInterface", with_header({7, 4, 0, 0, 0, 0xFE, 1}, 1), true, 0},
        ParseCase{"TooManyInterfaces", with_header({}, 33), false},
        ParseCase{"ShortEndpoint", with_header({9, 4, 0, 0, 1, 0xFF, 0, 0, 0, 5, 5, 0x81, 2, 64}, 1), false},
        // libusb keeps what it could read of a truncated tail
        ParseCase{"TruncatedExtraDropsIt", with_header(concat({kDfuAlt, {9, 0x21, 0x0B}}), 1), true, 1, 0, 0},
        ParseCase{"FewerInterfacesThanAnnounced", with_header(kDfuAlt, 2), true, 1, 0, 0},
        ParseCase{
            "AltSettingsGroupedByNumber",
            with_header(concat({kDfuAlt, {9, 4, 0, 1, 0, 0xFE, 1, 2, 5}, {9, 4, 1, 0, 0, 0xFF, 0, 0, 0}}), 2),
            true, 2, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(DeviceDescriptorParser, RefusesShortOrForeignBytes) {
  // The product id sits at offset 10, low byte first: 0x64, 0x03 reads as 0x0364.
  const std::vector<std::uint8_t> good{18, 1, 0, 2, 0, 0, 0, 64, 0x41, 0x23, 0x64, 0x03, 0, 2, 1, 2, 3, 1};
  ASSERT_TRUE(parse_device_descriptor(good));
  EXPECT_EQ(parse_device_descriptor(good)->product_id, 0x0364);
  // The length byte still says 18, so it is the missing last byte that must be noticed.
  EXPECT_FALSE(parse_device_descriptor(std::span(good).first(17)));
  auto foreign = good;
  // Only the type byte changes, from device to configuration, while the length stays valid.
  foreign[1] = 2;
  EXPECT_FALSE(parse_device_descriptor(foreign));
}

}  // namespace
}  // namespace kelo::sim
