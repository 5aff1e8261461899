/*
 * Declares the serial backend that lists ports and opens one by name, handing the caller sole
 * ownership of it; both calls report failure as a SerialFailure value.
 */
#pragma once

#include "device/serial_port.h"

namespace kelo::device {

// The system's serial ports through libserialport.
class LibSerialPortBackend final : public SerialBackend {
 public:
  std::expected<std::vector<SerialPortInfo>, SerialFailure> list_ports() override;
  std::expected<std::unique_ptr<SerialPort>, SerialFailure> open(const std::string& name,
                                                                 const SerialSettings& settings) override;
};

}  // namespace kelo::device
