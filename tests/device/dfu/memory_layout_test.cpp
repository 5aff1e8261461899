/*
 * Runs tables of cases against the code that reads a DFU boot loader's memory-layout string.
 * Parsing turns the text into a base address and runs of equal pages, each run a count and a page
 * size in bytes, or into nothing when the text is malformed. The plausibility check judges a
 * layout by its page sizes and page count, and the lookup finds the sector that holds an address.
 * The suites share no mutable state, so their cases can run in any order.
 */
#include "device/dfu/memory_layout.h"
#include "tests/support/byte_sizes.h"

#include <gtest/gtest.h>

namespace kelo::device {
namespace {

struct LayoutCase {
  const char* text;
  std::optional<MemoryLayout> expected;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase; without it a case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

using test::KiB;

class MemoryLayoutParse : public testing::TestWithParam<LayoutCase> {};

TEST_P(MemoryLayoutParse, GivesTheRegionOrRejectsIt) {
  EXPECT_EQ(parse_memory_layout(GetParam().text), GetParam().expected);
}

// Counts and sizes are decimal even with leading zeros: 04*016Kg is 4 pages of 16 KiB, and 040 is
// 40 bytes, not octal 32. The largest page, 4095 MiB, is 4293918720 bytes and still fits in 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Valid, MemoryLayoutParse,
    testing::Values(
        LayoutCase{"@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg",
                   MemoryLayout{0x08000000, {{4, 16 * KiB}, {1, 64 * KiB}, {7, 128 * KiB}}}},
        LayoutCase{"@Internal Flash  /0x08000000/16*128Kg", MemoryLayout{0x08000000, {{16, 128 * KiB}}}},
        // A blank unit means bytes; the memory-type letter is not read.
        LayoutCase{"@Option Bytes  /0x1FFF7800/01*040 e", MemoryLayout{0x1FFF7800, {{1, 40}}}},
        LayoutCase{"/0x90000000/2*8Mz", MemoryLayout{0x90000000, {{2, 8 * 1024 * KiB}}}},
        // Upper-case and lower-case digits, a leading plus, the full 32 bits.
        LayoutCase{"@x/0xabcDEF01/1*1Ka", MemoryLayout{0xABCDEF01, {{1, KiB}}}},
        LayoutCase{"@x/0x+FFFFFFFF/1*1Ka", MemoryLayout{0xFFFFFFFF, {{1, KiB}}}},
        // Only the last address and page list count.
        LayoutCase{"@Flash/0x08000000/1*16Kg/0x08100000/2*32Kg", MemoryLayout{0x08100000, {{2, 32 * KiB}}}},
        // A group of no pages adds nothing.
        LayoutCase{"@x/0x08000000/0*16Kg,3*2Kg", MemoryLayout{0x08000000, {{3, 2 * KiB}}}},
        // Counts as large as 32 bits allow are kept as one run, not expanded.
        LayoutCase{"@x/0x0/4294967295*1 a", MemoryLayout{0, {{4294967295u, 1}}}},
        LayoutCase{"@x/0x0/1*4095Mz", MemoryLayout{0, {{1, 4095u * 1024 * KiB}}}}));

// Several rows lie just beside an accepted one. A page of 4096 MiB is exactly 2^32 bytes, one more
// than 32 bits can hold. The memory-type letter must be present although its value is ignored, so
// 16*128K fails. A plus sign is accepted after the 0x of an address but refused before a count.
INSTANTIATE_TEST_SUITE_P(
    Invalid, MemoryLayoutParse,
    testing::Values(LayoutCase{"", std::nullopt}, LayoutCase{"@Internal Flash", std::nullopt},
                    LayoutCase{"0x08000000/16*128Kg", std::nullopt},     // one "/" only
                    LayoutCase{"@x/08000000/16*128Kg", std::nullopt},    // no "0x"
                    LayoutCase{"@x/0X08000000/16*128Kg", std::nullopt},  // "0X"
                    LayoutCase{"@x/0x/16*128Kg", std::nullopt},          // no digits
                    LayoutCase{"@x/0x+/16*128Kg", std::nullopt},
                    LayoutCase{"@x/0x0800000G/16*128Kg", std::nullopt},   // not hexadecimal
                    LayoutCase{"@x/0x08000000 /16*128Kg", std::nullopt},  // trailing blank
                    LayoutCase{"@x/0x100000000/16*128Kg", std::nullopt},  // beyond 32 bits
                    LayoutCase{"@x/0x08000000/", std::nullopt},           // no page list
                    LayoutCase{"@x/0x08000000/16*128Kg,", std::nullopt},  // empty last group
                    LayoutCase{"@x/0x08000000/16128Kg", std::nullopt},    // no "*"
                    LayoutCase{"@x/0x08000000/*128Kg", std::nullopt},     // no count
                    LayoutCase{"@x/0x08000000/16*Kg", std::nullopt},      // no size
                    LayoutCase{"@x/0x08000000/16*128Gg", std::nullopt},   // unknown unit
                    LayoutCase{"@x/0x08000000/16*128K", std::nullopt},    // no memory type
                    LayoutCase{"@x/0x08000000/1a*128Kg", std::nullopt},   // count not decimal
                    LayoutCase{"@x/0x08000000/+16*128Kg", std::nullopt},
                    LayoutCase{"@x/0x08000000/4294967296*1Kg", std::nullopt},  // count beyond 32 bits
                    LayoutCase{"@x/0x08000000/1*4096Mg", std::nullopt},        // page beyond 32 bits
                    LayoutCase{"@x/0x08000000/1*0Kg", std::nullopt}));         // a page of no bytes

struct PlausibleCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores, and must
  // be unique in the table.
  const char* what;
  MemoryLayout layout;
  bool plausible;
};

void PrintTo(const PlausibleCase& c, std::ostream* os) { *os << c.what; }

class LayoutPlausible : public testing::TestWithParam<PlausibleCase> {};

TEST_P(LayoutPlausible, OnlyPagesARealFlashCouldHave) {
  EXPECT_EQ(layout_is_plausible(GetParam().layout), GetParam().plausible);
}

// Rows lie on both sides of the limits: pages of 128 bytes pass and 127 fail; 65'535 + 1 = 65'536
// pages pass and 65'536 + 1 fail. The page limit applies to the sum over the runs, while one
// undersized run is enough to reject a layout. A layout without pages passes, so plausible does
// not mean that there is anything to write to.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutPlausible,
    testing::Values(
        PlausibleCase{"mixed_sectors", {0x08000000, {{4, 16 * KiB}, {1, 64 * KiB}, {7, 128 * KiB}}}, true},
        PlausibleCase{"smallest_pages", {0x08000000, {{1536, 128}}}, true},
        PlausibleCase{"most_pages", {0x08000000, {{65'535, 2 * KiB}, {1, 128 * KiB}}}, true},
        PlausibleCase{"no_pages", {0x08000000, {}}, true},
        PlausibleCase{"pages_of_one_byte", {0x08000000, {{4294967295u, 1}}}, false},
        PlausibleCase{"one_small_run_among_large", {0x08000000, {{4, 16 * KiB}, {1, 127}}}, false},
        PlausibleCase{"one_page_too_many", {0x08000000, {{65'536, 2 * KiB}, {1, 128 * KiB}}}, false},
        // Counted in 64 bits: two runs of 2^31 pages do not wrap to few.
        PlausibleCase{"counts_that_would_wrap", {0, {{2147483648u, KiB}, {2147483648u, KiB}}}, false}),
    [](const auto& info) { return std::string(info.param.what); });

struct SectorCase {
  // May contain blanks, unlike PlausibleCase::what: this suite has no name generator, so
  // googletest numbers the cases and prints this text beside them.
  const char* what;
  MemoryLayout layout;
  std::uint32_t address;
  // Start and size of the whole sector, not the address asked for; nullopt when no sector holds
  // it.
  std::optional<FlashSector> expected;
};

void PrintTo(const SectorCase& c, std::ostream* os) { *os << c.what; }

class SectorAt : public testing::TestWithParam<SectorCase> {};

TEST_P(SectorAt, IsTheSectorHoldingTheAddressCountedFromTheBase) {
  EXPECT_EQ(sector_at(GetParam().layout, GetParam().address), GetParam().expected);
}

// Offsets 0 to 0xFFFF are 16 KiB sectors, 0x10000 to 0x1FFFF is the 64 KiB one, and 0x20000 to
// 0xFFFFF are 128 KiB sectors, so the first address past the end is 0x08100000. The rows below
// depend on these boundaries.
const MemoryLayout kMixedLayout{0x08000000, {{4, 16 * KiB}, {1, 64 * KiB}, {7, 128 * KiB}}};

// For 0x08008123 the offset 0x8123 divided by 0x4000 gives sector 2, which starts at 0x08008000.
// In the huge run 0xFFFFFFFF / 2 gives page 0x7FFFFFFF and the start 0xFFFFFFFE; the run's
// 8589934590 bytes do not fit in 32 bits, so its length needs wider arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Table, SectorAt,
    testing::Values(
        SectorCase{"base", kMixedLayout, 0x08000000, FlashSector{0x08000000, 16 * KiB}},
        SectorCase{"inside the third 16 KiB sector", kMixedLayout, 0x08008123,
                   FlashSector{0x08008000, 16 * KiB}},
        SectorCase{"the 64 KiB sector", kMixedLayout, 0x0801FFFF, FlashSector{0x08010000, 64 * KiB}},
        SectorCase{"the first 128 KiB sector", kMixedLayout, 0x08020000, FlashSector{0x08020000, 128 * KiB}},
        SectorCase{"the start address", kMixedLayout, 0x08040000, FlashSector{0x08040000, 128 * KiB}},
        SectorCase{"inside the start sector", kMixedLayout, 0x08044000, FlashSector{0x08040000, 128 * KiB}},
        SectorCase{"last byte", kMixedLayout, 0x080FFFFF, FlashSector{0x080E0000, 128 * KiB}},
        SectorCase{"past the end", kMixedLayout, 0x08100000, std::nullopt},
        SectorCase{"below the base", kMixedLayout, 0x07FFFFFF, std::nullopt},
        SectorCase{"no pages", MemoryLayout{0x08000000, {}}, 0x08000000, std::nullopt},
        // A run larger than the address space is walked by division, not page by page.
        SectorCase{"a huge run", MemoryLayout{0, {{4294967295u, 2}}}, 0xFFFFFFFF,
                   FlashSector{0xFFFFFFFE, 2}}));

}  // namespace
}  // namespace kelo::device
