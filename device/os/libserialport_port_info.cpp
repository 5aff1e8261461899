/*
 * Copies what libserialport knows of a port into a SerialPortInfo, adding the USB details for
 * ports on the USB transport only.
 */
#include "device/os/libserialport_port_info.h"

#include "device/os/serial_port_usb_path.h"

namespace kelo::device {

SerialPortInfo describe_port(sp_port* entry) {
  SerialPortInfo info;
  const char* name = sp_get_port_name(entry);
  info.name = name ? name : "";
  info.usb = sp_get_port_transport(entry) == SP_TRANSPORT_USB;
  if (info.usb) {
    int vid = 0;
    int pid = 0;
    if (sp_get_port_usb_vid_pid(entry, &vid, &pid) == SP_OK) {
      info.vendor_id = static_cast<std::uint16_t>(vid);
      info.product_id = static_cast<std::uint16_t>(pid);
    } else {
      info.usb = false;  // a USB port without identity cannot be a controller
    }
    // The serial number may be null, which a std::string must not be assigned; the field then
    // keeps its initial value.
    if (const char* serial = sp_get_port_usb_serial(entry)) info.serial_number = serial;
    info.usb_path = serial_port_usb_path(info.name);
  }
  return info;
}

}  // namespace kelo::device
