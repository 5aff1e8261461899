// A plain libserialport program that knows nothing of any emulator: it lists
// the serial ports, and on request gives the first controller port a
// 1200-baud touch and watches it leave and come back.
//
//   serial_probe list
//   serial_probe touch [TIMEOUT_MS]
//   serial_probe wait-boot [TIMEOUT_MS]
//
// Output lines: "port NAME VID:PID SERIAL", "normal NAME", "left NAME",
// "boot NAME", "timeout".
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

// Lists just the ports libserialport reports as USB. A failed listing gives an empty vector, so
// callers cannot tell it from having no ports.
std::vector<Port> usb_ports() {
  std::vector<Port> ports;
  sp_port** list = nullptr;
  if (sp_list_ports(&list) != SP_OK) return ports;
  for (sp_port** entry = list; *entry; ++entry) {
    if (sp_get_port_transport(*entry) != SP_TRANSPORT_USB) continue;
    Port port;
    port.name = sp_get_port_name(*entry);
    sp_get_port_usb_vid_pid(*entry, &port.vid, &port.pid);
    // The name and serial are copied into std::string because libserialport's pointers die with
    // the list freed below. A missing serial becomes "-", which keeps the output line's last field
    // filled.
    const char* serial = sp_get_port_usb_serial(*entry);
    port.serial = serial ? serial : "-";
    ports.push_back(port);
  }
  sp_free_port_list(list);
  return ports;
}

// The two mode tests share no product id, so a port is never in both modes: 2341:0364 is boot,
// 2341:0064 is normal, and 35d1:0364 is neither.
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

// Opens the port, sets 1200 baud and only then drops DTR, since the board takes DTR falling at
// that speed as the request to reboot. The chain stops at the first call that fails, and the port
// is closed and freed either way.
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
  // One deadline covers both phases: if the port takes 3000 of 10000 ms to leave, 7000 remain for
  // the boot port. With a timeout of 0 the loop normally never lists anything and "timeout"
  // follows at once.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto ports = usb_ports();
    if (gone) {
      bool present = false;
      // The mode is checked along with the name because the board may come back in boot mode under
      // the same name, which also counts as having left.
      for (const auto& port : ports) present = present || (port.name == *gone && normal_mode(port));
      if (!present) {
        std::printf("left %s\n", gone->c_str());
        gone.reset();
      }
    }
    // Not an else: the listing that shows the old port gone may already hold the boot port.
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

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "list";
  // atoi turns text that is not a number into 0, which times out straight away.
  const std::chrono::milliseconds timeout(argc > 2 ? std::atoi(argv[2]) : 10000);
  // Line buffering lets a reader on a pipe see each line as it happens, not at exit.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (command == "list") {
    for (const auto& port : usb_ports()) {
      std::printf("port %s %04x:%04x %s\n", port.name.c_str(), port.vid, port.pid, port.serial.c_str());
    }
    return 0;
  }
  if (command == "wait-boot") return wait_for_boot(std::nullopt, timeout);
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
  std::fprintf(stderr, "usage: serial_probe list | touch [TIMEOUT_MS] | wait-boot [TIMEOUT_MS]\n");
  return 2;
}
