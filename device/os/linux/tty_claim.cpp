#include "device/os/linux/tty_claim.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace kelo::device {

std::optional<TtyClaim> claim_tty(int fd) {
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  // Best effort: refused by ttys that do not support it.
  return TtyClaim{.fd = fd, .exclusive_flag = ioctl(fd, TIOCEXCL) == 0};
}

void release_tty(const TtyClaim& claim) {
  if (claim.fd >= 0 && claim.exclusive_flag) ioctl(claim.fd, TIOCNXCL);
}

}  // namespace kelo::device
