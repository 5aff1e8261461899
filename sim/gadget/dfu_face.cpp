/*
 * Carries DFU control requests from FunctionFS to the emulator and the answers back. attach names
 * the function and device for one enumeration, on_event passes each SETUP to setup, and setup
 * opens the model's session when first needed. detach writes the summary, closes the session and
 * clears the counters, ready for another attach.
 */
#include "sim/gadget/dfu_face.h"

#include <vector>

#include "sim/model/dfu_protocol.h"

namespace kelo::sim::gadget {

namespace {

std::string request_name(const usb_ctrlrequest& request) {
  if ((request.bRequestType & USB_TYPE_MASK) != USB_TYPE_CLASS)
    return "standard " + std::to_string(request.bRequest);
  static constexpr const char* kNames[] = {"DETACH",    "DNLOAD",   "UPLOAD", "GETSTATUS",
                                           "CLRSTATUS", "GETSTATE", "ABORT"};
  // The bound keeps the index inside the seven names: class request 3 is GETSTATUS, while 9
  // becomes "class 9".
  return request.bRequest < 7 ? kNames[request.bRequest] : "class " + std::to_string(request.bRequest);
}

}  // namespace

DfuFace::DfuFace(Emulator& emulator, Journal& journal, std::string label)
    : emulator_(emulator), journal_(journal), label_(std::move(label)) {}

DfuFace::~DfuFace() { detach(); }

void DfuFace::attach(FunctionFs& function, UsbDeviceId device) {
  // Ends any earlier enumeration first, so its counts and session do not run into the new one.
  detach();
  function_ = &function;
  device_ = device;
}

void DfuFace::detach() {
  // With no requests counted there is nothing to sum up, so a repeated detach writes no second
  // line.
  if (!requests_.empty()) {
    std::string summary = label_ + " dfu:";
    for (const auto& [name, count] : requests_) summary += " " + name + " " + std::to_string(count);
    summary += "; " + std::to_string(downloaded_) + " bytes down, " + std::to_string(uploaded_) + " bytes up";
    journal_.line(summary);
  }
  requests_.clear();
  downloaded_ = uploaded_ = 0;
  if (session_) emulator_.usb_close(*session_);
  session_.reset();
  device_.reset();
  function_ = nullptr;
  enabled_ = false;
}

bool DfuFace::open_session() {
  if (session_) return true;
  if (!device_) return false;
  auto opened = emulator_.usb_open(*device_);
  // session_ stays empty after a failed open, so the next request tries again.
  if (!opened) return false;
  session_ = *opened;
  return true;
}

void DfuFace::on_event(const usb_functionfs_event& event, bool unbinding) {
  switch (event.type) {
    case FUNCTIONFS_ENABLE:
      enabled_ = true;
      break;
    case FUNCTIONFS_DISABLE:
      // Counts as a reset only if the host had enabled the function, the gadget is staying on the
      // bus and a session exists to be reset.
      if (enabled_ && !unbinding && session_) {
        journal_.line(label_ + " dfu: bus reset");
        [[maybe_unused]] const auto outcome = emulator_.usb_reset(*session_);
      }
      enabled_ = false;
      break;
    case FUNCTIONFS_SETUP:
      setup(event.u.setup);
      break;
    default:
      break;
  }
}

void DfuFace::setup(const usb_ctrlrequest& request) {
  // The 16-bit fields of a setup packet are little-endian on the wire and are converted to the
  // machine's order here.
  const device::UsbSetup setup{request.bRequestType, request.bRequest, __le16_to_cpu(request.wValue),
                               __le16_to_cpu(request.wIndex)};
  const std::size_t length = __le16_to_cpu(request.wLength);
  const bool in = (request.bRequestType & USB_DIR_IN) != 0;
  ++requests_[request_name(request)];

  // For an IN request this is the room for the answer, wLength bytes; for an OUT request it is
  // replaced by the bytes received.
  std::vector<std::uint8_t> data(in ? length : 0);
  if (!in && length > 0) {
    // The data stage ends the request: a stall cannot follow it.
    auto received = function_->receive(length);
    if (!received) {
      journal_.line(label_ + " dfu: " + received.error());
      return;
    }
    data = std::move(*received);
  }
  if (!open_session()) {
    // An OUT request with data was already completed by receive, so only the other kinds can still
    // be stalled.
    if (in || length == 0) function_->stall(request);
    return;
  }
  const auto answer = emulator_.usb_control(*session_, setup, data);
  // Counted before the answer is looked at, so blocks the model refuses are included.
  if (request.bRequest == static_cast<std::uint8_t>(dfu::Request::Dnload)) downloaded_ += data.size();
  if (!answer) {
    if (in || length == 0) {
      function_->stall(request);
    } else {
      ++requests_["stalls after a data stage (not carried)"];
    }
    ++requests_["stalled"];
    return;
  }
  if (in) {
    if (request.bRequest == static_cast<std::uint8_t>(dfu::Request::Upload)) uploaded_ += *answer;
    // Only the bytes the model gave are sent: if the host asks for 2048 and the answer is 512, 512
    // go out.
    function_->send(std::span<const std::uint8_t>(data.data(), *answer));
  } else if (length == 0) {
    function_->acknowledge();
  }
}

}  // namespace kelo::sim::gadget
