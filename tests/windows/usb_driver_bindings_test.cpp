// The drivers bound to the controllers' device nodes, read off the device
// tree with SetupAPI. Wine has no USB device of its own; it takes the nodes
// of its registry's enumeration tree for present ones, so the test puts
// nodes there (and takes them away again): controllers' with and without a
// service, a composite device's interface, another vendor's device.
#include "host/drivers/windows/usb_driver_bindings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace kelo::host {
namespace {

constexpr wchar_t kEnumUsb[] = L"SYSTEM\\CurrentControlSet\\Enum\\USB";

// One node of the enumeration tree, removed again with its device key.
class RegisteredNode {
 public:
  RegisteredNode(std::wstring device, std::wstring instance, const wchar_t* service)
      : device_(std::move(device)) {
    const std::wstring key = std::wstring(kEnumUsb) + L"\\" + device_ + L"\\" + instance;
    HKEY handle = nullptr;
    created_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                               nullptr) == ERROR_SUCCESS;
    if (!created_) return;
    // Wine lists a node of the tree only with a device class.
    constexpr wchar_t kUsbDeviceClass[] = L"{88BAE032-5A81-49F0-BC3D-A4FF138216D6}";
    RegSetValueExW(handle, L"ClassGUID", 0, REG_SZ, reinterpret_cast<const BYTE*>(kUsbDeviceClass),
                   sizeof kUsbDeviceClass);
    if (service != nullptr) {
      RegSetValueExW(handle, L"Service", 0, REG_SZ, reinterpret_cast<const BYTE*>(service),
                     static_cast<DWORD>((std::wcslen(service) + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(handle);
  }
  ~RegisteredNode() {
    if (created_) RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kEnumUsb) + L"\\" + device_).c_str());
  }
  RegisteredNode(const RegisteredNode&) = delete;
  RegisteredNode& operator=(const RegisteredNode&) = delete;
  bool created() const { return created_; }

 private:
  std::wstring device_;
  bool created_ = false;
};

const UsbDriverBinding* find_node(const std::vector<UsbDriverBinding>& bindings, const std::string& id) {
  const auto found = std::ranges::find(bindings, id, &UsbDriverBinding::instance_id);
  return found == bindings.end() ? nullptr : &*found;
}

TEST(UsbDriverBindings, OnlyControllersOwnNodesWithTheirServices) {
  const RegisteredNode boot_loader(L"VID_2341&PID_0364", L"KELOTEST1", L"WinUSB");
  const RegisteredNode normal(L"VID_2341&PID_0164", L"KELOTEST2", nullptr);
  const RegisteredNode interface_node(L"VID_2341&PID_0164&MI_00", L"7&KELOTEST&0&0000", L"usbser");
  const RegisteredNode mouse(L"VID_046D&PID_C077", L"KELOTEST4", L"HidUsb");
  ASSERT_TRUE(boot_loader.created() && normal.created() && interface_node.created() && mouse.created());

  const auto bindings = present_controller_driver_bindings();
  ASSERT_TRUE(bindings) << bindings.error();
  const auto* boot = find_node(*bindings, "USB\\VID_2341&PID_0364\\KELOTEST1");
  ASSERT_NE(boot, nullptr);
  EXPECT_EQ(boot->vendor_id, 0x2341);
  EXPECT_EQ(boot->product_id, 0x0364);
  EXPECT_EQ(boot->service, "WinUSB");
  const auto* vanta = find_node(*bindings, "USB\\VID_2341&PID_0164\\KELOTEST2");
  ASSERT_NE(vanta, nullptr);
  EXPECT_EQ(vanta->product_id, 0x0164);
  EXPECT_EQ(vanta->service, std::nullopt);
  for (const auto& binding : *bindings) {
    EXPECT_EQ(binding.instance_id.find("&MI_"), std::string::npos) << binding.instance_id;
    EXPECT_EQ(binding.vendor_id, 0x2341) << binding.instance_id;
  }
}

TEST(UsbDriverBindings, AnswersWhereNoControllerIs) {
  const auto bindings = present_controller_driver_bindings();
  ASSERT_TRUE(bindings) << bindings.error();
  EXPECT_EQ(find_node(*bindings, "USB\\VID_2341&PID_0364\\KELOTEST1"), nullptr);
}

}  // namespace
}  // namespace kelo::host
