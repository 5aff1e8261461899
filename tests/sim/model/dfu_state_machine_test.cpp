// The boot loader's DFU 1.1 state machine, held to the rules of the DFU 1.1 class:
// one table row per request sequence.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/sim/model/dfu_harness.h"

namespace kelo::sim {
namespace {

using dfu::Request;
using dfu::State;
using dfu::Status;
using std::chrono::milliseconds;
using test::DfuHarness;

// One step of a sequence: a request and what must follow, or a wait.
struct Step {
  // Selects the branch of the test that runs the step, and with it which of the fields below are
  // read. A Wait step uses just the wait field, and GetState ignores status, poll and length.
  enum class Kind { Out, GetStatus, GetState, Upload, Wait } kind;
  Request request = Request::GetStatus;
  std::uint16_t value = 0;
  std::vector<std::uint8_t> data;
  std::uint8_t alt = 0;
  std::uint16_t index = 0;
  bool stall = false;
  // Needed for GetStatus, GetState and Upload steps, which dereference it unchecked. An Out step
  // may leave it empty, and the state is then not compared.
  std::optional<State> state;  // reported (GETSTATUS/GETSTATE) or held afterwards
  std::optional<Status> status;
  std::optional<std::uint32_t> poll;
  std::optional<std::size_t> length;  // bytes an upload returns
  milliseconds wait{0};
};

// A block that is accepted. The device takes the bytes and stays in DnloadSync; it turns busy with
// the next GETSTATUS, so a row follows this with status(State::DnBusy).
Step block(std::uint16_t number, std::size_t size = 64) {
  return {.kind = Step::Kind::Out,
          .request = Request::Dnload,
          .value = number,
          .data = std::vector<std::uint8_t>(size, 0xA5),
          .state = State::DnloadSync};
}
// A DNLOAD without data marks the end of the image. Number 3 follows the block(2) that the rows
// send before it.
Step end_of_image() {
  return {.kind = Step::Kind::Out, .request = Request::Dnload, .value = 3, .state = State::ManifestSync};
}
Step out(Request request, State after, std::uint16_t value = 0) {
  return {.kind = Step::Kind::Out, .request = request, .value = value, .state = after};
}
// A request that stalls and leaves the interface in Error. With the default empty data,
// refused(Request::Dnload) is a zero-length download, which is an error in DfuIdle although it
// ends the image in DnloadIdle.
Step refused(Request request, std::vector<std::uint8_t> data = {}, std::uint16_t value = 0) {
  return {.kind = Step::Kind::Out,
          .request = request,
          .value = value,
          .data = std::move(data),
          .stall = true,
          .state = State::Error};
}
// Without a poll value the reported time goes unchecked. The status code is compared in each case,
// Ok unless the row names another.
Step status(State state, std::optional<std::uint32_t> poll = std::nullopt, Status code = Status::Ok) {
  return {.kind = Step::Kind::GetStatus, .state = state, .status = code, .poll = poll};
}
Step state_is(State state) { return {.kind = Step::Kind::GetState, .state = state}; }
Step wait(int ms) { return {.kind = Step::Kind::Wait, .wait = milliseconds{ms}}; }

struct Sequence {
  // Becomes the last part of the test name, so it must be unique in the table and made of letters
  // and digits, as GoogleTest requires.
  std::string name;
  // The default leaves out kManifestationTolerant. Rows that end an image set their own
  // attributes, because that bit decides where manifestation leads.
  std::uint8_t attributes = dfu::kCanDownload | dfu::kCanUpload | dfu::kWillDetach;
  State start = State::DfuIdle;
  bool busy_forever = false;
  std::vector<Step> steps;
};

class DfuStateMachine : public testing::TestWithParam<Sequence> {};

TEST_P(DfuStateMachine, FollowsTheRules) {
  const auto& sequence = GetParam();
  DfuSettings settings;
  settings.functional.attributes = sequence.attributes;
  settings.start_state = sequence.start;
  settings.busy_forever = sequence.busy_forever;
  // The rows depend on these two times. With 8 ms a wait of 5 leaves a poll time of 3, and with
  // 150 ms a wait of 100 leaves 50. Changing either means changing the numbers in the table.
  settings.write_time = milliseconds{8};
  settings.manifest_time = milliseconds{150};
  DfuHarness h(settings);

  int index = 0;
  for (const auto& step : sequence.steps) {
    // All rows fail at the same few source lines, so the trace adds which step, counted from 0,
    // was running.
    SCOPED_TRACE("step " + std::to_string(index++));
    switch (step.kind) {
      case Step::Kind::Wait:
        h.wait(step.wait);
        continue;
      case Step::Kind::Out: {
        const auto reply = h.out(step.request, step.value, step.data, step.alt, step.index);
        EXPECT_EQ(reply.stall, step.stall);
        // Names are compared instead of enum values so that a failure prints a readable state.
        if (step.state) EXPECT_STREQ(dfu::state_name(h.dfu.state()), dfu::state_name(*step.state));
        // The check on Error leaves out the request to another interface, which stalls too but
        // keeps the state and so sets no error status.
        if (step.stall && step.state == State::Error) EXPECT_EQ(h.dfu.status(), Status::ErrStalledPacket);
        break;
      }
      case Step::Kind::GetStatus: {
        const auto reply = h.get_status();
        EXPECT_EQ(reply.stalled, step.stall);
        // A stalled GETSTATUS carries no bytes to decode, so the state is read from the device
        // itself.
        if (step.stall) {
          EXPECT_STREQ(dfu::state_name(h.dfu.state()), dfu::state_name(*step.state));
          break;
        }
        EXPECT_STREQ(dfu::state_name(reply.state), dfu::state_name(*step.state));
        if (step.status) EXPECT_EQ(reply.status, *step.status);
        if (step.poll) EXPECT_EQ(reply.poll_ms, *step.poll);
        break;
      }
      case Step::Kind::GetState: {
        const auto reply = h.in(Request::GetState, 0, 1);
        EXPECT_EQ(reply.stall, step.stall);
        // A good reply is checked by the byte it carries, a stalled one by the state the device is
        // left in. at() throws on an empty reply instead of reading past the end.
        if (!reply.stall)
          EXPECT_STREQ(dfu::state_name(static_cast<State>(h.last_data.at(0))), dfu::state_name(*step.state));
        else EXPECT_STREQ(dfu::state_name(h.dfu.state()), dfu::state_name(*step.state));
        break;
      }
      case Step::Kind::Upload: {
        // Asks for the same 2048 bytes each time, so the length that comes back shows the kind of
        // upload: 4 bytes for the command list at block 0, a full 2048 for memory.
        const auto reply = h.in(Request::Upload, step.value, 2048, step.alt);
        EXPECT_EQ(reply.stall, step.stall);
        if (step.length) EXPECT_EQ(reply.length, *step.length);
        EXPECT_STREQ(dfu::state_name(h.dfu.state()), dfu::state_name(*step.state));
        break;
      }
    }
  }
}

// While the device is busy even a GETSTATE is refused, and asking moves it to Error.
Step busy_get_state() { return {.kind = Step::Kind::GetState, .stall = true, .state = State::Error}; }
// After manifestation an intolerant device answers nothing until it is reset. The stall leaves it
// in ManifestWaitReset and not in Error, and the row uses this step twice to show that the state
// holds.
Step wait_reset_ignores() {
  return {.kind = Step::Kind::GetStatus, .stall = true, .state = State::ManifestWaitReset};
}
Step upload(std::uint16_t value, std::size_t length, State after) {
  return {.kind = Step::Kind::Upload, .value = value, .state = after, .length = length};
}
// Uses block 0, the same request that returns 4 bytes when upload is announced, so the missing
// attribute alone makes it stall.
Step upload_refused() { return {.kind = Step::Kind::Upload, .stall = true, .state = State::Error}; }
// CLRSTATUS in DfuIdle would move interface 0 to Error. Addressed to interface 1 it still stalls,
// but the state must stay DfuIdle, which shows that the request never reached the state machine.
Step to_other_interface() {
  return {.kind = Step::Kind::Out,
          .request = Request::ClrStatus,
          .index = 1,
          .stall = true,
          .state = State::DfuIdle};
}
// Takes the step by value and changes the copy, so it can wrap the result of the other helpers.
Step on_alt(Step step, std::uint8_t alt) {
  step.alt = alt;
  return step;
}

// Without the tolerant bit the device waits for a reset after the image; with it, as in kTolerant,
// it returns to DfuIdle and accepts a new block.
constexpr std::uint8_t kDownloadOnly = dfu::kCanDownload;
constexpr std::uint8_t kTolerant = dfu::kCanDownload | dfu::kManifestationTolerant;

// Each row starts on a new device and its steps share one time line. In
// BusyUntilPollTimeoutHasPassed, GETSTATUS starts 8 ms of work, 5 ms later the poll time is 3, and
// after 3 more the next GETSTATUS gives DnloadIdle. SyncAfterBusyUntilStatus shows that time alone
// brings the device back to DnloadSync and that it takes a GETSTATUS to go on to DnloadIdle.
// BusyForever reports the full 8 ms again however long the wait.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DfuStateMachine,
    testing::Values(
        Sequence{.name = "StatusInIdle", .steps = {status(State::DfuIdle, 0), state_is(State::DfuIdle)}},
        Sequence{.name = "BlockWaitsForStatusInSync", .steps = {block(2), state_is(State::DnloadSync)}},
        Sequence{.name = "BusyUntilPollTimeoutHasPassed",
                 .steps = {block(2), status(State::DnBusy, 8), wait(5), status(State::DnBusy, 3), wait(3),
                           status(State::DnloadIdle, 0), state_is(State::DnloadIdle)}},
        Sequence{.name = "SyncAfterBusyUntilStatus",
                 .steps = {block(2), status(State::DnBusy, 8), wait(8), state_is(State::DnloadSync),
                           status(State::DnloadIdle)}},
        Sequence{.name = "NextBlockFromDownloadIdle",
                 .steps = {block(2), status(State::DnBusy), wait(8), status(State::DnloadIdle), block(3),
                           status(State::DnBusy, 8)}},
        Sequence{.name = "EmptyDownloadInIdleRefused",
                 .steps = {refused(Request::Dnload), status(State::Error, 0, Status::ErrStalledPacket)}},
        Sequence{.name = "ClrStatusLeavesError",
                 .steps = {refused(Request::Dnload), out(Request::ClrStatus, State::DfuIdle),
                           status(State::DfuIdle, 0)}},
        Sequence{.name = "ClrStatusOutsideErrorRefused", .steps = {refused(Request::ClrStatus)}},
        Sequence{.name = "StartsInError",
                 .start = State::Error,
                 .steps = {status(State::Error, 0, Status::ErrUnknown),
                           out(Request::ClrStatus, State::DfuIdle), status(State::DfuIdle, 0, Status::Ok)}},
        Sequence{.name = "StartsInDownloadIdle",
                 .start = State::DnloadIdle,
                 .steps = {status(State::DnloadIdle), out(Request::Abort, State::DfuIdle),
                           status(State::DfuIdle)}},
        Sequence{.name = "AbortFromDownloadIdle",
                 .steps = {block(2), status(State::DnBusy), wait(8), status(State::DnloadIdle),
                           out(Request::Abort, State::DfuIdle)}},
        Sequence{.name = "AbortInSyncRefused", .steps = {block(2), refused(Request::Abort)}},
        Sequence{.name = "AbortWhileBusyRefused",
                 .steps = {block(2), status(State::DnBusy), refused(Request::Abort)}},
        Sequence{.name = "GetStateWhileBusyRefused",
                 .steps = {block(2), status(State::DnBusy), busy_get_state()}},
        Sequence{.name = "DetachRefused", .steps = {refused(Request::Detach)}},
        Sequence{.name = "BlockLargerThanTransferSizeRefused",
                 .steps = {refused(Request::Dnload, std::vector<std::uint8_t>(2049), 2)}},
        Sequence{.name = "DownloadOnAnotherAltRefused",
                 .steps = {on_alt(refused(Request::Dnload, std::vector<std::uint8_t>(16), 2), 1)}},
        Sequence{.name = "DownloadNotAnnouncedRefused",
                 .attributes = dfu::kCanUpload,
                 .steps = {refused(Request::Dnload, std::vector<std::uint8_t>(16), 2)}},
        Sequence{.name = "RequestToAnotherInterfaceLeavesStateAlone", .steps = {to_other_interface()}},
        Sequence{
            .name = "EndOfImageThenWaitForReset",
            .attributes = kDownloadOnly,
            .steps = {block(2), status(State::DnBusy), wait(8), status(State::DnloadIdle), end_of_image(),
                      state_is(State::ManifestSync), status(State::Manifest, 150), wait(100),
                      status(State::Manifest, 50), wait(50), wait_reset_ignores(), wait_reset_ignores()}},
        Sequence{
            .name = "TolerantDeviceBackToIdle",
            .attributes = kTolerant,
            .steps = {block(2), status(State::DnBusy), wait(8), status(State::DnloadIdle), end_of_image(),
                      status(State::Manifest, 150), wait(150), status(State::DfuIdle, 0), block(2)}},
        Sequence{.name = "RequestDuringManifestRefused",
                 .attributes = kTolerant,
                 .steps = {block(2), status(State::DnBusy), wait(8), status(State::DnloadIdle),
                           end_of_image(), status(State::Manifest), refused(Request::Abort)}},
        Sequence{.name = "BusyForever",
                 .busy_forever = true,
                 .steps = {block(2), status(State::DnBusy, 8), wait(100000), status(State::DnBusy, 8)}},
        Sequence{.name = "UploadOfCommandsIsShortAndEnds", .steps = {upload(0, 4, State::DfuIdle)}},
        Sequence{.name = "UploadOfMemoryStaysInUploadIdle",
                 .steps = {upload(2, 2048, State::UploadIdle), upload(3, 2048, State::UploadIdle),
                           out(Request::Abort, State::DfuIdle)}},
        Sequence{
            .name = "UploadNotAnnouncedRefused", .attributes = kDownloadOnly, .steps = {upload_refused()}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelo::sim
