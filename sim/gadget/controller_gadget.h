#pragma once

#include <poll.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/gadget/async_io.h"
#include "sim/gadget/configfs_gadget.h"
#include "sim/gadget/dfu_face.h"
#include "sim/gadget/function_fs.h"
#include "sim/gadget/gadget_journal.h"
#include "sim/gadget/serial_face.h"
#include "sim/model/emulator.h"

namespace kelo::sim::gadget {

// One controller of the model on one USB device controller: whenever the
// model's controller appears on its bus as another device (a restart, a
// cable put back), the gadget unbinds, takes the new device's identity and
// functions from the model's descriptors and binds again; while the model
// has it off the bus, the gadget stays unbound. Its functions' requests go
// to the model through the DFU and serial faces.
class ControllerGadget {
 public:
  struct Places {
    std::filesystem::path configfs;  // /sys/kernel/config/usb_gadget
    std::filesystem::path mounts;    // where its FunctionFS instances are mounted
    std::string udc;                 // the USB device controller it binds to
  };

  static std::expected<std::unique_ptr<ControllerGadget>, std::string> create(Emulator& emulator,
                                                                              std::size_t controller,
                                                                              const Places& places,
                                                                              Journal& journal, AsyncIo& io);
  ControllerGadget(const ControllerGadget&) = delete;
  ControllerGadget& operator=(const ControllerGadget&) = delete;
  ~ControllerGadget();

  // Brings the bus in step with the model (nothing when it is unchanged).
  void follow();
  // ep0 of each function that may have events; serve() reads them.
  std::vector<pollfd> poll_requests() const;
  void serve(int ep0);
  // A transfer of this controller's serial port has ended.
  bool owns(const AsyncIo::Transfer* transfer) const;
  void on_ended(AsyncIo::Transfer* transfer, long result);
  void pump();

 private:
  ControllerGadget(Emulator& emulator, std::size_t controller, Journal& journal, AsyncIo& io,
                   ConfigfsGadget gadget, FunctionFs dfu, FunctionFs serial, std::string label);
  void leave_bus();
  void appear(UsbDeviceId device);

  Emulator& emulator_;
  std::size_t controller_;
  Journal& journal_;
  std::string label_;
  ConfigfsGadget gadget_;
  FunctionFs dfu_function_;
  FunctionFs serial_function_;
  DfuFace dfu_;
  SerialFace serial_;
  std::optional<UsbDeviceId> shown_;
  bool dfu_linked_ = false;
  bool serial_linked_ = false;
  // Linked when the gadget last unbound: their DISABLE and UNBIND are still to come.
  bool dfu_unbinding_ = false;
  bool serial_unbinding_ = false;
};

}  // namespace kelo::sim::gadget
