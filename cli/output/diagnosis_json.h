#pragma once

#include <string>

#include "cli/diagnose/diagnosis.h"

namespace kelo::cli {

// kelo-reset --diagnose --json: one JSON object on one line. Every member is
// always there; a section that could not be read is null, and "errors"
// names its cause under the section's member name.
//   {"system":"...","serialPorts":[{"port","vid","pid","serial","usbPath","controller"}],
//    "usbDevices":[{"usbPath","vid","pid","mode","type","driver"}],"unreadableUsbDevices":0,
//    "driverCheck":{"installed","hint"},"pageEngine":"WebKitGTK","webView2Runtime":null,
//    "logFolder":"...","errors":{}}
// "controller" is null for a port that is no controller's, else its "mode"
// ("normal", "boot") and "type"; "driver" is there only where the system
// binds one to each device (Windows): the service, "none", or null when it
// cannot be told. IDs are four hex digits ("2341").
std::string diagnosis_json(const Diagnosis& diagnosis);

}  // namespace kelo::cli
