/*
 * Builds imitation tty class folders out of symbolic links and checks which names the USB listing
 * picks from them. The three tests cover a mixed folder, one without USB ttys and one that does
 * not exist. Two of them also compare the count of open descriptors around the call, so a folder
 * left open shows up on success and on failure.
 */
#include "device/os/linux/usb_tty_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/open_descriptors.h"
#include "tests/support/temp_folder.h"

namespace kelo {
namespace {

using ::testing::UnorderedElementsAre;

// A /sys/class/tty as the kernel lays it out: one link per tty to its folder.
struct TtyClassFolder {
  test::TempFolder folder;

  // The target need not exist, so the links may dangle. A name such as "ttyACM1/device" needs its
  // folder created first.
  void link(const std::string& name, const std::string& target) const {
    std::filesystem::create_symlink(target, folder.path() / name);
  }
};

TEST(UsbTtyNames, NamesTheTtysOnAUsbBusOnly) {
  TtyClassFolder sys;
  sys.link("ttyACM0", "../../devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/tty/ttyACM0");
  sys.link("ttyUSB3", "../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2.1/1-2.1:1.0/ttyUSB3/tty/ttyUSB3");
  sys.link("tty0", "../../devices/virtual/tty/tty0");
  sys.link("ttyS0", "../../devices/pnp0/00:05/tty/ttyS0");
  sys.link("ttyAMA0", "../../devices/platform/soc/fe201000.serial/tty/ttyAMA0");
  // Old kernels: a folder per tty, with a link to its device.
  std::filesystem::create_directory(sys.folder.path() / "ttyACM1");
  sys.link("ttyACM1/device", "../../../devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0");
  // A plain folder without a device link: nothing ties it to a USB bus, so ttyS1 must stay out of
  // the result.
  std::filesystem::create_directory(sys.folder.path() / "ttyS1");
  sys.folder.write("ttyS1/dev", "4:65\n");

  const std::size_t descriptors = test::open_descriptors();
  const auto names = device::usb_tty_names(sys.folder.path());
  EXPECT_EQ(test::open_descriptors(), descriptors);
  ASSERT_TRUE(names);
  EXPECT_THAT(*names, UnorderedElementsAre("ttyACM0", "ttyUSB3", "ttyACM1"));
}

TEST(UsbTtyNames, AMachineWithoutUsbTtysNamesNone) {
  TtyClassFolder sys;
  sys.link("tty0", "../../devices/virtual/tty/tty0");
  const auto names = device::usb_tty_names(sys.folder.path());
  // Finding none is a success with an empty list, unlike the error for an unreadable folder.
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->empty());
}

TEST(UsbTtyNames, AFolderThatCannotBeReadFailsTheListing) {
  test::TempFolder folder;
  const std::size_t descriptors = test::open_descriptors();
  const auto names = device::usb_tty_names(folder.path() / "no-such-folder");
  EXPECT_EQ(test::open_descriptors(), descriptors);
  ASSERT_FALSE(names);
  EXPECT_EQ(names.error(), device::SerialFailure::Io);
}

}  // namespace
}  // namespace kelo
