/*
 * Holds the settings of one run with the values they start from; parsing yields a filled set or an
 * error text, which main prints with the usage text before it exits with 2.
 */
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelo::sim::gadget {

// kelo-gadget [--scenario NAME[,NAME...]] [--controllers N] [--time-scale X]
//             [--journal FILE] [--flash-dump FILE] [--control FIFO]
struct GadgetOptions {
  std::vector<std::string> scenario_names{"normal"};
  int controllers = 1;
  double time_scale = 1.0;
  std::filesystem::path journal = "/dev/stderr";
  // Left empty, no dump is written.
  std::optional<std::filesystem::path> flash_dump;
  std::optional<std::filesystem::path> control;
  std::filesystem::path configfs = "/sys/kernel/config/usb_gadget";
  std::filesystem::path mounts = "/run/kelo-gadget";
  std::filesystem::path udcs = "/sys/class/udc";
  bool help = false;
};

std::expected<GadgetOptions, std::string> parse_gadget_options(std::span<const std::string> arguments);
const char* gadget_usage_text();

}  // namespace kelo::sim::gadget
