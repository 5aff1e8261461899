#pragma once

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "sim/gadget/gadget_plan.h"

namespace kelo::sim::gadget {

// One FunctionFS instance: mounted at a folder of its own, its ep0 takes the
// function's descriptors and strings, then carries the host's requests to
// the function as events, and its answers back; ep1, ep2... are its
// endpoints (opened non-blocking, for asynchronous transfers). Unmounted
// when destroyed.
class FunctionFs {
 public:
  static std::expected<FunctionFs, std::string> mount(const std::filesystem::path& folder,
                                                      const std::string& instance);
  FunctionFs(FunctionFs&& other) noexcept;
  FunctionFs& operator=(FunctionFs&&) = delete;
  FunctionFs(const FunctionFs&) = delete;
  FunctionFs& operator=(const FunctionFs&) = delete;
  ~FunctionFs();

  // Gives the function its descriptors (again, when they differ from those
  // it has: ep0 is opened anew). Only while the gadget is unbound.
  std::expected<void, std::string> load(const GadgetFunction& function, int endpoints);
  bool loaded() const { return ep0_ >= 0; }
  int ep0() const { return ep0_; }
  // The file of endpoint n (1-based, in the order of the descriptors).
  int endpoint(int n) const;

  // The events waiting on ep0 (call when it polls readable).
  std::vector<usb_functionfs_event> events();
  // Answers to the SETUP event just read: the OUT data stage (which also ends
  // the request), the status stage of a request without data, the IN data
  // stage, or a stall.
  std::expected<std::vector<std::uint8_t>, std::string> receive(std::size_t length);
  bool acknowledge();
  bool send(std::span<const std::uint8_t> bytes);
  void stall(const usb_ctrlrequest& setup);

 private:
  explicit FunctionFs(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void close_files();

  std::filesystem::path folder_;
  int ep0_ = -1;
  std::vector<int> endpoints_;
  std::vector<std::uint8_t> loaded_descriptors_;
  std::vector<std::uint8_t> loaded_strings_;
};

}  // namespace kelo::sim::gadget
