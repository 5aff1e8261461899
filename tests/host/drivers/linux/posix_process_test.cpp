/*
 * Runs real programs through run_and_wait and checks what it reports: an exit with its code, a
 * signal with its number, or an error text when nothing could be started.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/drivers/linux/posix_process.h"

namespace kelo {
namespace {

using host::ProcessEnd;
using Kind = host::ProcessEnd::Kind;

struct RunCase {
  std::vector<std::string> argv;
  Kind kind;
  std::uint32_t code;
};

class RunAndWait : public testing::TestWithParam<RunCase> {};

TEST_P(RunAndWait, ReportsHowTheProgramEnded) {
  auto end = host::run_and_wait(GetParam().argv);
  ASSERT_TRUE(end) << end.error();
  EXPECT_EQ(end->kind, GetParam().kind);
  EXPECT_EQ(end->code, GetParam().code);
}

// After sh -c and its script, the next word becomes $0, so 42 arrives as $1. In the last row the
// shell sends itself SIGTERM, which is number 15.
INSTANTIATE_TEST_SUITE_P(Table, RunAndWait,
                         testing::Values(RunCase{{"true"}, Kind::Exited, 0},
                                         RunCase{{"false"}, Kind::Exited, 1},
                                         RunCase{{"sh", "-c", "exit 126"}, Kind::Exited, 126},
                                         RunCase{{"sh", "-c", "exit \"$1\"", "sh", "42"}, Kind::Exited, 42},
                                         RunCase{{"sh", "-c", "kill -TERM $$"}, Kind::Signalled, 15}));

TEST(RunAndWaitFailure, AProgramThatIsNotThereIsTheSystemsText) {
  auto end = host::run_and_wait({"kelo-no-such-program"});
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error(), "No such file or directory");
  EXPECT_FALSE(host::run_and_wait({}));
}

TEST(RunAndWaitFailure, TheChildInheritsNoDescriptorOfOurs) {
  const int fd = open("/dev/null", O_RDONLY);  // inheritable: no O_CLOEXEC
  ASSERT_GE(fd, 3);
  // The shell looks for the number among its own open descriptors. test -e exits with 1 when the
  // entry is missing, so 1 is the wanted result.
  auto end = host::run_and_wait({"sh", "-c", "test -e /proc/self/fd/" + std::to_string(fd)});
  close(fd);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 1u) << "descriptor " << fd << " reached the child";
}

}  // namespace
}  // namespace kelo
