/*
 * Plays the kernel's side of usbfs for one device: control transfers run at once through a
 * UsbBehaviour, and their results are queued until a client reaps them. handle_ioctl sends reap
 * and submit requests to their own methods and answers the rest in a switch. The FIFO is made
 * ready when the first result is queued and unready when the last is taken. One mutex guards the
 * shared state and stays held during behaviour calls, so a UsbBehaviour must not call disconnect()
 * on the same thread.
 */
#include "sim/umockdev/responders/usbfs_responder.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "sim/umockdev/responders/client_watch.h"

namespace kelo::sim::umockdev {

namespace {

constexpr std::size_t kSetupSize = 8;

void answer(UMockdevIoctlClient* client, int result, int error) {
  umockdev_ioctl_client_complete(client, result, error);
}

// 0, or the errno the ioctl fails with.
void finish(UMockdevIoctlClient* client, int error) { answer(client, error == 0 ? 0 : -1, error); }

std::uint8_t interface_number(UMockdevIoctlData* data) {
  return static_cast<std::uint8_t>(*reinterpret_cast<const unsigned int*>(data->data));
}

UMockdevIoctlData* resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t size) {
  GError* error = nullptr;
  UMockdevIoctlData* resolved = umockdev_ioctl_data_resolve(data, offset, size, &error);
  if (error) g_error_free(error);
  return resolved;
}

}  // namespace

UsbfsResponder::UsbfsResponder(std::shared_ptr<UsbBehaviour> behaviour, CompletionFifo fifo)
    : behaviour_(std::move(behaviour)), fifo_(std::move(fifo)) {}

// Results that no client reaped still own their references, which reap() would have dropped.
UsbfsResponder::~UsbfsResponder() {
  for (auto& done : completed_) {
    g_object_unref(done.urb);
    if (done.buffer) g_object_unref(done.buffer);
  }
}

void UsbfsResponder::client_connected(UMockdevIoctlClient* client) {
  watch_client_close(client, &UsbfsResponder::client_closed, this);
  std::lock_guard lock(mutex_);
  const int error = connected_ ? behaviour_->open(client) : ENODEV;
  // This callback returns nothing, so a refused open is remembered, and handle_ioctl and submit
  // answer the client with its errno later.
  if (error != 0) refused_[client] = error;
}

void UsbfsResponder::client_closed(void* self, const void* client) {
  auto* responder = static_cast<UsbfsResponder*>(self);
  std::lock_guard lock(responder->mutex_);
  // A refused client was never open as far as the behaviour is concerned, so it gets no close. The
  // order matters: erase runs even after a disconnect, so the entry goes, and connected_ guards
  // behaviour_, which is null by then.
  if (responder->refused_.erase(client) == 0 && responder->connected_) responder->behaviour_->close(client);
}

// Queued results stay, so a client can still reap them; once the queue is empty, reap() answers
// ENODEV.
void UsbfsResponder::disconnect() {
  std::lock_guard lock(mutex_);
  connected_ = false;
  behaviour_.reset();
}

void UsbfsResponder::handle_ioctl(UMockdevIoctlClient* client) {
  const gulong request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
  // Reaping resolves its pointer only when there is a URB to hand back.
  if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) return reap(client, argument);
  // The request number encodes the size of its argument. USBDEVFS_RESET, for one, carries none, so
  // data stays null and its case must not read it.
  const std::size_t size = _IOC_SIZE(request);
  UMockdevIoctlData* data = nullptr;
  if (size > 0 && request != USBDEVFS_DISCARDURB) {
    data = resolve(argument, 0, size);
    if (!data) return answer(client, -1, EFAULT);
  }
  // Drops the reference on each return path, after the answer has been sent. submit() takes a
  // second one for the queue.
  struct Unref {
    UMockdevIoctlData* data;
    ~Unref() {
      if (data) g_object_unref(data);
    }
  } unref{data};

  // submit() locks the mutex itself, so it has to be called before the lock below; one thread
  // cannot lock a std::mutex twice.
  if (request == USBDEVFS_SUBMITURB) return submit(client, data);

  std::unique_lock lock(mutex_);
  if (!connected_) return answer(client, -1, ENODEV);
  if (const auto refused = refused_.find(client); refused != refused_.end())
    return answer(client, -1, refused->second);
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
      *reinterpret_cast<std::uint32_t*>(data->data) =
          USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
          USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
      return answer(client, 0, 0);
    case USBDEVFS_CLAIMINTERFACE:
      return finish(client, behaviour_->claim(client, interface_number(data)));
    case USBDEVFS_RELEASEINTERFACE:
      return finish(client, behaviour_->release(client, interface_number(data)));
    case USBDEVFS_DISCONNECT_CLAIM:
      // The struct's flags and driver name are ignored: with no kernel driver bound there is
      // nothing to detach, so this is a plain claim.
      return finish(
          client,
          behaviour_->claim(client,
                            static_cast<std::uint8_t>(
                                reinterpret_cast<const usbdevfs_disconnect_claim*>(data->data)->interface)));
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_SETCONFIGURATION:
      return answer(client, 0, 0);
    case USBDEVFS_SETINTERFACE: {
      const auto* setting = reinterpret_cast<const usbdevfs_setinterface*>(data->data);
      return finish(client, behaviour_->set_alt_setting(client, static_cast<std::uint8_t>(setting->interface),
                                                        static_cast<std::uint8_t>(setting->altsetting)));
    }
    case USBDEVFS_RESET: {
      const int error = behaviour_->reset(client);
      if (error == ENODEV) {
        // The device re-enumerates as another one; the kernel drops this node.
        connected_ = false;
        behaviour_.reset();
      }
      return finish(client, error);
    }
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
      return answer(client, -1, ENODATA);  // no kernel driver is bound
    case USBDEVFS_DISCARDURB:
      return answer(client, -1, EINVAL);  // every URB completes at once: nothing in flight
    default:
      return answer(client, -1, ENOTTY);
  }
}

void UsbfsResponder::submit(UMockdevIoctlClient* client, UMockdevIoctlData* urb_data) {
  std::lock_guard lock(mutex_);
  if (!connected_) return answer(client, -1, ENODEV);
  if (const auto refused = refused_.find(client); refused != refused_.end())
    return answer(client, -1, refused->second);
  auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
  UMockdevIoctlData* buffer = urb->buffer_length > 0
                                  ? resolve(urb_data, offsetof(usbdevfs_urb, buffer), urb->buffer_length)
                                  : nullptr;
  // Anything but a control URB with room for a setup packet stalls. The ioctl itself still
  // succeeds; the client finds -EPIPE in the URB's status when it reaps.
  if (urb->type == USBDEVFS_URB_TYPE_CONTROL && buffer &&
      urb->buffer_length >= static_cast<int>(kSetupSize)) {
    run_control(client, urb_data, buffer);
  } else {
    urb->status = -EPIPE;
    urb->actual_length = 0;
  }
  // The queue needs its own reference because handle_ioctl drops the one it holds on return; the
  // buffer's reference simply moves into the queue.
  g_object_ref(urb_data);
  completed_.push_back({urb_data, buffer});
  if (completed_.size() == 1) fifo_.set_ready(true);
  answer(client, 0, 0);
}

void UsbfsResponder::run_control(UMockdevIoctlClient* client, UMockdevIoctlData* urb_data,
                                 UMockdevIoctlData* buffer) {
  auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
  std::uint8_t* bytes = buffer->data;
  const ControlSetup setup{bytes[0], bytes[1], static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8),
                           static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8),
                           static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8)};
  // The data stage is bounded by both the setup length and the buffer: a 26-byte buffer with a
  // length of 64 leaves 18 bytes. The subtraction cannot wrap, since submit() calls this only with
  // at least 8 bytes.
  const std::size_t room =
      std::min<std::size_t>(setup.length, static_cast<std::size_t>(urb->buffer_length) - kSetupSize);
  const auto transferred =
      behaviour_->control(client, setup, std::span<std::uint8_t>(bytes + kSetupSize, room));
  urb->status = transferred ? 0 : -transferred.error();
  urb->actual_length = transferred ? static_cast<int>(std::min(*transferred, room)) : 0;
}

void UsbfsResponder::reap(UMockdevIoctlClient* client, UMockdevIoctlData* argument) {
  std::lock_guard lock(mutex_);
  // libusb reaps until nothing is left, so every transfer ends with this
  // answer; it needs nothing of the client's memory, whose every read is a
  // round trip to the client.
  if (completed_.empty()) return answer(client, -1, connected_ ? EAGAIN : ENODEV);
  // Resolved before the queue is touched, so that a bad pointer leaves the result queued for
  // another try.
  UMockdevIoctlData* pointer = resolve(argument, 0, sizeof(void*));
  if (!pointer) return answer(client, -1, EFAULT);
  const Completed done = completed_.front();
  completed_.pop_front();
  // The client's (void*) receives the address of its own URB again.
  umockdev_ioctl_data_set_ptr(pointer, 0, done.urb);
  if (completed_.empty()) fifo_.set_ready(false);
  answer(client, 0, 0);
  g_object_unref(pointer);
  g_object_unref(done.urb);
  if (done.buffer) g_object_unref(done.buffer);
}

}  // namespace kelo::sim::umockdev
