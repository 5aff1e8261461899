#include "cli/road/watched_usb_backend.h"

#include <string>

#include "device/diagnostic_text.h"

namespace kelo::cli {

using device::UsbCall;
using device::UsbFailure;

WatchedUsbBackend::WatchedUsbBackend(device::UsbBackend& inner, const StopSwitch& stop, FailureTrail& trail)
    : hooked_(inner, {
                         .before = [&stop](UsbCall call) -> std::optional<UsbFailure> {
                           if (call == UsbCall::ReleaseInterface || !stop.stopped()) return std::nullopt;
                           return UsbFailure::Io;
                         },
                         // A listed device's descriptor and a release say nothing
                         // a reset's last line needs.
                         .failed =
                             [&trail](UsbCall call, UsbFailure failure) {
                               if (call == UsbCall::ListedDescriptor || call == UsbCall::ReleaseInterface)
                                 return;
                               trail.note("USB " + std::string(device::usb_call_name(call)) + ": " +
                                          std::string(device::describe(failure)));
                             },
                     }) {}

}  // namespace kelo::cli
