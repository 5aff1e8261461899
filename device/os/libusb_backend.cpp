/*
 * Wraps libusb's C objects in owning classes and turns its negative return codes into UsbFailure
 * values. Control runs from create_context() to a context, whose devices() yields device objects,
 * whose open() yields a handle for claims, transfers and descriptors. Each wrapper gives its raw
 * pointer back in its destructor, and copying is disabled so that this happens once. Devices and
 * handles do not keep their context alive, so callers must destroy them before it.
 */
#include "device/os/libusb_backend.h"

#include <libusb.h>

#include <array>
#include <limits>

#include "device/os/usb_device_port_path.h"

namespace kelo::device {

namespace {

// Codes without a case here, such as LIBUSB_ERROR_OVERFLOW, become Other. So would zero or a
// count, hence callers test the sign first.
UsbFailure to_failure(int code) {
  switch (code) {
    case LIBUSB_ERROR_NO_DEVICE:
      return UsbFailure::NoDevice;
    case LIBUSB_ERROR_NOT_FOUND:
      return UsbFailure::NotFound;
    case LIBUSB_ERROR_PIPE:
      return UsbFailure::Pipe;
    case LIBUSB_ERROR_TIMEOUT:
      return UsbFailure::Timeout;
    case LIBUSB_ERROR_ACCESS:
      return UsbFailure::Access;
    case LIBUSB_ERROR_BUSY:
      return UsbFailure::Busy;
    case LIBUSB_ERROR_IO:
      return UsbFailure::Io;
    default:
      return UsbFailure::Other;
  }
}

// Drops a non-negative value, so a call whose result is a count needs its own test, as in
// control_transfer().
std::expected<void, UsbFailure> check(int code) {
  if (code < 0) return std::unexpected(to_failure(code));
  return {};
}

UsbDeviceDescriptor convert(const libusb_device_descriptor& raw) {
  return {raw.idVendor, raw.idProduct, raw.bNumConfigurations};
}

// Copies the bytes out of libusb's memory, which goes away with the config descriptor. The braces
// pick vector's iterator-range constructor, since pointers do not convert to bytes.
std::vector<std::uint8_t> extra_bytes(const unsigned char* extra, int length) {
  if (extra == nullptr || length <= 0) return {};
  return {extra, extra + length};
}

// A deep copy, so the result outlives the libusb descriptor. An interface's position in the list
// need not equal its bInterfaceNumber; that number is kept in each alternate setting.
UsbConfigDescriptor convert(const libusb_config_descriptor& raw) {
  UsbConfigDescriptor config;
  config.configuration_value = raw.bConfigurationValue;
  config.extra = extra_bytes(raw.extra, raw.extra_length);
  for (int i = 0; i < raw.bNumInterfaces; ++i) {
    const libusb_interface& raw_interface = raw.interface[i];
    // This reference is good for one pass only: the next emplace_back() may move the elements.
    UsbInterface& interface = config.interfaces.emplace_back();
    for (int a = 0; a < raw_interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& alt = raw_interface.altsetting[a];
      interface.alt_settings.push_back({alt.bInterfaceNumber, alt.bAlternateSetting, alt.bInterfaceClass,
                                        alt.bInterfaceSubClass, alt.bInterfaceProtocol, alt.iInterface,
                                        extra_bytes(alt.extra, alt.extra_length)});
    }
  }
  return config;
}

// Takes over an open handle and closes it on destruction. The pointer is not checked, so it must
// come from a libusb_open() that succeeded.
class LibUsbDeviceHandle final : public UsbDeviceHandle {
 public:
  explicit LibUsbDeviceHandle(libusb_device_handle* handle) : handle_(handle) {}
  ~LibUsbDeviceHandle() override { libusb_close(handle_); }
  LibUsbDeviceHandle(const LibUsbDeviceHandle&) = delete;
  LibUsbDeviceHandle& operator=(const LibUsbDeviceHandle&) = delete;

  std::expected<void, UsbFailure> claim_interface(std::uint8_t interface_number) override {
    return check(libusb_claim_interface(handle_, interface_number));
  }
  std::expected<void, UsbFailure> release_interface(std::uint8_t interface_number) override {
    return check(libusb_release_interface(handle_, interface_number));
  }
  // libusb requires the interface to be claimed through this handle first.
  std::expected<void, UsbFailure> set_alt_setting(std::uint8_t interface_number,
                                                  std::uint8_t alternate_setting) override {
    return check(libusb_set_interface_alt_setting(handle_, interface_number, alternate_setting));
  }
  std::expected<UsbDeviceDescriptor, UsbFailure> device_descriptor() override {
    libusb_device_descriptor raw{};
    if (auto read = check(libusb_get_device_descriptor(libusb_get_device(handle_), &raw)); !read) {
      return std::unexpected(read.error());
    }
    return convert(raw);
  }
  // `index` counts configurations from zero and is not the bConfigurationValue: a device's only
  // configuration is index 0 even when its value is 1.
  std::expected<UsbConfigDescriptor, UsbFailure> config_descriptor(std::uint8_t index) override {
    libusb_config_descriptor* raw = nullptr;
    if (auto read = check(libusb_get_config_descriptor(libusb_get_device(handle_), index, &raw)); !read) {
      return std::unexpected(read.error());
    }
    // The copy must be complete before the free below, because `raw` owns the interface arrays and
    // extra bytes.
    UsbConfigDescriptor config = convert(*raw);
    libusb_free_config_descriptor(raw);
    return config;
  }
  std::expected<std::size_t, UsbFailure> control_transfer(const UsbSetup& setup, std::span<std::uint8_t> data,
                                                          std::chrono::milliseconds timeout) override {
    // The length field of a USB setup packet has 16 bits. Without this test, 65,536 bytes would be
    // cast to a length of 0.
    if (data.size() > std::numeric_limits<std::uint16_t>::max()) return std::unexpected(UsbFailure::Other);
    // The direction is set by the top bit of request_type, so `data` is either sent or filled.
    // libusb takes a timeout of 0 as no limit.
    const int transferred = libusb_control_transfer(
        handle_, setup.request_type, setup.request, setup.value, setup.index, data.data(),
        static_cast<std::uint16_t>(data.size()), static_cast<unsigned>(timeout.count()));
    // A device may answer with fewer bytes than asked, which is a success here; callers that need
    // them all must compare the count.
    if (transferred < 0) return std::unexpected(to_failure(transferred));
    return static_cast<std::size_t>(transferred);
  }
  // NotFound here means that the device has to be enumerated again: this handle is then no longer
  // valid and should be closed.
  std::expected<void, UsbFailure> reset_device() override { return check(libusb_reset_device(handle_)); }

 private:
  libusb_device_handle* handle_;
};

class LibUsbDevice final : public UsbDevice {
 public:
  // Takes a reference of its own on the device.
  explicit LibUsbDevice(libusb_device* device) : device_(libusb_ref_device(device)) {}
  ~LibUsbDevice() override { libusb_unref_device(device_); }
  LibUsbDevice(const LibUsbDevice&) = delete;
  LibUsbDevice& operator=(const LibUsbDevice&) = delete;

  std::expected<UsbDeviceDescriptor, UsbFailure> descriptor() override {
    libusb_device_descriptor raw{};
    if (auto read = check(libusb_get_device_descriptor(device_, &raw)); !read)
      return std::unexpected(read.error());
    return convert(raw);
  }
  std::expected<std::unique_ptr<UsbDeviceHandle>, UsbFailure> open() override {
    libusb_device_handle* handle = nullptr;
    if (auto opened = check(libusb_open(device_, &handle)); !opened) return std::unexpected(opened.error());
    // libusb_open() takes a reference on the device for the handle, so the handle may outlive this
    // object.
    return std::make_unique<LibUsbDeviceHandle>(handle);
  }
  std::optional<std::string> port_path() override {
    std::array<std::uint8_t, 7> ports{};  // USB allows at most 7 tiers
    // Ports run from the root down: a device on port 2 of a hub on root port 4 gives {4, 2} and a
    // count of 2.
    const int count = libusb_get_port_numbers(device_, ports.data(), static_cast<int>(ports.size()));
    if (count <= 0) return std::nullopt;  // a root hub, or no answer
    libusb_device_descriptor raw{};
    if (libusb_get_device_descriptor(device_, &raw) < 0) return std::nullopt;
    // Only the filled part is passed on; the zeros left in the array would look like further
    // ports.
    return usb_device_port_path(libusb_get_bus_number(device_),
                                std::span(ports).first(static_cast<std::size_t>(count)),
                                {raw.idVendor, raw.idProduct});
  }

 private:
  libusb_device* device_;
};

class LibUsbContext final : public UsbContext {
 public:
  explicit LibUsbContext(libusb_context* context) : context_(context) {}
  ~LibUsbContext() override { libusb_exit(context_); }
  LibUsbContext(const LibUsbContext&) = delete;
  LibUsbContext& operator=(const LibUsbContext&) = delete;

  std::expected<std::vector<std::unique_ptr<UsbDevice>>, UsbFailure> devices() override {
    libusb_device** list = nullptr;
    // The result is either a count or a negative error code. Zero devices is a success with an
    // empty vector.
    const ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0) return std::unexpected(to_failure(static_cast<int>(count)));
    std::vector<std::unique_ptr<UsbDevice>> devices;
    devices.reserve(static_cast<std::size_t>(count));
    // Has to finish before the list is freed: the 1 below drops the list's own references, and a
    // device nobody else holds would be destroyed.
    for (ssize_t i = 0; i < count; ++i) devices.push_back(std::make_unique<LibUsbDevice>(list[i]));
    libusb_free_device_list(list, 1);  // each LibUsbDevice holds its own reference
    return devices;
  }

 private:
  libusb_context* context_;
};

}  // namespace

std::expected<std::unique_ptr<UsbContext>, UsbFailure> LibUsbBackend::create_context() {
  libusb_context* context = nullptr;
  // Passing an address instead of null gives each caller a separate context rather than libusb's
  // shared default one. After a failure there is nothing to exit.
  if (auto made = check(libusb_init(&context)); !made) return std::unexpected(made.error());
  return std::make_unique<LibUsbContext>(context);
}

}  // namespace kelo::device
