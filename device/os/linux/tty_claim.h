#pragma once

#include <optional>

namespace kelo::device {

// The claim the serial backend takes on a tty it has opened, so that a port
// held by one program is refused to another: an flock (for programs that
// lock ttys, ours among them) and the tty's exclusive flag (TIOCEXCL: every
// later open fails with EBUSY unless the opener has CAP_SYS_ADMIN).
//
// The flock goes with the descriptor; the flag does not. It belongs to the
// tty and stays set for as long as the tty does: past the close of a pty's
// slave while its master is open (the emulated controller's ports), and of a
// tty that someone else still holds. Left set, it refuses the next open of
// the port to every user but root. release_tty clears it before the close.
struct TtyClaim {
  int fd = -1;
  bool exclusive_flag = false;  // set by this claim (some ttys refuse it)
};

// The claim on `fd`, or nothing when the port is locked by another holder
// (then nothing was set, and the tty's flag, if set, is that holder's).
std::optional<TtyClaim> claim_tty(int fd);

// Clears the exclusive flag that `claim` set; for the moment right before the
// descriptor is closed. Quiet when the tty has gone (a pulled cable).
void release_tty(const TtyClaim& claim);

}  // namespace kelo::device
