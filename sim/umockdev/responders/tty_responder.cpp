/*
 * Keeps the DTR and RTS state of an emulated tty and passes opens, closes and line changes to a
 * TtyObserver. handle_ioctl runs requests other than the four modem-control ones on the real file
 * and settles those four from modem_bits_, once the observer's admit has agreed. One mutex guards
 * the bits and the observer pointer and stays held during observer callbacks, so a callback that
 * calls disconnect() on the same thread would deadlock.
 */
#include "sim/umockdev/responders/tty_responder.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "sim/umockdev/responders/client_watch.h"

namespace kelo::sim::umockdev {

namespace {
// A CDC ACM port always reports carrier, data-set-ready and clear-to-send.
constexpr int kInputLines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
constexpr int kOutputLines = TIOCM_DTR | TIOCM_RTS;
}  // namespace

void TtyResponder::client_connected(UMockdevIoctlClient* client) {
  watch_client_close(client, &TtyResponder::client_closed, this);
  std::lock_guard lock(mutex_);
  // Opening a tty raises DTR and RTS, as the kernel does for a line whose
  // speed is not 0; the program may drop them right after.
  modem_bits_ = kOutputLines;
  if (observer_) observer_->opened(client);
}

void TtyResponder::client_closed(void* self, const void* client) {
  auto* responder = static_cast<TtyResponder*>(self);
  std::lock_guard lock(responder->mutex_);
  if (responder->observer_) responder->observer_->closed(client);
}

// Once this returns, no callback is running or can start, since each one is made under the same
// mutex; the caller may then destroy the observer.
void TtyResponder::disconnect() {
  std::lock_guard lock(mutex_);
  observer_ = nullptr;
}

void TtyResponder::handle_ioctl(UMockdevIoctlClient* client) {
  const gulong request = umockdev_ioctl_client_get_request(client);
  if (request != TIOCMGET && request != TIOCMSET && request != TIOCMBIS && request != TIOCMBIC) {
    int error = 0;
    GError* failure = nullptr;
    const int result = umockdev_ioctl_client_execute(client, &error, &failure);
    if (failure) g_error_free(failure);
    umockdev_ioctl_client_complete(client, result, error);
    return;
  }

  GError* failure = nullptr;
  UMockdevIoctlData* data =
      umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(int), &failure);
  if (!data) {
    if (failure) g_error_free(failure);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return;
  }
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    auto* value = reinterpret_cast<int*>(data->data);
    // What the bits would become; the stored state stays untouched until admit agrees. With DTR
    // and RTS set (0x002 | 0x004 = 0x006), TIOCMBIC of RTS gives 0x002. TIOCMGET leaves it equal
    // to modem_bits_, so it counts as no change.
    int after = modem_bits_;
    if (request == TIOCMSET) {
      after = *value & kOutputLines;
    } else if (request == TIOCMBIS) {
      after |= *value & kOutputLines;
    } else if (request == TIOCMBIC) {
      after &= ~*value;
    }
    error = observer_ ? observer_->admit(client, after != modem_bits_) : EIO;
    if (error == 0) {
      if (request == TIOCMGET) {
        *value = modem_bits_ | kInputLines;
      } else if (after != modem_bits_) {
        modem_bits_ = after;
        observer_->modem_lines(client, (modem_bits_ & TIOCM_DTR) != 0, (modem_bits_ & TIOCM_RTS) != 0);
      }
    }
  }
  umockdev_ioctl_client_complete(client, error == 0 ? 0 : -1, error);
  g_object_unref(data);
}

}  // namespace kelo::sim::umockdev
