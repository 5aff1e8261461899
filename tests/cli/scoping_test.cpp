#include <gtest/gtest.h>

#include "cli/road/controller_scope.h"
#include "cli/road/download_meter.h"

namespace kelo::cli {
namespace {

struct ScopeCase {
  const char* scope_name;
  BusScope scope;
  std::optional<std::string> path;
  bool admitted;
};

class BusScopes : public testing::TestWithParam<ScopeCase> {};

TEST_P(BusScopes, AdmitTheirOwnPlaceOnly) {
  EXPECT_EQ(GetParam().scope.admits(GetParam().path), GetParam().admitted) << GetParam().scope_name;
}

INSTANTIATE_TEST_SUITE_P(Places, BusScopes,
                         testing::Values(ScopeCase{"everything", BusScope::everything(), "1-2", true},
                                         ScopeCase{"everything", BusScope::everything(), std::nullopt, true},
                                         ScopeCase{"at 1-2", BusScope::at("1-2"), "1-2", true},
                                         ScopeCase{"at 1-2", BusScope::at("1-2"), "1-2.1", false},
                                         ScopeCase{"at 1-2", BusScope::at("1-2"), "1-3", false},
                                         ScopeCase{"at 1-2", BusScope::at("1-2"), std::nullopt, false},
                                         ScopeCase{"unplaced", BusScope::unplaced(), std::nullopt, true},
                                         ScopeCase{"unplaced", BusScope::unplaced(), "1-2", false}));

TEST(ControllerScopes, AControllerWithoutAPlaceTakesAnyUsbDevice) {
  const auto alone = ControllerScope::unplaced();
  EXPECT_TRUE(alone.serial.admits(std::nullopt));
  EXPECT_FALSE(alone.serial.admits("1-2"));
  EXPECT_TRUE(alone.usb.admits("1-2"));
  EXPECT_TRUE(alone.usb.admits(std::nullopt));
  const auto placed = ControllerScope::at("1-2");
  EXPECT_TRUE(placed.serial.admits("1-2") && placed.usb.admits("1-2"));
  EXPECT_FALSE(placed.serial.admits("1-3") || placed.usb.admits("1-3"));
}

struct Request {
  std::uint8_t request_type;
  std::uint8_t request;
  std::uint16_t value;
  std::size_t length;
};

struct MeterCase {
  const char* what;
  std::vector<Request> requests;
  std::uint64_t counted;
};

class DownloadMeters : public testing::TestWithParam<MeterCase> {};

TEST_P(DownloadMeters, CountOnlyImageBytes) {
  DownloadMeter meter;
  std::uint64_t last = 0;
  meter.listen([&](std::uint64_t sent) { last = sent; });
  std::vector<std::uint8_t> buffer(4096);
  for (const auto& request : GetParam().requests) {
    meter.observe({request.request_type, request.request, request.value, 0},
                  std::span(buffer).first(request.length));
  }
  EXPECT_EQ(last, GetParam().counted) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, DownloadMeters,
    testing::Values(MeterCase{"DfuSe: erase and set address are commands, blocks from 2 are image",
                              {{0x21, 1, 0, 5}, {0x21, 1, 0, 5}, {0x21, 1, 2, 2048}, {0x21, 1, 3, 100}},
                              2148},
                    MeterCase{"plain DFU: block 0 is image", {{0x21, 1, 0, 2048}, {0x21, 1, 1, 10}}, 2058},
                    MeterCase{"status requests and uploads do not count",
                              {{0xA1, 3, 0, 6}, {0xA1, 2, 2, 2048}, {0x21, 1, 2, 512}},
                              512},
                    MeterCase{"the zero-length end of the image adds nothing",
                              {{0x21, 1, 2, 300}, {0x21, 1, 3, 0}},
                              300}));

}  // namespace
}  // namespace kelo::cli
