/*
 * Checks how the end of an installer process is turned into a success text or an error text. One
 * judge takes the bare exit code of dpinst, the other takes the end of pkexec, which may be an
 * exit or a signal. Both work on plain values, so no process is started here.
 */
#include <gtest/gtest.h>

#include "host/drivers/installer_exit.h"

namespace kelo {
namespace {

struct DpinstCase {
  std::uint32_t exit_code;
  std::expected<std::string, std::string> judged;
  friend void PrintTo(const DpinstCase& c, std::ostream* os) { *os << "exit code " << c.exit_code; }
};

class DpinstExit : public testing::TestWithParam<DpinstCase> {};

TEST_P(DpinstExit, IsJudgedByEqualityOnly) {
  EXPECT_EQ(host::judge_dpinst_exit(GetParam().exit_code), GetParam().judged);
}

// Builds the error for a refused code. The code is given as text so that the rows spell out its
// unsigned decimal form: 0xFFFFFFFF must read 4294967295, not -1.
std::unexpected<std::string> status(const char* code) {
  return std::unexpected(std::string("dpinst exited with status code: ") + code);
}

// Just 0 and 256 are accepted. A further bit spoils the match: 256 | 512 is 768 and is an error.
INSTANTIATE_TEST_SUITE_P(
    Table, DpinstExit,
    testing::Values(DpinstCase{0, "dpinst exited with success"},
                    DpinstCase{256, "dpinst exited with code 256 so driver installation is ok"},
                    DpinstCase{2, status("2")}, DpinstCase{1, status("1")},
                    DpinstCase{257, status("257")},                // 256 | 1
                    DpinstCase{256 | 512, status("768")},          // 256 with a further bit
                    DpinstCase{0x40000100, status("1073742080")},  // 256 | restart needed
                    DpinstCase{0x80000100, status("2147483904")},  // 256 | a package failed
                    DpinstCase{255, status("255")}, DpinstCase{512, status("512")},
                    DpinstCase{0xFFFFFFFF, status("4294967295")}));

struct PkexecCase {
  host::ProcessEnd end;
  std::expected<std::string, std::string> judged;
  friend void PrintTo(const PkexecCase& c, std::ostream* os) {
    *os << (c.end.kind == host::ProcessEnd::Kind::Signalled ? "signal " : "exit code ") << c.end.code;
  }
};

class PkexecEnd : public testing::TestWithParam<PkexecCase> {};

TEST_P(PkexecEnd, SaysWhetherTheRulesWereInstalled) {
  EXPECT_EQ(host::judge_pkexec_end(GetParam().end), GetParam().judged);
}

using Kind = host::ProcessEnd::Kind;

// pkexec itself uses 126 for a dismissed dialog and 127 for a missing authorisation, hence their
// own texts. The kind counts as well as the code: exit code 0 is success, but signal 0 is an
// error.
INSTANTIATE_TEST_SUITE_P(
    Table, PkexecEnd,
    testing::Values(
        PkexecCase{{Kind::Exited, 0}, "pkexec exited with success"},
        PkexecCase{{Kind::Exited, 126},
                   std::unexpected("failed to start pkexec: the authentication dialog was dismissed")},
        PkexecCase{{Kind::Exited, 127}, std::unexpected("failed to start pkexec: not authorised")},
        PkexecCase{{Kind::Exited, 1}, std::unexpected("pkexec exited with status code: 1")},
        PkexecCase{{Kind::Exited, 2}, std::unexpected("pkexec exited with status code: 2")},
        PkexecCase{{Kind::Signalled, 9}, std::unexpected("pkexec ended by signal: 9")},
        PkexecCase{{Kind::Signalled, 0}, std::unexpected("pkexec ended by signal: 0")}));

}  // namespace
}  // namespace kelo
