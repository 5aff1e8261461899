#include "host/commands/command_table.h"

#include <nlohmann/json.hpp>

#include "device/serial/boot_mode_entry.h"
#include "device/serial/discovery.h"
#include "device/installation.h"
#include "device/scope/scoped_bus.h"
#include "device/serial/restart_watch.h"
#include "host/commands/device_port_argument.h"
#include "host/commands/device_records_json.h"

namespace kelo::host {

namespace {

using device::DeviceError;

// Quotes and escapes the text. dump() throws on invalid UTF-8; inside a command body the
// dispatcher catches that and rejects with its fixed error.
std::string json_text(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

std::unexpected<std::string> device_error(DeviceError error) {
  return std::unexpected(json_text(device::to_string(error)));
}

CommandAnswer null_or_error(const std::expected<void, DeviceError>& result) {
  if (!result) return device_error(result.error());
  return "null";
}

std::unexpected<std::string> invalid_args(std::string_view key, std::string_view command,
                                          const std::string& why) {
  return std::unexpected(json_text("invalid args `" + std::string(key) + "` for command `" +
                                   std::string(command) + "`: " + why));
}

// The device services of one command, narrowed to the controller at the
// argument's "usbPath" when it names one.
std::expected<std::unique_ptr<device::ScopedDeviceServices>, std::string> scoped_devices(
    const JsonArgs& args, std::string_view command, CommandEnvironment& env) {
  auto place = read_usb_path(args);
  if (!place) return invalid_args("usbPath", command, place.error());
  return std::make_unique<device::ScopedDeviceServices>(env.devices,
                                                        device::BusScope::at_or_everything(*place));
}

asio::awaitable<CommandAnswer> find_device(JsonArgs args, CommandEnvironment& env) {
  auto devices = scoped_devices(args, "find_device", env);
  if (!devices) co_return std::unexpected(devices.error());
  auto found = device::locate_device((*devices)->services().serial);
  if (!found) co_return device_error(DeviceError::NotFound);
  co_return host::to_json(found->first, found->second);
}

asio::awaitable<CommandAnswer> list_devices(JsonArgs, CommandEnvironment& env) {
  co_return host::to_json(device::list_controllers(env.devices.serial));
}

asio::awaitable<CommandAnswer> wait_for_restart(JsonArgs args, CommandEnvironment& env) {
  if (!args.value.is_object() || !args.value.contains("port")) {
    co_return invalid_args("port", "wait_for_restart", "command wait_for_restart missing required key port");
  }
  auto port = read_device_port(args.member("port"));
  if (!port) co_return invalid_args("port", "wait_for_restart", port.error());
  device::ScopedDeviceServices place(env.devices, device::BusScope::at_or_everything(port->usbPath));
  auto back = co_await device::await_restart(place.services());
  if (!back) co_return device_error(DeviceError::NotFound);
  co_return host::to_json(back->first, back->second);
}

CommandAnswer get_language(const JsonArgs&, CommandEnvironment& env) {
  auto locale = env.user_locale();
  // Rejects with JSON null, not with an error string, when there is no locale.
  if (!locale) return std::unexpected("null");
  return json_text(*locale);
}

asio::awaitable<CommandAnswer> install_setup(JsonArgs args, CommandEnvironment& env) {
  auto devices = scoped_devices(args, "install_setup", env);
  if (!devices) co_return std::unexpected(devices.error());
  co_return null_or_error(co_await device::install_setup((*devices)->services(), env.events));
}

asio::awaitable<CommandAnswer> enter_boot_mode(JsonArgs args, CommandEnvironment& env) {
  if (!args.value.is_object() || !args.value.contains("port")) {
    co_return invalid_args("port", "enter_boot_mode", "command enter_boot_mode missing required key port");
  }
  auto port = read_device_port(args.member("port"));
  if (!port) co_return invalid_args("port", "enter_boot_mode", port.error());
  auto boot_port = co_await device::enter_boot_mode(env.devices, std::move(*port));
  if (!boot_port) co_return device_error(boot_port.error());
  co_return host::to_json(*boot_port);
}

asio::awaitable<CommandAnswer> install_program(JsonArgs args, CommandEnvironment& env) {
  auto devices = scoped_devices(args, "install_program", env);
  if (!devices) co_return std::unexpected(devices.error());
  co_return null_or_error(co_await device::install_program((*devices)->services(), env.events));
}

// A check that fails answers "false", just like absent drivers; only the diagnostics tell the two
// apart.
CommandAnswer has_kelo_drivers(const JsonArgs&, CommandEnvironment& env) {
  auto present = env.drivers.check_drivers();
  if (!present) {
    env.diagnostics << "drivers check error: " << present.error() << '\n' << std::flush;
    return "false";
  }
  return *present ? "true" : "false";
}

CommandAnswer install_kelo_drivers(const JsonArgs& args, CommandEnvironment& env) {
  auto installed = env.drivers.run_driver_installer();
  if (!installed) {
    env.diagnostics << "driver installation error: " << installed.error() << '\n' << std::flush;
    return "false";
  }
  // Answer whether the package is there now, not whether the installer ran.
  return has_kelo_drivers(args, env);
}

constexpr Command kCommands[] = {
    {"find_device", nullptr, &find_device},
    {"list_devices", nullptr, &list_devices},
    {"wait_for_restart", nullptr, &wait_for_restart},
    {"get_language", &get_language, nullptr},
    {"install_setup", nullptr, &install_setup},
    {"enter_boot_mode", nullptr, &enter_boot_mode},
    {"install_program", nullptr, &install_program},
    {"has_kelo_drivers", &has_kelo_drivers, nullptr},
    {"install_kelo_drivers", &install_kelo_drivers, nullptr},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

}  // namespace kelo::host
