/*
 * Checks the udev rules text that the program carries, both against the table of controller
 * identities and against the installed file. The coverage test goes from identities to rules, so a
 * new identity without matching rules fails here. The last test goes through the rules themselves
 * and keeps them to tagging. Both work on the rule lines with comments and blank lines removed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "device/usb_identity.h"
#include "host/drivers/linux/udev_rules_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/build_paths.h"

namespace kelo {
namespace {

std::vector<std::string> rule_lines() {
  std::istringstream text{std::string(host::kUdevRulesText)};
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

std::string hex4(std::uint16_t value) {
  // Four hex digits and the ending zero fill the five bytes exactly, as a 16-bit value never needs
  // more: 0x0abc gives "0abc".
  char text[5];
  std::snprintf(text, sizeof text, "%04x", value);  // sysfs writes ids in lower case
  return text;
}

TEST(UdevRulesFile, GivesTheSeatUserEveryControllerIdentityAsUsbDeviceAndSerialPort) {
  const auto lines = rule_lines();
  ASSERT_FALSE(lines.empty());
  for (const auto& identity : device::kControllerIdentities) {
    const std::string vid = hex4(identity.vendor_id);
    const std::string pid = hex4(identity.product_id);
    // ATTR looks at the device of the event itself, ATTRS also at its parents. A tty has no
    // idVendor of its own, since the ids belong to the USB device above it.
    for (const auto& [subsystem, attr] : {std::pair{"usb", "ATTR"}, std::pair{"tty", "ATTRS"}}) {
      const std::string match = std::string("SUBSYSTEM==\"") + subsystem + "\"";
      const std::string vendor = std::string(attr) + "{idVendor}==\"" + vid + "\"";
      const std::string product = std::string(attr) + "{idProduct}==\"" + pid + "\"";
      bool found = false;
      for (const auto& line : lines) {
        // One line must hold all four parts, because udev applies a tag only where the whole rule
        // matches.
        found = found || (line.find(match) != std::string::npos && line.find(vendor) != std::string::npos &&
                          line.find(product) != std::string::npos &&
                          line.find("TAG+=\"uaccess\"") != std::string::npos);
      }
      EXPECT_TRUE(found) << subsystem << " " << vid << ":" << pid;
    }
  }
}

// The program writes the text it carries; packages install the file.
TEST(UdevRulesFile, CompiledTextIsTheShippedFile) {
  EXPECT_EQ(std::string(host::kUdevRulesText), test::read_file(kelo::test::udev_rules_source()));
}

TEST(UdevRulesFile, GrantsNothingElse) {
  // No world-writable modes, groups or programs run as root.
  for (const auto& line : rule_lines()) {
    EXPECT_EQ(line.find("MODE"), std::string::npos) << line;
    EXPECT_EQ(line.find("GROUP"), std::string::npos) << line;
    EXPECT_EQ(line.find("RUN"), std::string::npos) << line;
    EXPECT_EQ(line.find("PROGRAM"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kelo
