#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/gadget/async_io.h"
#include "sim/gadget/function_fs.h"
#include "sim/gadget/gadget_journal.h"
#include "sim/gadget/wire_line.h"
#include "sim/model/emulator.h"

namespace kelo::sim::gadget {

// The controller's serial port on the wire: the CDC ACM requests the host's
// cdc_acm sends (SET_LINE_CODING, SET_CONTROL_LINE_STATE, GET_LINE_CODING)
// and the bulk data, carried to the model's serial port. The model knows a
// port that a program opens and closes; the wire shows only DTR, so a
// program is there while DTR is up (the setup image talks once it is), and
// the touch is the wire's (see WireLine), handed to the model as a close at
// 1200 baud. Every line request goes to the journal.
class SerialFace {
 public:
  SerialFace(Emulator& emulator, std::size_t controller, Journal& journal, AsyncIo& io, std::string label);
  SerialFace(const SerialFace&) = delete;
  SerialFace& operator=(const SerialFace&) = delete;
  ~SerialFace();

  // An enumeration starts on `function` (its line is the driver's default
  // until the host says otherwise), or has ended.
  void attach(FunctionFs& function);
  void detach();
  void on_event(const usb_functionfs_event& event);
  void on_ended(AsyncIo::Transfer* transfer, long result);
  // What the controller has sent goes to the host.
  void pump();

 private:
  void setup(const usb_ctrlrequest& request);
  void act_on(LineEvent event);
  void open_session(bool dtr);
  void end_session();
  void start_reading();
  device::SerialSettings settings(bool dtr) const;

  Emulator& emulator_;
  std::size_t controller_;
  Journal& journal_;
  AsyncIo& io_;
  std::string label_;
  FunctionFs* function_ = nullptr;
  WireLine line_;
  bool enabled_ = false;
  std::optional<Emulator::SessionId> session_;
  AsyncIo::Transfer* reading_ = nullptr;
  AsyncIo::Transfer* writing_ = nullptr;
  std::vector<std::uint8_t> unsent_;
  std::size_t bytes_without_program_ = 0;
};

}  // namespace kelo::sim::gadget
