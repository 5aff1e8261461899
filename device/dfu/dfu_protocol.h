#pragma once

#include <cstdint>

// The numbers of USB DFU 1.1 and of the DfuSe extension, named as the DFU 1.1
// standard names them (dfuDNBUSY is DnBusy, errWRITE is ErrWrite). The
// emulator keeps its own copy of these tables on purpose: it is the engine's
// oracle, and a test holds the two against each other.
namespace kelo::device {

// bRequest of the DFU class requests.
enum class DfuRequest : std::uint8_t {
  Detach = 0,
  Dnload = 1,
  Upload = 2,
  GetStatus = 3,
  ClrStatus = 4,
  GetState = 5,
  Abort = 6,
};

// bState. Values above 10 are kept as they came and match only themselves.
enum class DfuState : std::uint8_t {
  AppIdle = 0,
  AppDetach = 1,
  DfuIdle = 2,
  DnloadSync = 3,
  DnBusy = 4,
  DnloadIdle = 5,
  ManifestSync = 6,
  Manifest = 7,
  ManifestWaitReset = 8,
  UploadIdle = 9,
  Error = 10,
};

// bStatus.
enum class DfuStatus : std::uint8_t {
  Ok = 0x00,
  ErrTarget = 0x01,
  ErrFile = 0x02,
  ErrWrite = 0x03,
  ErrErase = 0x04,
  ErrCheckErased = 0x05,
  ErrProg = 0x06,
  ErrVerify = 0x07,
  ErrAddress = 0x08,
  ErrNotDone = 0x09,
  ErrFirmware = 0x0A,
  ErrVendor = 0x0B,
  ErrUsbReset = 0x0C,
  ErrPowerOnReset = 0x0D,
  ErrUnknown = 0x0E,
  ErrStalledPacket = 0x0F,
};

// DfuSe commands, carried by a DNLOAD of block 0.
enum class DfuSeCommand : std::uint8_t {
  GetCommands = 0x00,
  SetAddress = 0x21,
  Erase = 0x41,
  ReadUnprotect = 0x92,
};

// bmRequestType of the class requests: host to interface, interface to host.
inline constexpr std::uint8_t kDfuClassOut = 0x21;
inline constexpr std::uint8_t kDfuClassIn = 0xA1;

// bmAttributes of the DFU functional descriptor.
inline constexpr std::uint8_t kDfuCanDownload = 0x01;
inline constexpr std::uint8_t kDfuCanUpload = 0x02;
inline constexpr std::uint8_t kDfuManifestationTolerant = 0x04;
inline constexpr std::uint8_t kDfuWillDetach = 0x08;

inline constexpr std::uint8_t kDfuFunctionalDescriptorType = 0x21;

// bcdDFUVersion: plain DFU 1.1, and the DfuSe extension.
inline constexpr std::uint16_t kDfuVersion11 = 0x0110;
inline constexpr std::uint16_t kDfuSeVersion = 0x011A;

}  // namespace kelo::device
