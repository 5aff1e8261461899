#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/gadget/gadget_plan.h"

namespace kelo::sim::gadget {

// One USB gadget in configfs (/sys/kernel/config/usb_gadget/NAME) with one
// configuration, FunctionFS function instances and the USB device
// controller it binds to. Binding is the device appearing on the host's bus,
// unbinding its disconnect: a restart of the controller is an unbind, a new
// identity and set of functions, and a bind. Everything it made is removed
// again when it is destroyed.
class ConfigfsGadget {
 public:
  static std::expected<ConfigfsGadget, std::string> create(const std::filesystem::path& gadgets,
                                                           const std::string& name, std::string udc);
  ConfigfsGadget(ConfigfsGadget&& other) noexcept;
  ConfigfsGadget& operator=(ConfigfsGadget&&) = delete;
  ConfigfsGadget(const ConfigfsGadget&) = delete;
  ConfigfsGadget& operator=(const ConfigfsGadget&) = delete;
  ~ConfigfsGadget();

  // The function instance functions/ffs.INSTANCE; FunctionFS is then mounted
  // with the device name INSTANCE.
  std::expected<void, std::string> add_function(const std::string& instance);
  std::expected<void, std::string> set_identity(const GadgetIdentity& identity);
  // The configuration holds exactly these functions, in this order (their
  // interfaces are numbered in it). Only while unbound.
  std::expected<void, std::string> link(const std::vector<std::string>& instances);
  std::expected<void, std::string> bind();
  std::expected<void, std::string> unbind();
  bool bound() const { return bound_; }
  const std::string& udc() const { return udc_; }

 private:
  ConfigfsGadget(std::filesystem::path root, std::string udc)
      : root_(std::move(root)), udc_(std::move(udc)) {}
  void unlink_all();

  std::filesystem::path root_;
  std::string udc_;
  std::vector<std::string> functions_;
  std::vector<std::string> linked_;
  bool bound_ = false;
};

}  // namespace kelo::sim::gadget
