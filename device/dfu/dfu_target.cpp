#include "device/dfu/dfu_target.h"

#include <array>

#include "device/dfu/dfu_requests.h"
#include "device/usb_identity.h"
#include "device/dfu/usb_strings.h"

namespace kelo::device {

namespace {

constexpr std::uint8_t kStandardDeviceIn = 0x80;
constexpr std::uint8_t kGetDescriptor = 6;
// wValue of GET_DESCRIPTOR: the descriptor type 0x21 in the high byte, index 0 in the low byte.
constexpr std::uint16_t kFunctionalDescriptorValue = 0x2100;

// The first match decides: if it cannot be opened, the search ends with OpenFailed and no second
// boot loader is tried. A device whose descriptor cannot be read is passed over, so a boot loader
// in that condition shows up as NotOnBus.
std::expected<std::unique_ptr<UsbDeviceHandle>, OpenFault> open_first_boot_loader(UsbContext& context) {
  auto devices = context.devices();
  if (!devices) return std::unexpected(OpenFault::ListingFailed);
  for (auto& device : *devices) {
    const auto descriptor = device->descriptor();
    if (!descriptor) continue;
    if (descriptor->vendor_id != kBootLoaderVendorId || descriptor->product_id != kBootLoaderProductId)
      continue;
    auto handle = device->open();
    if (!handle) return std::unexpected(OpenFault::OpenFailed);
    return std::move(*handle);
  }
  return std::unexpected(OpenFault::NotOnBus);
}

// The functional descriptor of one configuration: in its extra bytes or,
// failing that, straight from the device. Nothing when it has none.
std::expected<std::optional<DfuFunctionalDescriptor>, OpenFault> functional_descriptor_of(
    UsbDeviceHandle& handle, const UsbConfigDescriptor& config) {
  auto search = find_functional_descriptor(config);
  // A truncated descriptor in the extra bytes is final and does not lead to a request; only a
  // missing one does.
  if (search.outcome == DescriptorSearch::NotInExtraBytes) {
    std::array<std::uint8_t, kDfuFunctionalDescriptorLength> reply{};
    const auto received = handle.control_transfer(
        {kStandardDeviceIn, kGetDescriptor, kFunctionalDescriptorValue, 0}, reply, kUsbRequestTimeout);
    if (!received) return std::unexpected(OpenFault::FunctionalDescriptorRequest);
    search = read_functional_descriptor_reply(std::span(reply).first(std::min(*received, reply.size())));
  }
  switch (search.outcome) {
    case DescriptorSearch::Found:
      return search.descriptor;
    case DescriptorSearch::Truncated:
      return std::unexpected(OpenFault::FunctionalDescriptorTruncated);
    // By now the device itself was asked as well, so this is no fault: the caller goes on to the
    // next configuration.
    case DescriptorSearch::NotInExtraBytes:
      break;
  }
  return std::nullopt;
}

// An interface is recognised by the number in its first alternate setting, and entries without
// alternate settings are skipped. Once the number matches, no later entry is searched. The result
// points into `config` and must not outlive it.
const UsbAltSetting* find_alt_setting(const UsbConfigDescriptor& config, std::uint16_t interface_number,
                                      std::uint8_t alternate_setting) {
  for (const auto& interface : config.interfaces) {
    if (interface.alt_settings.empty() ||
        interface.alt_settings.front().interface_number != interface_number) {
      continue;
    }
    for (const auto& alt : interface.alt_settings) {
      if (alt.alternate_setting == alternate_setting) return &alt;
    }
    return nullptr;
  }
  return nullptr;
}

// Fills in the layout from the DFU interface's string, as the DFU version asks.
std::expected<void, OpenFault> describe_target(DfuTarget& target, const UsbConfigDescriptor& config,
                                               std::uint16_t language_id) {
  const UsbAltSetting* alt = find_alt_setting(config, target.interface_number, kDfuAltSetting);
  if (alt == nullptr) return std::unexpected(OpenFault::NoDfuInterface);
  if (alt->interface_string_index == 0) return std::unexpected(OpenFault::NoInterfaceString);
  const auto text = read_string_descriptor(target.device.handle(), alt->interface_string_index, language_id);
  if (!text) return std::unexpected(OpenFault::InterfaceString);

  switch (target.functional.dfu_version) {
    case kDfuVersion11:
      break;
    case kDfuSeVersion:
      target.layout = parse_memory_layout(*text);
      if (!target.layout) return std::unexpected(OpenFault::InvalidLayout);
      if (!layout_is_plausible(*target.layout)) return std::unexpected(OpenFault::ImplausibleLayout);
      break;
    default:
      return std::unexpected(OpenFault::UnsupportedDfuVersion);
  }
  // A zero transfer size would make every block empty: nothing would be
  // written and the download would still look complete.
  if (target.functional.transfer_size == 0) return std::unexpected(OpenFault::ZeroTransferSize);
  if (target.functional.transfer_size < kMinTransferSize)
    return std::unexpected(OpenFault::TransferSizeTooSmall);
  target.transfer_buffer.assign(target.functional.transfer_size, 0);
  return {};
}

}  // namespace

// Moving from an optional leaves it holding a value, unlike a unique_ptr, which becomes null. The
// exchange empties it, so the source no longer records a claim that has passed to this object.
ClaimedDevice::ClaimedDevice(ClaimedDevice&& other) noexcept
    : handle_(std::move(other.handle_)), claimed_(std::exchange(other.claimed_, std::nullopt)) {}

ClaimedDevice& ClaimedDevice::operator=(ClaimedDevice&& other) noexcept {
  if (this != &other) {
    // The device held so far must go through release() first; assigning the pointer alone would
    // destroy its handle without giving back the interface.
    release();
    handle_ = std::move(other.handle_);
    claimed_ = std::exchange(other.claimed_, std::nullopt);
  }
  return *this;
}

ClaimedDevice::~ClaimedDevice() { release(); }

// Needs a handle, so it must not be called on a default-constructed or moved-from object. The
// number is stored only on success, which keeps release() from giving back an interface that was
// not claimed.
std::expected<void, UsbFailure> ClaimedDevice::claim(std::uint8_t interface_number) {
  auto claimed = handle_->claim_interface(interface_number);
  if (claimed) claimed_ = interface_number;
  return claimed;
}

void ClaimedDevice::release() noexcept {
  // A device that left the bus refuses the release; closing it is all
  // that is left to do then.
  if (handle_ && claimed_) (void)handle_->release_interface(*claimed_);
  // Both members end up empty, so a further call does nothing. The handle goes last because the
  // interface release above still needs it.
  claimed_.reset();
  handle_.reset();
}

std::expected<DfuTarget, OpenFault> open_dfu_target(UsbContext& context) {
  auto handle = open_first_boot_loader(context);
  if (!handle) return std::unexpected(handle.error());

  DfuTarget target;
  target.device = ClaimedDevice(std::move(*handle));
  // This refers to the object behind the unique_ptr, not to the target, so it stays valid as long
  // as that handle is owned.
  UsbDeviceHandle& device = target.device.handle();
  if (!target.device.claim(static_cast<std::uint8_t>(target.interface_number))) {
    return std::unexpected(OpenFault::ClaimFailed);
  }
  if (!device.set_alt_setting(static_cast<std::uint8_t>(target.interface_number), kDfuAltSetting)) {
    return std::unexpected(OpenFault::AltSettingFailed);
  }
  const auto device_descriptor = device.device_descriptor();
  if (!device_descriptor) return std::unexpected(OpenFault::DeviceDescriptor);
  const auto language_id = read_first_language_id(device);
  if (!language_id) return std::unexpected(OpenFault::LanguageList);

  // Configurations without a functional descriptor are skipped, but the first one that has it
  // settles the attempt: if describing it fails, that fault is returned and later configurations
  // are not looked at. A device reporting zero configurations falls through to
  // NoFunctionalDescriptor.
  for (std::uint8_t index = 0; index < device_descriptor->num_configurations; ++index) {
    const auto config = device.config_descriptor(index);
    if (!config) return std::unexpected(OpenFault::ConfigDescriptor);
    const auto functional = functional_descriptor_of(device, *config);
    if (!functional) return std::unexpected(functional.error());
    if (!*functional) continue;
    target.functional = **functional;
    if (auto described = describe_target(target, *config, *language_id); !described) {
      return std::unexpected(described.error());
    }
    return target;
  }
  return std::unexpected(OpenFault::NoFunctionalDescriptor);
}

// Every fault is retried alike, and only the last one is reported. Giving up costs 30 x 250 ms =
// 7.5 s of pauses on top of the attempts, since the final failure is followed by a pause too.
// `context` and `clock` are used after each suspension and must outlive the coroutine.
asio::awaitable<std::expected<DfuTarget, OpenFault>> open_boot_loader(UsbContext& context, Clock& clock) {
  OpenFault last = OpenFault::NotOnBus;
  for (int attempt = 0; attempt < kBootLoaderOpenAttempts; ++attempt) {
    // This is a plain call, so the thread is held for the whole attempt; other work gets its turn
    // only during the pause.
    auto target = open_dfu_target(context);
    if (target) co_return std::move(*target);
    last = target.error();
    co_await clock.pause(kBootLoaderRetryPause);
  }
  co_return std::unexpected(last);
}

static_assert(kMinLayoutPageSize == 128 && kMaxLayoutPages == 65'536 && kMinTransferSize == 64,
              "describe() names the limits");

std::string_view describe(OpenFault fault) {
  switch (fault) {
    case OpenFault::ListingFailed:
      return "the USB device list could not be read";
    case OpenFault::NotOnBus:
      return "no boot loader (2341:0364) on the bus";
    case OpenFault::OpenFailed:
      return "the boot loader could not be opened";
    case OpenFault::ClaimFailed:
      return "interface 0 could not be claimed";
    case OpenFault::AltSettingFailed:
      return "alternate setting 0 could not be selected";
    case OpenFault::DeviceDescriptor:
      return "device descriptor unreadable";
    case OpenFault::LanguageList:
      return "language list unreadable or empty";
    case OpenFault::ConfigDescriptor:
      return "configuration descriptor unreadable";
    case OpenFault::FunctionalDescriptorRequest:
      return "DFU functional descriptor request failed";
    case OpenFault::FunctionalDescriptorTruncated:
      return "DFU functional descriptor shorter than 9 bytes";
    case OpenFault::NoFunctionalDescriptor:
      return "no DFU functional descriptor";
    case OpenFault::NoDfuInterface:
      return "no interface 0 with alternate setting 0";
    case OpenFault::NoInterfaceString:
      return "interface 0 names no string";
    case OpenFault::InterfaceString:
      return "layout string unreadable";
    case OpenFault::UnsupportedDfuVersion:
      return "unsupported DFU version";
    case OpenFault::InvalidLayout:
      return "layout string invalid";
    case OpenFault::ImplausibleLayout:
      return "layout names pages smaller than 128 bytes or more than 65536 pages";
    case OpenFault::ZeroTransferSize:
      return "wTransferSize is 0";
    case OpenFault::TransferSizeTooSmall:
      return "wTransferSize is below 64 bytes";
  }
  return "unknown fault";
}

}  // namespace kelo::device
