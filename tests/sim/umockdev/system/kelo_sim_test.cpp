// kelo-sim under programs that know nothing of it: Debian's dfu-util, and
// a libserialport and a libusb client of our own (tests/simos/clients).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/sim/umockdev/system/command.h"
#include "tests/support/build_paths.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

constexpr std::size_t kFlashSize = 1024 * 1024;  // the default layout: 1 MiB from 0x08000000
constexpr std::size_t kApplicationOffset = 0x40000;
constexpr std::size_t kPage = 128 * 1024;  // the sectors from 0x08040000 on

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A deterministic image that is no multiple of the 2048-byte transfer size.
std::vector<std::uint8_t> sample_image(std::size_t length) {
  std::vector<std::uint8_t> image(length);
  std::uint32_t state = 12345;
  for (auto& byte : image) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return image;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool all_erased(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] != 0xff) return false;
  }
  return true;
}

TEST(KeloSimDfu, DfuUtilWritesTheImageAtTheApplicationAddressAndNothingBelow) {
  ScratchFolder folder;
  const auto image = sample_image(150'001);
  write_file(folder / "image.bin", image);

  const auto run = run_command(kelo_sim("--scenario boot --flash-dump " + folder / "flash.bin" +
                                        " -- dfu-util -a 0 -s 0x08040000 -D " + folder / "image.bin"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("File downloaded successfully"));

  const auto flash = read_file(folder / "flash.bin");
  ASSERT_EQ(flash.size(), kFlashSize);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin() + kApplicationOffset));
  EXPECT_TRUE(all_erased(flash, 0, kApplicationOffset)) << "something below 0x08040000 was touched";
  // The rest of the last page dfu-util erased is erased.
  EXPECT_TRUE(all_erased(flash, kApplicationOffset + image.size(), kApplicationOffset + 2 * kPage));
}

TEST(KeloSimDfu, PlainDfuDownloadEndsWithAResetAfterWhichTheControllerComesBack) {
  ScratchFolder folder;
  const auto image = sample_image(40'000);
  write_file(folder / "image.bin", image);

  // Touch, download, reset: a boot loader that is not manifestation
  // tolerant waits for its USB reset and then starts what it was given
  // (unknown firmware: normal mode). dfu-util's own ending is not waited
  // for: it polls the status once more, which such a device stalls.
  const std::string probe = bin("kelo_sim_serial_probe");
  const auto run =
      run_command(kelo_sim("--scenario plain-dfu --flash-dump " + folder / "flash.bin" + " -- sh -c '" +
                           probe + " touch 5000 && { dfu-util -a 0 -D " + folder / "image.bin" + "; " +
                           bin("kelo_sim_usb_probe") + " reset; } && " + probe + " wait-normal 5000'"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("boot /dev/ttyACM1\n"));
  EXPECT_THAT(run.output, HasSubstr("Download done."));
  EXPECT_THAT(run.output, HasSubstr("reset: re-enumerated\n"));
  EXPECT_THAT(run.output, HasSubstr("normal /dev/ttyACM0\n"));
  const auto flash = read_file(folder / "flash.bin");
  ASSERT_EQ(flash.size(), kFlashSize);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin() + kApplicationOffset));
}

TEST(KeloSimSerial, ControllerLeavesAfterTheTouchAndComesBackInBootMode) {
  const auto run =
      run_command(kelo_sim("--scenario normal -- " + bin("kelo_sim_serial_probe") + " touch 5000"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, ContainsRegex("normal /dev/ttyACM0\nleft /dev/ttyACM0\nboot /dev/ttyACM1\n"));
}

TEST(KeloSimSerial, TheProjectsOwnSerialBindingTouchesTheController) {
  // Exclusive open (flock, TIOCEXCL), 1200 baud with DTR and RTS off, close.
  const auto run = run_command(kelo_sim("--scenario normal -- " + bin("kelo_sim_backend_probe")));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("found /dev/ttyACM0 dfu=0\ntouched\nboot /dev/ttyACM1\n"));
}

// The binding sets the tty's exclusive flag (TIOCEXCL) while it holds the
// port. The flag belongs to the tty, and the emulated port's pty outlives
// the close: left set, it refuses every later open of the port but root's,
// the next step of every reset (for root, this test asks the flag itself).
TEST(KeloSimSerial, TheProjectsOwnSerialBindingClearsTheExclusiveFlagAtTheClose) {
  const auto run = run_command(kelo_sim("--scenario normal -- " + bin("kelo_sim_backend_probe") + " reopen"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("found /dev/ttyACM0 dfu=0\nwhile open: exclusive flag set"));
  EXPECT_THAT(run.output, HasSubstr("\nafter the close: exclusive flag clear\nreopened\n"));
}

TEST(KeloSimSerial, APortThatRefusesItsSettingsIsLeftWithoutTheExclusiveFlag) {
  // The binding has opened and claimed the port when applying the settings
  // fails; its close then gives the claim back as every close does.
  const auto run =
      run_command(kelo_sim("--scenario normal -- sh -c 'echo refuse-settings > \"$KELO_SIM_CONTROL\" && " +
                           bin("kelo_sim_backend_probe") + " refused'"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("settings refused\nafter the close: exclusive flag clear\n"));
}

TEST(KeloSimSerial, ListsTheControllerWithItsUsbIdentity) {
  const auto run = run_command(kelo_sim("--scenario normal -- " + bin("kelo_sim_serial_probe") + " list"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("port /dev/ttyACM0 2341:0064 KV-000001\n"));
  EXPECT_THAT(run.output, testing::Not(HasSubstr("ttyS")));  // the testbed stands in for all of /sys
}

TEST(KeloSimSerial, SetupImageTalksOverTheSerialPortAndATouchRightAfterTheCloseIsSeen) {
  // As an installer does it: the status link is closed and the same port
  // touched at once; the touch must not find the port still held.
  const auto run = run_command(kelo_sim("--scenario boot -- sh -c 'dfu-util -a 0 -s 0x08040000:leave -D " +
                                        kelo::test::source_dir() + "/resources/firmware/setup.bin && " +
                                        bin("kelo_sim_serial_probe") + " status-touch 10000'"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("handshake\nstatus 10\nstatus 11\nstatus 20\nstatus 21\n"
                                    "left /dev/ttyACM0\nboot /dev/ttyACM1\n"));
}

// Shell text that starts a program in the background, its output going to
// `log`, and waits until it has said `ready`; `$background` is its pid.
std::string start_and_wait_for(const std::string& program, const std::string& log, const std::string& ready) {
  return program + " > " + log + " 2>&1 & background=$!; until grep -q \"" + ready + "\" " + log +
         "; do sleep 0.02; done; ";
}

std::string firmware(const std::string& name) {
  return kelo::test::source_dir() + "/resources/firmware/" + name;
}

TEST(KeloSimScenario, MemoryErrorTheFirstTimeAndSuccessAfterTheManualPath) {
  const std::string probe = bin("kelo_sim_serial_probe");
  const std::string flash_setup =
      "dfu-util -a 0 -s 0x08040000:leave -D " + firmware("setup.bin") + " >/dev/null 2>&1";
  const auto run = run_command(
      kelo_sim("--scenario memory-error -- sh -c '" + probe + " touch 5000 && " + flash_setup + " && " +
               probe + " status 10000; " + "echo \"press-reset 2\" > \"$KELO_SIM_CONTROL\"; " + probe +
               " wait-boot 5000 && " + flash_setup + " && " + probe + " status 10000'"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("handshake\nstatus 10\nstatus 11\nstatus 20\nstatus 22\nfailed\n"));
  EXPECT_THAT(run.output,
              HasSubstr("boot /dev/ttyACM1\nhandshake\nstatus 10\nstatus 11\nstatus 20\nstatus 21\n"));
}

TEST(KeloSimScenario, NoReturnAfterTheProgramImage) {
  ScratchFolder folder;
  const std::string probe = bin("kelo_sim_serial_probe");
  const auto run = run_command(
      kelo_sim("--scenario no-return --flash-dump " + folder / "flash.bin" + " -- sh -c '" + probe +
               " touch 5000 && dfu-util -a 0 -s 0x08040000:leave -D " + firmware("program.bin") +
               " >/dev/null 2>&1 && " + probe + " wait-normal 1500; " + probe + " list'"));
  EXPECT_THAT(run.output, HasSubstr("boot /dev/ttyACM1\ntimeout\n")) << run.output;
  EXPECT_THAT(run.output, testing::Not(HasSubstr("port "))) << "the controller is still listed";
  const auto program = read_file(firmware("program.bin"));
  const auto flash = read_file(folder / "flash.bin");
  ASSERT_EQ(flash.size(), kFlashSize);
  EXPECT_TRUE(std::equal(program.begin(), program.end(), flash.begin() + kApplicationOffset));
}

TEST(KeloSimSerial, PortHeldByOneProgramIsRefusedToAnother) {
  ScratchFolder folder;
  const std::string probe = bin("kelo_sim_serial_probe");
  const auto run =
      run_command(kelo_sim("--scenario normal -- sh -c '" +
                           start_and_wait_for(probe + " hold 1000", folder / "hold.log", "holding") + probe +
                           " touch 300; wait $background'"));
  EXPECT_THAT(run.output, HasSubstr("touch failed: Device or resource busy\n")) << run.output;
}

TEST(KeloSimSerial, DoublePressThroughTheControlFifoBringsTheBootLoaderWhenTheTouchFails) {
  const std::string probe = bin("kelo_sim_serial_probe");
  const auto run =
      run_command(kelo_sim("--scenario touch-fails -- sh -c '" + probe + " touch 1000; " +
                           "echo \"press-reset 2\" > \"$KELO_SIM_CONTROL\"; " + probe + " wait-boot 5000'"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, ContainsRegex("normal /dev/ttyACM0\ntimeout\nboot /dev/ttyACM1\n"));
}

TEST(KeloSimSerial, UnplugHangsUpTheHeldPortAndPlugBringsTheControllerBack) {
  ScratchFolder folder;
  const std::string probe = bin("kelo_sim_serial_probe");
  const auto run = run_command(
      kelo_sim("--scenario normal -- sh -c '" +
               start_and_wait_for(probe + " hold 10000", folder / "hold.log", "holding") +
               "echo unplug > \"$KELO_SIM_CONTROL\"; wait $background; cat " + folder / "hold.log" + "; " +
               probe + " list; echo plug > \"$KELO_SIM_CONTROL\"; " + probe + " wait-normal 5000'"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Nothing listed between the unplug and the plug.
  EXPECT_THAT(run.output, ContainsRegex("holding /dev/ttyACM0\nwrite failed\nnormal /dev/ttyACM0\n"));
}

TEST(KeloSimUsb, LibusbClientReadsTheBootLoadersDescriptorsAndLayout) {
  const auto run = run_command(kelo_sim("--scenario boot -- " + bin("kelo_sim_usb_probe")));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("device 2341:0364\nlanguages 0409\n"));
  EXPECT_THAT(run.output, HasSubstr("alt 0 @Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg\n"));
  EXPECT_THAT(run.output,
              HasSubstr("functional 0b 0800 011a\n"));  // can download/upload, will detach; 2048; DfuSe
  EXPECT_THAT(run.output, HasSubstr("getstatus 6 state 2\n"));  // dfuIDLE
}

TEST(KeloSimUsb, LibusbHotplugSeesTheControllerLeaveAndComeBackAfterATouch) {
  ScratchFolder folder;
  const auto run = run_command(kelo_sim(
      "--scenario normal -- sh -c '" +
      start_and_wait_for(bin("kelo_sim_usb_probe") + " watch 3", folder / "watch.log", "watching") +
      bin("kelo_sim_serial_probe") + " touch 5000; wait $background; cat " + folder / "watch.log" + "'"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const auto left = run.output.find("left 2341:0064\n");
  const auto arrived = run.output.find("arrived 2341:0364\n");
  ASSERT_NE(left, std::string::npos) << run.output;
  ASSERT_NE(arrived, std::string::npos) << run.output;
  EXPECT_LT(left, arrived);
}

TEST(KeloSimUsb, NoBootLoaderOnTheBusInNormalMode) {
  const auto run = run_command(kelo_sim("--scenario normal -- " + bin("kelo_sim_usb_probe")));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("no boot loader"));
}

TEST(KeloSimFront, ReEnumeratingAgainAndAgainLeavesNoDescriptorOpen) {
  // Each round: touch (normal -> boot loader), one press of reset (boot
  // loader -> normal). kelo-sim is the parent of the shell.
  const std::string probe = bin("kelo_sim_serial_probe");
  const std::string round = probe +
                            " touch 5000 >/dev/null && echo \"press-reset 1\" > \"$KELO_SIM_CONTROL\" && " +
                            probe + " wait-normal 5000 >/dev/null || exit 1; ";
  std::string rounds;
  for (int i = 0; i < 10; ++i) rounds += round;
  // A count taken just after a round may still hold what kelo-sim has not
  // yet closed (the socket of the node that just left, a client that just
  // went): the least of five counts 100 ms apart. A leak stays in all five.
  const std::string count =
      "for i in 1 2 3 4 5; do ls /proc/$PPID/fd | wc -l; sleep 0.1; done | sort -n | head -n 1; ";
  const auto run =
      run_command(kelo_sim("--scenario normal -- sh -c '" + count + round + count + rounds + count + "'"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  int start = 0, after_one = 0, after_eleven = 0;
  ASSERT_EQ(std::sscanf(run.output.c_str(), "%d %d %d", &start, &after_one, &after_eleven), 3) << run.output;
  EXPECT_GT(start, 0);
  // One descriptor lost per round would add ten; what is still closing, at
  // most two.
  EXPECT_LE(after_eleven, after_one + 2) << "descriptors grow with each re-enumeration";
}

TEST(KeloSimFront, ExitsWithTheProgramsCodeAndRemovesItsTestbed) {
  const auto run = run_command(kelo_sim("-- sh -c 'echo \"$UMOCKDEV_DIR\"; exit 7'"));
  EXPECT_EQ(run.exit_code, 7) << run.output;
  const std::string testbed = run.output.substr(0, run.output.find('\n'));
  ASSERT_FALSE(testbed.empty());
  EXPECT_FALSE(std::filesystem::exists(testbed)) << testbed;
}

TEST(KeloSimFront, RefusesWhatItCannotDo) {
  struct Case {
    std::string arguments;
    int exit_code;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"--scenario nonsense -- true", 125, "no scenario \"nonsense\""},
      {"--scenario normal", 125, "no program to run"},
      {"-- /nonexistent/program", 127, "cannot run /nonexistent/program"},
      {"--flash-dump /nonexistent/folder/flash.bin -- true", 125, "cannot write the flash dump"},
  };
  for (const auto& c : cases) {
    const auto run = run_command(kelo_sim(c.arguments));
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments << "\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.says)) << c.arguments;
  }
}

TEST(KeloSimFront, ListNamesEveryScenarioOnItsOwnLine) {
  const auto run = run_command(bin("kelo-sim") + " --list");
  ASSERT_EQ(run.exit_code, 0);
  for (const char* name :
       {"normal", "boot", "touch-fails", "memory-error", "no-return", "plain-dfu", "realistic"}) {
    EXPECT_THAT(run.output, ContainsRegex(std::string("(^|\n)") + name + " +[^ ]")) << name;
  }
}

}  // namespace
