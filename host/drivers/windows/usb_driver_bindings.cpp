/*
 * Walks the present nodes of the USB enumerator once and fills two lists: every USB device node
 * with its location paths, and a binding for each node whose ids belong to a controller. A
 * binding's port path is set only after the walk, because it is judged against the complete node
 * list. A node without a readable id is skipped, while a failed enumeration gives an error instead
 * of a partial list.
 */
#include "host/drivers/windows/usb_driver_bindings.h"

#include <windows.h>
// after windows.h
#include <cfgmgr32.h>
#include <setupapi.h>

#include <cwctype>
#include <string_view>

#include "device/usb_identity.h"
#include "device/usb_location_path.h"
#include "host/drivers/windows/windows_text.h"

namespace kelo::host {

namespace {

// Owns the device information set; copying is deleted because two owners would destroy the same
// set twice.
class DriverBindingNodeList {
 public:
  explicit DriverBindingNodeList(HDEVINFO set) : set_(set) {}
  ~DriverBindingNodeList() {
    if (valid()) SetupDiDestroyDeviceInfoList(set_);
  }
  DriverBindingNodeList(const DriverBindingNodeList&) = delete;
  DriverBindingNodeList& operator=(const DriverBindingNodeList&) = delete;
  bool valid() const { return set_ != INVALID_HANDLE_VALUE; }
  HDEVINFO get() const { return set_; }

 private:
  HDEVINFO set_;
};

std::optional<std::string> binding_instance_id(DEVINST node) {
  wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
  if (CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return std::nullopt;
  return utf8_from_wide(id);
}

// A USB device's own node, as the port paths take them
// (device/os/windows/usb_device_nodes.cpp): "USB\VID_...", not an
// interface "USB\VID_...&MI_00".
bool binding_node_is_usb_device(std::string_view id) {
  // Upper-cased on a copy so that the match ignores case: "usb\vid_1234&pid_5678\1" passes, an id
  // with "&mi_00" in it does not.
  std::string name(id);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name.starts_with("USB\\") && name.find("&MI_") == std::string::npos;
}

// A registry property of the node in the type asked for; nothing when the
// node has none (SetupAPI answers ERROR_INVALID_DATA then).
std::optional<std::wstring> binding_property(HDEVINFO set, SP_DEVINFO_DATA& data, DWORD property,
                                             DWORD wanted_type) {
  DWORD type = 0;
  DWORD size = 0;
  // Without a buffer this call only reports the size in bytes and fails even when the property
  // exists, so its result is ignored.
  SetupDiGetDeviceRegistryPropertyW(set, &data, property, &type, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  // Two zero characters beyond the data keep even an unterminated value terminated: 10 bytes give
  // 5 + 2 = 7 characters, of which the second call may fill 5.
  std::wstring buffer(size / sizeof(wchar_t) + 2, L'\0');
  if (!SetupDiGetDeviceRegistryPropertyW(set, &data, property, &type, reinterpret_cast<PBYTE>(buffer.data()),
                                         size, nullptr) ||
      type != wanted_type)
    return std::nullopt;
  return buffer;
}

std::optional<std::string> bound_service(HDEVINFO set, SP_DEVINFO_DATA& data) {
  const auto service = binding_property(set, data, SPDRP_SERVICE, REG_SZ);
  if (!service) return std::nullopt;
  // Taken through c_str(), the name ends at its first zero, without the padding of the buffer.
  const std::wstring_view name(service->c_str());
  if (name.empty()) return std::nullopt;
  return utf8_from_wide(name);
}

std::vector<std::string> binding_location_paths(HDEVINFO set, SP_DEVINFO_DATA& data) {
  const auto list = binding_property(set, data, SPDRP_LOCATION_PATHS, REG_MULTI_SZ);
  std::vector<std::string> paths;
  if (!list) return paths;
  // An empty string ends the list: "A\0B\0\0" gives "A" (at 0, end 1) and "B" (at 2, end 3), then
  // stops at 4. The padding guarantees that find meets a zero.
  for (std::size_t at = 0; at < list->size() && (*list)[at] != L'\0';) {
    const std::size_t end = list->find(L'\0', at);
    paths.push_back(utf8_from_wide(std::wstring_view(*list).substr(at, end - at)));
    at = end + 1;
  }
  return paths;
}

}  // namespace

std::expected<std::vector<UsbDriverBinding>, std::string> present_controller_driver_bindings() {
  DriverBindingNodeList set(SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT));
  if (!set.valid()) return std::unexpected("SetupDiGetClassDevs: " + system_error_text(GetLastError()));

  // Every USB device's node, so that a path shared by two is nobody's, as
  // on the serial and the libusb side.
  std::vector<device::UsbDeviceNode> nodes;
  std::vector<UsbDriverBinding> bindings;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  DWORD index = 0;
  for (; SetupDiEnumDeviceInfo(set.get(), index, &data); ++index) {
    const auto id = binding_instance_id(data.DevInst);
    if (!id || !binding_node_is_usb_device(*id)) continue;
    nodes.push_back({*id, binding_location_paths(set.get(), data)});
    const auto ids = device::usb_ids_from_instance_id(*id);
    if (!ids || !device::find_controller_identity(ids->vendor_id, ids->product_id)) continue;
    bindings.push_back({ids->vendor_id, ids->product_id, std::nullopt, *id, bound_service(set.get(), data)});
  }
  // Read straight after the enumeration fails, before another call can overwrite it;
  // ERROR_NO_MORE_ITEMS is the normal end.
  if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_ITEMS) {
    return std::unexpected("SetupDiEnumDeviceInfo at " + std::to_string(index) + ": " +
                           system_error_text(error));
  }
  for (auto& binding : bindings) binding.usb_path = device::port_path_of_node(nodes, binding.instance_id);
  return bindings;
}

}  // namespace kelo::host
