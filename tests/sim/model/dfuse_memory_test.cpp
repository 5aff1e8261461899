// What DfuSe and plain DFU downloads do to the flash: erase, address
// pointer, block placement, writes over unerased bytes, the layout string.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/sim/model/dfu_harness.h"

namespace kelo::sim {
namespace {

using dfu::Request;
using dfu::State;
using dfu::Status;
using std::chrono::milliseconds;
using test::DfuHarness;

constexpr std::uint32_t kBase = 0x08000000;
// 256 KiB into the flash. In the mixed layout (4 x 16, 1 x 64, then 128 KiB sectors) this is the
// start of the second 128 KiB sector.
constexpr std::uint32_t kApp = 0x08040000;

// The counter is a byte and wraps after 255, so the pattern repeats every 256 bytes: seed 1 gives
// 1, 2, up to 255, then 0, 1 and so on.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), seed);
  return bytes;
}

// Sends one DNLOAD and polls it through; returns the final status.
DfuHarness::Status send(DfuHarness& h, std::uint16_t block, std::vector<std::uint8_t> data) {
  const auto reply = h.out(Request::Dnload, block, std::move(data));
  // A refused request is returned with stalled set and is not polled. That lets callers tell a
  // request stalled at once from an error that shows up later in GETSTATUS.
  if (reply.stall) return {true, h.dfu.status(), 0, h.dfu.state()};
  return h.settle();
}

// --- layout strings ---

struct LayoutCase {
  FlashLayout layout;
  std::string text;
};

class LayoutString : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutString, IsWrittenTheDfuSeWay) { EXPECT_EQ(GetParam().layout.describe(), GetParam().text); }

// Each sector group is written as count, size, unit and a letter for what the sectors allow. Four
// sectors of 16 KiB become 04*016Kg; one of 40 bytes, too small for the K unit, becomes 01*040 e
// with a space in its place.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutString,
    testing::Values(
        LayoutCase{FlashLayout::mixed_sectors(), "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg"},
        LayoutCase{FlashLayout::uniform_128k(), "@Internal Flash  /0x08000000/16*128Kg"},
        LayoutCase{{"Option Bytes", 0x1FFF7800, {{1, 40, 'e'}}}, "@Option Bytes  /0x1FFF7800/01*040 e"}));

// --- erase ---

struct EraseCase {
  std::uint32_t address;
  std::uint32_t page_start;
  std::uint32_t page_size;
};

class DfuSeErase : public testing::TestWithParam<EraseCase> {};

TEST_P(DfuSeErase, ClearsThePageThatHoldsTheAddress) {
  const auto& c = GetParam();
  DfuHarness h;
  // Zeroes everywhere first, so that a byte erased outside the expected page shows up as 0xFF.
  h.flash.load(kBase, std::vector<std::uint8_t>(static_cast<std::size_t>(h.flash.size()), 0x00));

  const auto done = send(h, 0, DfuHarness::command(dfu::kCmdErase, c.address));

  EXPECT_EQ(done.state, State::DnloadIdle);
  const auto& bytes = h.flash.contents();
  const auto first = c.page_start - kBase;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool inside = i >= first && i < first + c.page_size;
    // FAIL leaves the test at the first wrong byte, which keeps a misplaced page from printing a
    // failure for each of its bytes.
    if (bytes[i] != (inside ? 0xFF : 0x00)) FAIL() << "byte at offset " << i;
  }
  // The record keeps the address as the host sent it, not the start of the page: for the second
  // row it holds 0x08004100.
  EXPECT_EQ(h.dfu.record().erased_pages, std::vector<std::uint32_t>{c.address});
}

// The rows cover each sector size, addresses at a page start and inside a page, and the last byte
// of the 1 MiB flash, whose 128 KiB page begins at 0x080E0000.
INSTANTIATE_TEST_SUITE_P(Pages, DfuSeErase,
                         testing::Values(EraseCase{0x08000000, 0x08000000, 16 * 1024},
                                         EraseCase{0x08004100, 0x08004000, 16 * 1024},
                                         EraseCase{0x08010000, 0x08010000, 64 * 1024},
                                         EraseCase{0x08040000, 0x08040000, 128 * 1024},
                                         // the host walks 16 KiB steps through a 128 KiB sector
                                         EraseCase{0x08044000, 0x08040000, 128 * 1024},
                                         EraseCase{0x080FFFFF, 0x080E0000, 128 * 1024}));

// --- errors the device reports ---

struct ErrorCase {
  std::string name;
  std::vector<std::vector<std::uint8_t>> commands;   // block 0 commands before the data block
  std::optional<std::vector<std::uint8_t>> preload;  // written at kApp before the download
  // The test looks at whether this is set, not at its value: the block lands where the commands
  // put the address pointer. Setting it also turns on the check that the flash is unchanged.
  std::optional<std::uint32_t> block_address;        // a data block of 2048 bytes at block 2
  Status unerased_status = Status::ErrWrite;
  FlashLayout layout = FlashLayout::mixed_sectors();
  Status expected;
};

class DfuSeError : public testing::TestWithParam<ErrorCase> {};

TEST_P(DfuSeError, EndsInDfuErrorWithItsStatus) {
  const auto& c = GetParam();
  DfuSettings settings;
  settings.unerased_write_status = c.unerased_status;
  DfuHarness h(settings, c.layout);
  if (c.preload) h.flash.load(kApp, *c.preload);
  // Taken after the preload, so the old bytes are part of what must survive.
  const auto before = h.flash.contents();

  DfuHarness::Status last{};
  for (const auto& command : c.commands) {
    last = send(h, 0, command);
    // Stops here so that a later command cannot overwrite the status under test.
    if (last.state == State::Error) break;
  }
  // Block 2 is the first data block and lands on the address pointer itself.
  if (last.state != State::Error && c.block_address) {
    last = send(h, 2, pattern(2048, 1));
  }

  // These requests are accepted, and the error comes with the GETSTATUS that follows. Requests
  // refused on the spot are covered by DfuSeRefused.
  EXPECT_FALSE(last.stalled);
  EXPECT_EQ(last.state, State::Error);
  EXPECT_EQ(last.status, c.expected);
  // For the write past the end this also rules out a partial write: from 0x080FFF00 the first 256
  // of the 2048 bytes would still fit, yet they must not be written.
  if (c.block_address) EXPECT_EQ(h.flash.contents(), before) << "a refused write changes nothing";
  // Clearing the error makes the device usable again.
  EXPECT_FALSE(h.out(Request::ClrStatus, 0).stall);
  // CLRSTATUS must leave DfuIdle behind, whatever the error was.
  EXPECT_EQ(h.get_status().state, State::DfuIdle);
}

const auto set_address = [](std::uint32_t a) { return DfuHarness::command(dfu::kCmdSetAddress, a); };
const auto erase = [](std::uint32_t a) { return DfuHarness::command(dfu::kCmdErase, a); };

// The erase addresses lie just outside the flash: 16 KiB below its start, and 0x08100000, the
// first address after its end. The three unerased writes differ just in the status the device is
// set to report. The last two rows bring their own layouts, where the letter of the first four
// pages forbids the operation: 'a' the erase, 'c' the write.
INSTANTIATE_TEST_SUITE_P(
    Cases, DfuSeError,
    testing::Values(
        ErrorCase{.name = "EraseBelowFlash", .commands = {erase(0x07FFC000)}, .expected = Status::ErrAddress},
        ErrorCase{.name = "EraseAboveFlash", .commands = {erase(0x08100000)}, .expected = Status::ErrAddress},
        ErrorCase{.name = "AddressOutsideFlash",
                  .commands = {set_address(0x20000000)},
                  .expected = Status::ErrAddress},
        ErrorCase{.name = "UnerasedWrite",
                  .commands = {set_address(kApp)},
                  .preload = std::vector<std::uint8_t>(16, 0x00),
                  .block_address = kApp,
                  .expected = Status::ErrWrite},
        ErrorCase{.name = "UnerasedWriteReportedAsVerify",
                  .commands = {set_address(kApp)},
                  .preload = std::vector<std::uint8_t>(16, 0x00),
                  .block_address = kApp,
                  .unerased_status = Status::ErrVerify,
                  .expected = Status::ErrVerify},
        ErrorCase{.name = "UnerasedWriteReportedAsNotDone",
                  .commands = {set_address(kApp)},
                  .preload = std::vector<std::uint8_t>(16, 0x00),
                  .block_address = kApp,
                  .unerased_status = Status::ErrNotDone,
                  .expected = Status::ErrNotDone},
        ErrorCase{.name = "WriteRunningPastTheEnd",
                  .commands = {set_address(0x080FFF00)},
                  .block_address = 0x080FFF00,
                  .expected = Status::ErrAddress},
        ErrorCase{.name = "EraseOfReadOnlyPage",
                  .commands = {erase(kBase)},
                  .layout = {"Internal Flash", kBase, {{4, 16 * 1024, 'a'}, {8, 128 * 1024, 'g'}}},
                  .expected = Status::ErrTarget},
        ErrorCase{.name = "WriteOfPageThatCannotBeWritten",
                  .commands = {set_address(kBase)},
                  .block_address = kBase,
                  .layout = {"Internal Flash", kBase, {{4, 16 * 1024, 'c'}, {8, 128 * 1024, 'g'}}},
                  .expected = Status::ErrTarget}),
    [](const auto& info) { return info.param.name; });

// --- commands the boot loader refuses outright ---

struct RefusedCase {
  std::string name;
  std::uint16_t block;
  std::vector<std::uint8_t> data;
};

class DfuSeRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(DfuSeRefused, IsStalled) {
  DfuHarness h;
  EXPECT_TRUE(h.out(Request::Dnload, GetParam().block, GetParam().data).stall);
  EXPECT_EQ(h.dfu.state(), State::Error);
  EXPECT_EQ(h.dfu.status(), Status::ErrStalledPacket);
}

// Each row breaks one rule. The unknown command has the right length of five bytes, so its code is
// at fault; the next two have known codes but three and six bytes. Block 1 is neither the command
// block 0 nor a data block, which start at 2.
INSTANTIATE_TEST_SUITE_P(Cases, DfuSeRefused,
                         testing::Values(RefusedCase{"UnknownCommand", 0, {0x55, 0, 0, 0, 0}},
                                         RefusedCase{"SetAddressTooShort", 0, {0x21, 0, 0}},
                                         RefusedCase{"EraseTooLong", 0, {0x41, 0, 0, 0, 8, 0}},
                                         RefusedCase{"BlockOne", 1, {1, 2, 3}}),
                         [](const auto& info) { return info.param.name; });

// --- the happy path ---

TEST(DfuSeDownload, PlacesBlocksAfterTheAddressPointer) {
  DfuHarness h;
  ASSERT_EQ(send(h, 0, erase(kApp)).state, State::DnloadIdle);
  ASSERT_EQ(send(h, 0, set_address(kApp)).state, State::DnloadIdle);
  const auto first = pattern(2048, 1);
  const auto fourth = pattern(700, 9);
  ASSERT_EQ(send(h, 2, first).state, State::DnloadIdle);
  // Blocks are placed by number, at pointer + (number - 2) * 2048. Block 5 therefore goes 6144
  // bytes after kApp although blocks 3 and 4 were not sent, and the gap must stay erased.
  ASSERT_EQ(send(h, 5, fourth).state, State::DnloadIdle);

  EXPECT_EQ(h.flash.read(kApp, 2048), first);
  EXPECT_EQ(h.flash.read(kApp + 3 * 2048, 700), fourth);
  EXPECT_EQ(h.flash.read(kApp + 2048, 2048), std::vector<std::uint8_t>(2048, 0xFF));
  // Commands travel in block 0 and are not recorded here, so four downloads leave two blocks.
  const auto& blocks = h.dfu.record().blocks;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].number, 5);
  EXPECT_EQ(blocks[1].address, kApp + 3 * 2048);
  EXPECT_EQ(blocks[1].length, 700u);
  EXPECT_EQ(h.dfu.record().address_pointers, std::vector<std::uint32_t>{kApp});
}

TEST(DfuSeDownload, MassEraseClearsEverything) {
  DfuHarness h;
  h.flash.load(kBase, std::vector<std::uint8_t>(static_cast<std::size_t>(h.flash.size()), 0x00));
  // The erase code alone, without an address, means the whole flash.
  EXPECT_EQ(send(h, 0, {dfu::kCmdErase}).state, State::DnloadIdle);
  EXPECT_EQ(h.flash.contents(), std::vector<std::uint8_t>(static_cast<std::size_t>(h.flash.size()), 0xFF));
  EXPECT_EQ(h.dfu.record().mass_erases, 1u);
}

TEST(DfuSeDownload, UploadReadsBackWhatWasWritten) {
  DfuHarness h;
  const auto bytes = pattern(2048, 3);
  ASSERT_EQ(send(h, 0, set_address(kApp)).state, State::DnloadIdle);
  ASSERT_EQ(send(h, 2, bytes).state, State::DnloadIdle);
  // The device is in DnloadIdle after the write. The abort takes it back to DfuIdle, from where an
  // upload may start, and keeps the address pointer, so block 2 reads from kApp.
  ASSERT_FALSE(h.out(Request::Abort, 0).stall);

  const auto reply = h.in(Request::Upload, 2, 2048);
  ASSERT_FALSE(reply.stall);
  EXPECT_EQ(h.last_data, bytes);
}

struct PollCase {
  std::string name;
  std::uint16_t block;
  std::vector<std::uint8_t> data;
  std::uint32_t poll_ms;
};

class DfuSePollTimeout : public testing::TestWithParam<PollCase> {};

// The four times differ from each other, so the reported number shows which kind of work the
// device took the request for.
TEST_P(DfuSePollTimeout, IsTheTimeOfItsKindOfWork) {
  DfuSettings settings;
  settings.erase_time = milliseconds{120};
  settings.mass_erase_time = milliseconds{800};
  settings.set_address_time = milliseconds{2};
  settings.write_time = milliseconds{8};
  DfuHarness h(settings);
  ASSERT_FALSE(h.out(Request::Dnload, GetParam().block, GetParam().data).stall);
  // A single GETSTATUS instead of send, which would wait until the poll time was gone.
  const auto status = h.get_status();
  EXPECT_EQ(status.state, State::DnBusy);
  EXPECT_EQ(status.poll_ms, GetParam().poll_ms);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DfuSePollTimeout,
                         testing::Values(PollCase{"Erase", 0, erase(kApp), 120},
                                         PollCase{"MassErase", 0, {dfu::kCmdErase}, 800},
                                         PollCase{"SetAddress", 0, set_address(kApp), 2},
                                         PollCase{"Block", 2, pattern(2048, 0), 8}),
                         [](const auto& info) { return info.param.name; });

// --- plain DFU 1.1 ---

DfuSettings plain() {
  DfuSettings settings;
  // Announcing version 1.1 switches off the DfuSe rules: blocks count from 0, there are no
  // commands, and pages are erased as the data reaches them.
  settings.functional.dfu_version = dfu::kVersionDfu11;
  settings.erase_time = milliseconds{120};
  settings.write_time = milliseconds{8};
  return settings;
}

TEST(PlainDfuDownload, WritesBlocksInSequenceFromTheDownloadBase) {
  DfuHarness h(plain());
  // 100 KiB after kApp is still inside its 128 KiB page. The new data does not reach that far, so
  // these bytes can turn to 0xFF just by the page erase.
  h.flash.load(kApp + 100 * 1024, std::vector<std::uint8_t>(16, 0x00));  // old bytes in the same page
  const auto first = erase(kApp);  // DfuSe command bytes mean nothing here: data
  const auto second = pattern(2048, 7);

  h.out(Request::Dnload, 0, first);
  const auto busy = h.get_status();
  // 120 ms for the erase plus 8 ms for the write.
  EXPECT_EQ(busy.poll_ms, 128u) << "the first block also erases its page";
  h.wait(milliseconds{busy.poll_ms});
  ASSERT_EQ(h.get_status().state, State::DnloadIdle);
  h.out(Request::Dnload, 1, second);
  // The second block falls in the page already erased, so just the 8 ms write is left.
  EXPECT_EQ(h.get_status().poll_ms, 8u);
  ASSERT_EQ(h.settle().state, State::DnloadIdle);

  EXPECT_EQ(h.flash.read(kApp, 5), first);
  // A block follows directly on the bytes before it. The first had 5 bytes, so the second starts
  // at kApp + 5 and not at a multiple of the transfer size.
  EXPECT_EQ(h.flash.read(kApp + 5, 2048), second);
  EXPECT_EQ(h.flash.read(kApp + 100 * 1024, 16), std::vector<std::uint8_t>(16, 0xFF));
  EXPECT_EQ(h.dfu.record().erased_pages, std::vector<std::uint32_t>{kApp});
  // Shows that the first block was stored as data and not also obeyed as a command.
  EXPECT_TRUE(h.dfu.record().address_pointers.empty());
}

TEST(PlainDfuDownload, BlockOutOfSequenceIsAnAddressError) {
  DfuHarness h(plain());
  // A new download must begin with block 0. Here the request is accepted and the error comes with
  // the status, while the DfuSe device stalls block 1 at once.
  h.out(Request::Dnload, 1, pattern(64, 0));
  const auto status = h.settle();
  EXPECT_EQ(status.state, State::Error);
  EXPECT_EQ(status.status, Status::ErrAddress);
}

}  // namespace
}  // namespace kelo::sim
