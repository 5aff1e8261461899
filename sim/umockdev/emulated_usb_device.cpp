/*
 * Turns requests on an emulated usbfs node into calls on the emulator's USB sessions. A successful
 * open stores a session under its client; later requests look it up there and get ENODEV when
 * there is none. The emulator's failures go back to the program as errno values. Unplugging first
 * cuts the responder off from the object, then closes the sessions that are left. mutex_ guards
 * the session map, which requests and unplugging share.
 */
#include "sim/umockdev/emulated_usb_device.h"

#include <cerrno>

#include "sim/umockdev/responders/completion_fifo.h"

namespace kelo::sim::umockdev {

int errno_of(device::UsbFailure failure) {
  switch (failure) {
    case device::UsbFailure::NoDevice:
      return ENODEV;
    case device::UsbFailure::NotFound:
      return ENOENT;
    // EPIPE is how usbfs reports a stalled endpoint.
    case device::UsbFailure::Pipe:
      return EPIPE;
    case device::UsbFailure::Timeout:
      return ETIMEDOUT;
    case device::UsbFailure::Access:
      return EACCES;
    case device::UsbFailure::Busy:
      return EBUSY;
    case device::UsbFailure::Io:
    case device::UsbFailure::Other:
      return EIO;
  }
  return EIO;
}

namespace {
int result_errno(const std::expected<void, device::UsbFailure>& result) {
  return result ? 0 : errno_of(result.error());
}
}  // namespace

// The FIFO is created under the testbed's root directory, while the handler is attached by the
// plain node path that programs use. The handler goes on last, when the responder behind it is
// complete.
std::expected<std::unique_ptr<EmulatedUsbDevice>, std::string> EmulatedUsbDevice::plug(
    UMockdevTestbed* testbed, Emulator& emulator, Waker& waker, UsbDeviceId device, std::string device_node) {
  gchar* root = umockdev_testbed_get_root_dir(testbed);
  auto fifo = CompletionFifo::create(std::string(root) + device_node);
  g_free(root);
  if (!fifo) return std::unexpected(fifo.error());
  std::unique_ptr<EmulatedUsbDevice> usb(
      new EmulatedUsbDevice(testbed, emulator, waker, device, std::move(device_node)));
  // The deleter is empty because the returned unique_ptr owns the object; a real one would delete
  // it twice. The pointer therefore does not keep the object alive, and the responder must be
  // disconnected before the object goes.
  usb->responder_ = std::make_shared<UsbfsResponder>(
      std::shared_ptr<UsbBehaviour>(usb.get(), [](UsbBehaviour*) {}), std::move(*fifo));
  usb->handler_ = make_ioctl_handler(usb->responder_);
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed, usb->device_node_.c_str(), usb->handler_, &error)) {
    std::string reason = error ? error->message : "attach failed";
    if (error) g_error_free(error);
    return std::unexpected(reason);
  }
  return usb;
}

EmulatedUsbDevice::EmulatedUsbDevice(UMockdevTestbed* testbed, Emulator& emulator, Waker& waker,
                                     UsbDeviceId device, std::string device_node)
    : testbed_(testbed),
      emulator_(emulator),
      waker_(waker),
      device_(device),
      device_node_(std::move(device_node)) {}

EmulatedUsbDevice::~EmulatedUsbDevice() {
  if (handler_) {
    umockdev_testbed_detach_ioctl(testbed_, device_node_.c_str(), nullptr);
    g_object_unref(handler_);
  }
  // Harmless after an earlier unplug(): sessions_ is then empty, so no session is closed twice.
  unplug();
}

// The order matters: with the responder still connected, an open could add a session after the map
// was cleared, and nothing here would close it.
void EmulatedUsbDevice::unplug() {
  // After this the responder no longer calls this object.
  if (responder_) responder_->disconnect();
  std::lock_guard lock(mutex_);
  for (const auto& [client, session] : sessions_) emulator_.usb_close(session);
  sessions_.clear();
}

// Returns a copy of the id, so callers talk to the emulator without holding mutex_.
std::optional<Emulator::SessionId> EmulatedUsbDevice::session_of(Client client) {
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(client);
  if (found == sessions_.end()) return std::nullopt;
  return found->second;
}

// The wake comes even when the open fails. Only a successful open enters the map, so a refused
// client gets ENODEV from later requests.
int EmulatedUsbDevice::open(Client client) {
  auto session = emulator_.usb_open(device_);
  waker_.wake();
  if (!session) return errno_of(session.error());
  std::lock_guard lock(mutex_);
  sessions_[client] = *session;
  return 0;
}

// A client without a session, such as one whose open was refused, closes nothing.
void EmulatedUsbDevice::close(Client client) {
  if (const auto session = session_of(client)) {
    emulator_.usb_close(*session);
    std::lock_guard lock(mutex_);
    sessions_.erase(client);
  }
  waker_.wake();
}

int EmulatedUsbDevice::claim(Client client, std::uint8_t interface_number) {
  const auto session = session_of(client);
  // Two sources of error meet here: ENODEV when the client has no session, otherwise the
  // emulator's own answer, for example EBUSY for Busy.
  return session ? result_errno(emulator_.usb_claim(*session, interface_number)) : ENODEV;
}

int EmulatedUsbDevice::release(Client client, std::uint8_t interface_number) {
  const auto session = session_of(client);
  return session ? result_errno(emulator_.usb_release(*session, interface_number)) : ENODEV;
}

int EmulatedUsbDevice::set_alt_setting(Client client, std::uint8_t interface_number,
                                       std::uint8_t alternate_setting) {
  const auto session = session_of(client);
  return session ? result_errno(emulator_.usb_set_alt(*session, interface_number, alternate_setting))
                 : ENODEV;
}

std::expected<std::size_t, int> EmulatedUsbDevice::control(Client client, const ControlSetup& setup,
                                                           std::span<std::uint8_t> data) {
  const auto session = session_of(client);
  if (!session) return std::unexpected(ENODEV);
  // The setup's length is not passed on; the emulator gets the data span, which carries its own
  // size.
  const auto result = emulator_.usb_control(
      *session, device::UsbSetup{setup.request_type, setup.request, setup.value, setup.index}, data);
  waker_.wake();
  if (!result) return std::unexpected(errno_of(result.error()));
  return *result;
}

// A reset can succeed and still give ENODEV: any outcome but Same means the old device is gone for
// this client. Its session stays in the map until close() or unplug() ends it.
int EmulatedUsbDevice::reset(Client client) {
  const auto session = session_of(client);
  if (!session) return ENODEV;
  const auto outcome = emulator_.usb_reset(*session);
  waker_.wake();
  if (!outcome) return errno_of(outcome.error());
  return *outcome == ResetOutcome::Same ? 0 : ENODEV;
}

}  // namespace kelo::sim::umockdev
