/*
 * Reads the Windows device tree to tell which USB devices are present, with their location paths,
 * and which of them a serial port belongs to. Both public functions walk a device set by index and
 * test nodes with is_usb_device(); the port search also climbs from the port's node through its
 * parents. Text is handled as UTF-16 inside and converted to UTF-8 on the way out. System calls
 * that fail lead to empty results or skipped nodes, not to error codes.
 */
#include "device/os/windows/usb_device_nodes.h"

// initguid.h first: the GUIDs and property keys used here are defined in this file.
#include <windows.h>
#include <initguid.h>
#include <cfgmgr32.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>

#include <algorithm>
#include <cwctype>
#include <string_view>

namespace kelo::device {

namespace {

// Owns a device set for one query. SetupAPI reports failure as INVALID_HANDLE_VALUE and not as
// null, hence the test in valid().
class DeviceInfoSet {
 public:
  explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
  ~DeviceInfoSet() {
    if (valid()) SetupDiDestroyDeviceInfoList(set_);
  }
  DeviceInfoSet(const DeviceInfoSet&) = delete;
  DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
  bool valid() const { return set_ != INVALID_HANDLE_VALUE; }
  HDEVINFO get() const { return set_; }

 private:
  HDEVINFO set_;
};

class RegistryKey {
 public:
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey() {
    if (valid()) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  // SetupDiOpenDevRegKey() returns INVALID_HANDLE_VALUE on failure, which a plain null test would
  // take for an open key.
  bool valid() const { return key_ != INVALID_HANDLE_VALUE && key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

// Converts in two passes, the first only to learn the length in bytes. With the input length
// given, no terminator is counted or written. Empty text returns early because the system call
// rejects a length of 0.
std::string utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                      nullptr);
  return text;
}

std::wstring upper(std::wstring_view text) {
  std::wstring result(text);
  for (wchar_t& c : result) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return result;
}

std::optional<std::wstring> instance_id(DEVINST node) {
  // One character longer than the length passed below and zeroed, so the text is terminated in any
  // case.
  wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
  if (CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return std::nullopt;
  return std::wstring(id);
}

// A USB device's own node: "USB\VID_...", not an interface "USB\VID_...&MI_00".
bool is_usb_device(const std::wstring& id) {
  const std::wstring name = upper(id);
  return name.starts_with(L"USB\\") && name.find(L"&MI_") == std::wstring::npos;
}

std::vector<std::string> location_paths(HDEVINFO set, SP_DEVINFO_DATA& data) {
  DEVPROPTYPE type = 0;
  DWORD size = 0;
  // Called without a buffer to learn the size in bytes. This call is expected to fail, so its
  // result is ignored and the size alone decides; 0 means the node has no such property.
  SetupDiGetDevicePropertyW(set, &data, &DEVPKEY_Device_LocationPaths, &type, nullptr, 0, &size, 0);
  if (size == 0) return {};
  // The size is in bytes, and the extra character guarantees a final zero, so that find() below
  // has an end to hit.
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  if (!SetupDiGetDevicePropertyW(set, &data, &DEVPKEY_Device_LocationPaths, &type,
                                 reinterpret_cast<PBYTE>(buffer.data()), size, nullptr, 0) ||
      type != DEVPROP_TYPE_STRING_LIST)
    return {};
  std::vector<std::string> paths;
  // The list is a row of zero-terminated strings closed by an empty one. For "AB", "C" the zeros
  // are at 2, 4 and 5: `at` goes 0, 3, 5 and stops there.
  for (std::size_t at = 0; at < buffer.size() && buffer[at] != L'\0';) {
    const std::size_t end = buffer.find(L'\0', at);
    paths.push_back(utf8(std::wstring_view(buffer).substr(at, end - at)));
    at = end + 1;
  }
  return paths;
}

std::optional<std::wstring> port_name(HDEVINFO set, SP_DEVINFO_DATA& data) {
  RegistryKey key(SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ));
  if (!key.valid()) return std::nullopt;
  wchar_t name[256] = {};
  // Registry strings may be stored without a terminator, so the last of the 256 characters is held
  // back as a zero. A value that does not fit makes the query fail and gives nothing.
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key.get(), L"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  return std::wstring(name);
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

}  // namespace

std::vector<UsbDeviceNode> present_usb_device_nodes() {
  // DIGCF_PRESENT leaves out devices that Windows remembers but that are not plugged in now.
  DeviceInfoSet set(SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT));
  if (!set.valid()) return {};
  std::vector<UsbDeviceNode> nodes;
  SP_DEVINFO_DATA data{};
  // SetupAPI rejects the structure unless its size is set before the first call.
  data.cbSize = sizeof data;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set.get(), index, &data); ++index) {
    const auto id = instance_id(data.DevInst);
    // A node whose ID cannot be read is skipped without ending the listing. One without location
    // paths is still listed, with an empty list.
    if (!id || !is_usb_device(*id)) continue;
    nodes.push_back({utf8(*id), location_paths(set.get(), data)});
  }
  return nodes;
}

std::optional<std::string> usb_device_above_serial_port(const std::string& port_name_text) {
  // libserialport may name a port by its device path, "\\.\COM10".
  std::wstring wanted = upper(wide(port_name_text));
  // Cuts the four characters of the device prefix: "\\.\com10" has become "\\.\COM10" above and is
  // now "COM10".
  if (wanted.starts_with(L"\\\\.\\")) wanted.erase(0, 4);
  if (wanted.empty()) return std::nullopt;

  // USB serial ports (usbser.sys and its kind) are in the Ports class.
  DeviceInfoSet set(SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT));
  if (!set.valid()) return std::nullopt;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set.get(), index, &data); ++index) {
    const auto name = port_name(set.get(), data);
    // Both sides are in upper case, so "com5" finds COM5. The first port with the name decides: if
    // it is not on USB, the search ends with nothing.
    if (!name || upper(*name) != wanted) continue;
    DEVINST node = data.DevInst;
    // Starts at the port's own node. For a composite device that is an interface,
    // "USB\VID_...&MI_00", which is passed over, and its parent "USB\VID_..." is the answer.
    for (int depth = 0; depth < 16; ++depth) {  // a device tree is never this deep above a port
      const auto id = instance_id(node);
      if (!id) return std::nullopt;
      // The ID keeps the case Windows gave it, as in present_usb_device_nodes(), so that it can be
      // looked up in that list.
      if (is_usb_device(*id)) return utf8(*id);
      DEVINST parent = 0;
      if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return std::nullopt;
      node = parent;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kelo::device
