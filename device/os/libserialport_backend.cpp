#include "device/os/libserialport_backend.h"

#include <libserialport.h>

#include <cerrno>
#include <memory>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>

#include "device/os/linux/tty_claim.h"
#endif

#include "device/os/serial_port_listing.h"

namespace kelo::device {

namespace {

struct PortDeleter {
  void operator()(sp_port* port) const { sp_free_port(port); }
};
struct ConfigDeleter {
  void operator()(sp_port_config* config) const { sp_free_config(config); }
};
using PortHandle = std::unique_ptr<sp_port, PortDeleter>;

SerialFailure failure_from_errno() {
#ifdef _WIN32
  // libserialport reports the failed CreateFile through GetLastError, not errno.
  switch (sp_last_error_code()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return SerialFailure::NoSuchPort;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return SerialFailure::Busy;
    default:
      return SerialFailure::Io;
  }
#endif
  switch (errno) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return SerialFailure::NoSuchPort;
    case EBUSY:
    case EACCES:
    case EWOULDBLOCK:
      return SerialFailure::Busy;
    default:
      return SerialFailure::Io;
  }
}

// Why a read or write failed: the port's device has left the system (a
// pulled cable) or something else went wrong.
SerialFailure transfer_failure() {
#ifdef _WIN32
  // Windows fails transfers on a vanished USB serial device with one of these,
  // depending on the driver and on how far the removal has got.
  switch (sp_last_error_code()) {
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_FILE_NOT_FOUND:
      return SerialFailure::NoSuchPort;
    default:
      return SerialFailure::Io;
  }
#else
  switch (sp_last_error_code()) {
    case EIO:
    case ENXIO:
    case ENODEV:
      return SerialFailure::NoSuchPort;
    default:
      return SerialFailure::Io;
  }
#endif
}

// A tty whose device has left is hung up: every read returns nothing at
// once, which libserialport would take for a quiet line and spin on until
// the time-out. Windows reports the removal as a failed transfer instead.
bool hung_up([[maybe_unused]] sp_port* port) {
#ifdef _WIN32
  return false;
#else
  int fd = -1;
  if (sp_get_port_handle(port, &fd) != SP_OK || fd < 0) return false;
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP) != 0;
#endif
}

#ifdef _WIN32
// Windows opens serial ports exclusively by itself: nothing more to claim.
struct PortClaim {};
#else
// On POSIX systems we claim the port ourselves, so that a port held by
// another program of ours is refused.
using PortClaim = TtyClaim;
#endif

// Closes a port that open() has claimed, giving the claim back first.
void close_port(sp_port* port, [[maybe_unused]] const PortClaim& claim) {
#ifndef _WIN32
  release_tty(claim);
#endif
  sp_close(port);
}

class LibSerialPort final : public SerialPort {
 public:
  LibSerialPort(PortHandle port, PortClaim claim, unsigned timeout_ms)
      : port_(std::move(port)), claim_(claim), timeout_ms_(timeout_ms) {}
  ~LibSerialPort() override { close_port(port_.get(), claim_); }

  std::expected<std::size_t, SerialFailure> read(std::span<std::uint8_t> buffer) override {
    if (buffer.empty()) return 0;
    if (hung_up(port_.get())) return std::unexpected(SerialFailure::NoSuchPort);
    const auto count = sp_blocking_read(port_.get(), buffer.data(), buffer.size(), timeout_ms_);
    if (count < 0) return std::unexpected(transfer_failure());
    // Nothing may mean a quiet line or a line that has just been hung up.
    if (count == 0 && hung_up(port_.get())) return std::unexpected(SerialFailure::NoSuchPort);
    return static_cast<std::size_t>(count);
  }

  std::expected<std::size_t, SerialFailure> write(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) return 0;
    const auto count = sp_blocking_write(port_.get(), bytes.data(), bytes.size(), timeout_ms_);
    if (count < 0) return std::unexpected(transfer_failure());
    return static_cast<std::size_t>(count);
  }

  std::expected<void, SerialFailure> set_dtr(bool level) override {
    if (sp_set_dtr(port_.get(), level ? SP_DTR_ON : SP_DTR_OFF) != SP_OK) {
      return std::unexpected(SerialFailure::Io);
    }
    return {};
  }

 private:
  PortHandle port_;
  PortClaim claim_;
  unsigned timeout_ms_;
};

bool apply_settings(sp_port* port, const SerialSettings& settings) {
  sp_port_config* raw = nullptr;
  if (sp_new_config(&raw) != SP_OK) return false;
  std::unique_ptr<sp_port_config, ConfigDeleter> config(raw);
  return sp_set_config_baudrate(raw, static_cast<int>(settings.baud_rate)) == SP_OK &&
         sp_set_config_bits(raw, 8) == SP_OK && sp_set_config_parity(raw, SP_PARITY_NONE) == SP_OK &&
         sp_set_config_stopbits(raw, 1) == SP_OK &&
         sp_set_config_flowcontrol(raw, SP_FLOWCONTROL_NONE) == SP_OK &&
         sp_set_config_dtr(raw, settings.dtr ? SP_DTR_ON : SP_DTR_OFF) == SP_OK &&
         sp_set_config_rts(raw, settings.rts ? SP_RTS_ON : SP_RTS_OFF) == SP_OK &&
         sp_set_config(port, raw) == SP_OK;
}

#ifndef _WIN32
std::optional<PortClaim> claim_port(sp_port* port) {
  int fd = -1;
  if (sp_get_port_handle(port, &fd) != SP_OK) return std::nullopt;
  return claim_tty(fd);
}
#endif

}  // namespace

std::expected<std::vector<SerialPortInfo>, SerialFailure> LibSerialPortBackend::list_ports() {
  return list_serial_ports();
}

std::expected<std::unique_ptr<SerialPort>, SerialFailure> LibSerialPortBackend::open(
    const std::string& name, const SerialSettings& settings) {
  sp_port* raw = nullptr;
  if (sp_get_port_by_name(name.c_str(), &raw) != SP_OK) return std::unexpected(SerialFailure::NoSuchPort);
  PortHandle port(raw);
  errno = 0;
  if (sp_open(raw, SP_MODE_READ_WRITE) != SP_OK) return std::unexpected(failure_from_errno());
  PortClaim claim{};
#ifndef _WIN32
  const auto claimed = claim_port(raw);
  if (!claimed) {
    sp_close(raw);  // nothing claimed: nothing to give back
    return std::unexpected(SerialFailure::Busy);
  }
  claim = *claimed;
#endif
  if (!apply_settings(raw, settings)) {
    close_port(raw, claim);
    return std::unexpected(SerialFailure::Config);
  }
  return std::make_unique<LibSerialPort>(std::move(port), claim,
                                         static_cast<unsigned>(settings.timeout.count()));
}

}  // namespace kelo::device
