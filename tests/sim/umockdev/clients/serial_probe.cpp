// A plain libserialport program that knows nothing of any emulator: it lists
// the serial ports, and on request gives the first controller port a
// 1200-baud touch and watches it leave and come back.
//
//   serial_probe list
//   serial_probe touch [TIMEOUT_MS]
//   serial_probe wait-boot [TIMEOUT_MS]
//   serial_probe wait-normal [TIMEOUT_MS]
//   serial_probe status [TIMEOUT_MS]   the setup image's handshake and status frames
//   serial_probe status-touch [TIMEOUT_MS]  the same, then at once a 1200-baud touch of the
//                                      same port and the wait for the boot loader
//   serial_probe hold [TIMEOUT_MS]     hold the controller's port open, writing, until it fails
//
// Output lines: "port NAME VID:PID SERIAL", "normal NAME", "left NAME",
// "boot NAME", "handshake", "status XX", "failed" (an error status),
// "holding NAME", "write failed", "timeout".
#include <libserialport.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Port {
  std::string name;
  int vid = 0;
  int pid = 0;
  std::string serial;
};

std::vector<Port> usb_ports() {
  std::vector<Port> ports;
  sp_port** list = nullptr;
  // SP_OK with no list has been seen while ports come and go.
  if (sp_list_ports(&list) != SP_OK || list == nullptr) return ports;
  for (sp_port** entry = list; *entry; ++entry) {
    if (sp_get_port_transport(*entry) != SP_TRANSPORT_USB) continue;
    Port port;
    port.name = sp_get_port_name(*entry);
    sp_get_port_usb_vid_pid(*entry, &port.vid, &port.pid);
    const char* serial = sp_get_port_usb_serial(*entry);
    port.serial = serial ? serial : "-";
    ports.push_back(port);
  }
  sp_free_port_list(list);
  return ports;
}

bool boot_mode(const Port& port) { return port.vid == 0x2341 && port.pid == 0x0364; }
bool normal_mode(const Port& port) {
  const bool vendor = port.vid == 0x2341 || port.vid == 0x35d1;
  return vendor && (port.pid == 0x0064 || port.pid == 0x0164 || port.pid == 0x0264);
}

std::optional<Port> first(bool (*wanted)(const Port&)) {
  for (const auto& port : usb_ports()) {
    if (wanted(port)) return port;
  }
  return std::nullopt;
}

bool touch(const std::string& name) {
  sp_port* port = nullptr;
  if (sp_get_port_by_name(name.c_str(), &port) != SP_OK) return false;
  bool done = sp_open(port, SP_MODE_READ_WRITE) == SP_OK;
  if (done) {
    done = sp_set_baudrate(port, 1200) == SP_OK && sp_set_dtr(port, SP_DTR_OFF) == SP_OK &&
           sp_set_rts(port, SP_RTS_OFF) == SP_OK;
    sp_close(port);
  }
  sp_free_port(port);
  return done;
}

// Waits for a boot-mode port; with `gone` set, first for `gone` to leave.
int wait_for_boot(std::optional<std::string> gone, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto ports = usb_ports();
    if (gone) {
      bool present = false;
      for (const auto& port : ports) present = present || (port.name == *gone && normal_mode(port));
      if (!present) {
        std::printf("left %s\n", gone->c_str());
        gone.reset();
      }
    }
    if (!gone) {
      for (const auto& port : ports) {
        if (boot_mode(port)) {
          std::printf("boot %s\n", port.name.c_str());
          return 0;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("timeout\n");
  return 1;
}

int wait_for_normal(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (const auto port = first(normal_mode)) {
      std::printf("normal %s\n", port->name.c_str());
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("timeout\n");
  return 1;
}

// Reads one byte, waiting until the deadline.
std::optional<unsigned char> next_byte(sp_port* port, std::chrono::steady_clock::time_point deadline) {
  while (std::chrono::steady_clock::now() < deadline) {
    unsigned char byte = 0;
    const int got = sp_blocking_read(port, &byte, 1, 50);
    if (got < 0) return std::nullopt;
    if (got == 1) return byte;
  }
  return std::nullopt;
}

// Answers the setup image's handshake and prints each status report until
// MemoryInitSuccess.
int follow_status(std::chrono::milliseconds timeout, bool then_touch) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<Port> controller;
  while (!(controller = first(normal_mode)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!controller) {
    std::printf("timeout\n");
    return 1;
  }
  sp_port* port = nullptr;
  if (sp_get_port_by_name(controller->name.c_str(), &port) != SP_OK ||
      sp_open(port, SP_MODE_READ_WRITE) != SP_OK || sp_set_baudrate(port, 9600) != SP_OK ||
      sp_set_dtr(port, SP_DTR_ON) != SP_OK) {
    std::printf("open failed: %s\n", sp_last_error_message());
    return 1;
  }
  int status = 1;
  bool after_ff = false;
  while (auto byte = next_byte(port, deadline)) {
    if (after_ff && *byte == 0x55) break;
    after_ff = *byte == 0xff;
  }
  const unsigned char answer[2] = {0xff, 0x55};
  if (sp_blocking_write(port, answer, sizeof answer, 500) == 2) {
    std::printf("handshake\n");
    // Frames: FF 0F, reserved word, tag, 32-bit length, payload.
    while (auto byte = next_byte(port, deadline)) {
      if (*byte != 0xff || next_byte(port, deadline) != 0x0f) continue;
      unsigned char header[8];
      bool complete = true;
      for (auto& part : header) {
        const auto got = next_byte(port, deadline);
        complete = complete && got;
        part = got.value_or(0);
      }
      const unsigned length =
          header[4] | header[5] << 8 | header[6] << 16 | static_cast<unsigned>(header[7]) << 24;
      if (!complete || length != 1) continue;
      const auto code = next_byte(port, deadline);
      if (!code) break;
      std::printf("status %02x\n", *code);
      if (*code == 0x21) {
        status = 0;
        break;
      }
      if (*code == 0x02 || *code == 0x12 || *code == 0x22) {  // Error, CryptochipInitError, MemoryInitError
        std::printf("failed\n");
        status = 2;
        break;
      }
    }
  }
  if (status == 1) std::printf("timeout\n");
  sp_close(port);
  sp_free_port(port);
  if (status == 0 && then_touch) {
    // Straight after the close, as an installer that goes on to the program image does.
    if (!touch(controller->name)) {
      std::printf("touch failed: %s\n", sp_last_error_message());
      return 1;
    }
    return wait_for_boot(controller->name, std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline - std::chrono::steady_clock::now()));
  }
  return status;
}

int hold_port(std::chrono::milliseconds timeout) {
  const auto controller = first(normal_mode);
  if (!controller) {
    std::printf("no controller in normal mode\n");
    return 1;
  }
  sp_port* port = nullptr;
  if (sp_get_port_by_name(controller->name.c_str(), &port) != SP_OK ||
      sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
    std::printf("open failed: %s\n", sp_last_error_message());
    return 1;
  }
  std::printf("holding %s\n", controller->name.c_str());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 1;
  while (std::chrono::steady_clock::now() < deadline) {
    // A hung-up tty reads as end of file; writing is what fails.
    const unsigned char byte = 0;
    if (sp_blocking_write(port, &byte, 1, 50) < 0) {
      std::printf("write failed\n");
      status = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (status != 0) std::printf("timeout\n");
  sp_close(port);
  sp_free_port(port);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "list";
  const std::chrono::milliseconds timeout(argc > 2 ? std::atoi(argv[2]) : 10000);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (command == "list") {
    for (const auto& port : usb_ports()) {
      std::printf("port %s %04x:%04x %s\n", port.name.c_str(), port.vid, port.pid, port.serial.c_str());
    }
    return 0;
  }
  if (command == "wait-boot") return wait_for_boot(std::nullopt, timeout);
  if (command == "wait-normal") return wait_for_normal(timeout);
  if (command == "status") return follow_status(timeout, false);
  if (command == "status-touch") return follow_status(timeout, true);
  if (command == "hold") return hold_port(timeout);
  if (command == "touch") {
    const auto controller = first(normal_mode);
    if (!controller) {
      std::printf("no controller in normal mode\n");
      return 1;
    }
    std::printf("normal %s\n", controller->name.c_str());
    if (!touch(controller->name)) {
      std::printf("touch failed: %s\n", sp_last_error_message());
      return 1;
    }
    return wait_for_boot(controller->name, timeout);
  }
  std::fprintf(stderr,
               "usage: serial_probe list | touch | wait-boot | wait-normal | status | status-touch | hold "
               "[TIMEOUT_MS]\n");
  return 2;
}
