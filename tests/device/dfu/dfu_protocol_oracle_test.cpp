// The engine and the emulator keep their own tables of the DFU numbers (the
// emulator is the engine's oracle); here the two are held against each other.
#include <gtest/gtest.h>

#include "device/dfu/dfu_protocol.h"
#include "device/dfu/dfu_image_download.h"
#include "device/usb_identity.h"
#include "sim/model/dfu_protocol.h"

namespace kelo {
namespace {

// Engine and emulator declare separate enum types, which cannot be compared with each other
// directly, hence one template parameter for each side.
template <typename A, typename B>
void expect_same(A engine, B emulator, const char* name) {
  // Casting to unsigned makes the two types comparable and prints plain numbers. Every mismatch is
  // reported from this same line, so the name is what tells them apart; EXPECT_EQ lets the
  // remaining pairs run after a failure.
  EXPECT_EQ(static_cast<unsigned>(engine), static_cast<unsigned>(emulator)) << name;
}

// This has to be a macro: it pastes one enumerator name after both enum types and also turns it
// into the failure label. A name that either side lacks stops the build.
#define SAME(engine_enum, emulator_enum, name) expect_same(engine_enum::name, emulator_enum::name, #name)

// The pairs are listed by hand, so an enumerator added to both tables is compared only once it
// gets its own line here.
TEST(DfuProtocolOracle, RequestsHaveTheSameNumbers) {
  SAME(device::DfuRequest, sim::dfu::Request, Detach);
  SAME(device::DfuRequest, sim::dfu::Request, Dnload);
  SAME(device::DfuRequest, sim::dfu::Request, Upload);
  SAME(device::DfuRequest, sim::dfu::Request, GetStatus);
  SAME(device::DfuRequest, sim::dfu::Request, ClrStatus);
  SAME(device::DfuRequest, sim::dfu::Request, GetState);
  SAME(device::DfuRequest, sim::dfu::Request, Abort);
}

// A GETSTATUS reply carries the state as a bare number in its fifth byte. If the tables differed,
// the engine would take one state for another, such as 4 (dfuDNBUSY) for 5 (dfuDNLOAD-IDLE), and
// stop waiting too early.
TEST(DfuProtocolOracle, StatesHaveTheSameNumbers) {
  SAME(device::DfuState, sim::dfu::State, AppIdle);
  SAME(device::DfuState, sim::dfu::State, AppDetach);
  SAME(device::DfuState, sim::dfu::State, DfuIdle);
  SAME(device::DfuState, sim::dfu::State, DnloadSync);
  SAME(device::DfuState, sim::dfu::State, DnBusy);
  SAME(device::DfuState, sim::dfu::State, DnloadIdle);
  SAME(device::DfuState, sim::dfu::State, ManifestSync);
  SAME(device::DfuState, sim::dfu::State, Manifest);
  SAME(device::DfuState, sim::dfu::State, ManifestWaitReset);
  SAME(device::DfuState, sim::dfu::State, UploadIdle);
  SAME(device::DfuState, sim::dfu::State, Error);
}

// The status is the first byte of the same reply. The download goes by the state, but the journal
// names the status, so a wrong number here would report the wrong cause.
TEST(DfuProtocolOracle, StatusesHaveTheSameNumbers) {
  SAME(device::DfuStatus, sim::dfu::Status, Ok);
  SAME(device::DfuStatus, sim::dfu::Status, ErrTarget);
  SAME(device::DfuStatus, sim::dfu::Status, ErrFile);
  SAME(device::DfuStatus, sim::dfu::Status, ErrWrite);
  SAME(device::DfuStatus, sim::dfu::Status, ErrErase);
  SAME(device::DfuStatus, sim::dfu::Status, ErrCheckErased);
  SAME(device::DfuStatus, sim::dfu::Status, ErrProg);
  SAME(device::DfuStatus, sim::dfu::Status, ErrVerify);
  SAME(device::DfuStatus, sim::dfu::Status, ErrAddress);
  SAME(device::DfuStatus, sim::dfu::Status, ErrNotDone);
  SAME(device::DfuStatus, sim::dfu::Status, ErrFirmware);
  SAME(device::DfuStatus, sim::dfu::Status, ErrVendor);
  SAME(device::DfuStatus, sim::dfu::Status, ErrUsbReset);
  SAME(device::DfuStatus, sim::dfu::Status, ErrPowerOnReset);
  SAME(device::DfuStatus, sim::dfu::Status, ErrUnknown);
  SAME(device::DfuStatus, sim::dfu::Status, ErrStalledPacket);
}

// The emulator holds these as plain constants rather than enumerators, so SAME does not fit; only
// the engine's scoped commands need a cast.
TEST(DfuProtocolOracle, CommandsAttributesAndIdentityAgree) {
  EXPECT_EQ(static_cast<unsigned>(device::DfuSeCommand::SetAddress), sim::dfu::kCmdSetAddress);
  EXPECT_EQ(static_cast<unsigned>(device::DfuSeCommand::Erase), sim::dfu::kCmdErase);
  EXPECT_EQ(static_cast<unsigned>(device::DfuSeCommand::GetCommands), sim::dfu::kCmdGetCommands);
  EXPECT_EQ(static_cast<unsigned>(device::DfuSeCommand::ReadUnprotect), sim::dfu::kCmdReadUnprotect);
  EXPECT_EQ(device::kDfuClassOut, sim::dfu::kClassOut);
  EXPECT_EQ(device::kDfuClassIn, sim::dfu::kClassIn);
  // These bits decide how a download ends, including whether the engine must reset the device.
  EXPECT_EQ(device::kDfuCanDownload, sim::dfu::kCanDownload);
  EXPECT_EQ(device::kDfuCanUpload, sim::dfu::kCanUpload);
  EXPECT_EQ(device::kDfuManifestationTolerant, sim::dfu::kManifestationTolerant);
  EXPECT_EQ(device::kDfuWillDetach, sim::dfu::kWillDetach);
  EXPECT_EQ(device::kDfuFunctionalDescriptorType, sim::dfu::kFunctionalDescriptorType);
  EXPECT_EQ(device::kDfuVersion11, sim::dfu::kVersionDfu11);
  EXPECT_EQ(device::kDfuSeVersion, sim::dfu::kVersionDfuSe);
  // The engine looks for the boot loader by this pair of ids.
  EXPECT_EQ(device::kBootLoaderVendorId, sim::dfu::kBootLoaderVendorId);
  EXPECT_EQ(device::kBootLoaderProductId, sim::dfu::kBootLoaderProductId);
  EXPECT_EQ(device::kImageStartAddress, sim::dfu::kImageAddress);
}

}  // namespace
}  // namespace kelo
