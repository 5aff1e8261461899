#pragma once

#include <cstdint>

// The numbers of USB DFU 1.1 and of the DfuSe extension, as the boot loader
// speaks them.
namespace kelo::sim::dfu {

enum class Request : std::uint8_t {
  Detach = 0,
  Dnload = 1,
  Upload = 2,
  GetStatus = 3,
  ClrStatus = 4,
  GetState = 5,
  Abort = 6,
};

enum class State : std::uint8_t {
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

enum class Status : std::uint8_t {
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

// bmAttributes of the DFU functional descriptor.
inline constexpr std::uint8_t kCanDownload = 0x01;
inline constexpr std::uint8_t kCanUpload = 0x02;
inline constexpr std::uint8_t kManifestationTolerant = 0x04;
inline constexpr std::uint8_t kWillDetach = 0x08;

inline constexpr std::uint16_t kVersionDfu11 = 0x0110;
inline constexpr std::uint16_t kVersionDfuSe = 0x011A;

// DfuSe commands, carried by a DNLOAD of block 0.
inline constexpr std::uint8_t kCmdGetCommands = 0x00;
inline constexpr std::uint8_t kCmdSetAddress = 0x21;
inline constexpr std::uint8_t kCmdErase = 0x41;
inline constexpr std::uint8_t kCmdReadUnprotect = 0x92;

// Request types of the class requests (host to interface / interface to host).
inline constexpr std::uint8_t kClassOut = 0x21;
inline constexpr std::uint8_t kClassIn = 0xA1;

inline constexpr std::uint8_t kFunctionalDescriptorType = 0x21;

// The boot loader's USB identity and where it runs the images it is given.
inline constexpr std::uint16_t kBootLoaderVendorId = 0x2341;
inline constexpr std::uint16_t kBootLoaderProductId = 0x0364;
inline constexpr std::uint32_t kImageAddress = 0x08040000;

const char* state_name(State state) noexcept;

}  // namespace kelo::sim::dfu
