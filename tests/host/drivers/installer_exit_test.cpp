#include <gtest/gtest.h>

#include "host/drivers/installer_exit.h"

namespace kelo {
namespace {

struct PnputilAddCase {
  std::uint32_t exit_code;
  std::expected<std::string, std::string> judged;
  friend void PrintTo(const PnputilAddCase& c, std::ostream* os) { *os << "exit code " << c.exit_code; }
};

class PnputilAddExit : public testing::TestWithParam<PnputilAddCase> {};

TEST_P(PnputilAddExit, IsJudgedByEqualityOnly) {
  EXPECT_EQ(host::judge_pnputil_add_exit(GetParam().exit_code), GetParam().judged);
}

std::unexpected<std::string> status(const char* code) {
  return std::unexpected(std::string("pnputil exited with status code: ") + code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PnputilAddExit,
    testing::Values(
        PnputilAddCase{0, "pnputil exited with success"},
        PnputilAddCase{
            259,
            "pnputil exited with code 259 so driver installation is ok (no attached device took the "
            "driver)"},
        PnputilAddCase{3010,
                       "pnputil exited with code 3010 so driver installation is ok (the system asks for a "
                       "restart)"},
        PnputilAddCase{1, status("1")}, PnputilAddCase{2, status("2")},
        PnputilAddCase{5, status("5")},      // access denied: not elevated
        PnputilAddCase{256, status("256")},  // a success of dpinst, not of pnputil
        PnputilAddCase{258, status("258")}, PnputilAddCase{260, status("260")},
        PnputilAddCase{259 | 0x10000, status("65795")},  // 259 with a further bit
        PnputilAddCase{3009, status("3009")}, PnputilAddCase{3011, status("3011")},
        PnputilAddCase{1641, status("1641")},  // a restart begun: never asked for
        PnputilAddCase{0x80000000, status("2147483648")}, PnputilAddCase{0xFFFFFFFF, status("4294967295")}));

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
