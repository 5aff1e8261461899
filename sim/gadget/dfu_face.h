#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sim/gadget/function_fs.h"
#include "sim/gadget/gadget_journal.h"
#include "sim/model/emulator.h"

namespace kelo::sim::gadget {

// The boot loader's DFU interface on the wire: each request FunctionFS
// hands over goes to the model's USB device as the control transfer it is,
// and its answer (data, or a stall) back. The wire shows no open of the
// device: the model's session starts with the first request of an
// enumeration (so a fault at usb-open strikes there). A bus reset the host
// makes (FunctionFS says DISABLE while the gadget stays bound) is the
// model's USB reset. What the enumeration asked is summed up in the journal
// when it ends.
class DfuFace {
 public:
  DfuFace(Emulator& emulator, Journal& journal, std::string label);
  DfuFace(const DfuFace&) = delete;
  DfuFace& operator=(const DfuFace&) = delete;
  ~DfuFace();

  void attach(FunctionFs& function, UsbDeviceId device);
  void detach();
  // `unbinding`: the gadget itself is leaving the bus (its DISABLE is no reset).
  void on_event(const usb_functionfs_event& event, bool unbinding);

 private:
  void setup(const usb_ctrlrequest& request);
  bool open_session();

  Emulator& emulator_;
  Journal& journal_;
  std::string label_;
  FunctionFs* function_ = nullptr;
  std::optional<UsbDeviceId> device_;
  std::optional<Emulator::SessionId> session_;
  bool enabled_ = false;
  std::map<std::string, unsigned> requests_;
  std::size_t downloaded_ = 0;
  std::size_t uploaded_ = 0;
};

}  // namespace kelo::sim::gadget
