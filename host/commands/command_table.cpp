/*
 * Holds the bodies of the commands and the table that gives them their names. Each body turns the
 * result of a device, driver or locale call into JSON text, for errors as well as for values.
 * Bodies that do device work are coroutines and stand in the table's task column; the others are
 * plain functions in the inline column, and the dispatcher chooses how to run a command by which
 * column is filled.
 */
#include "host/commands/command_table.h"

#include <nlohmann/json.hpp>

#include "device/serial/boot_mode_entry.h"
#include "device/serial/discovery.h"
#include "device/installation.h"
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

// Like the other task bodies, takes its arguments by value, because the caller's may be gone
// before the coroutine runs, but env by reference, so env must outlive the task. The search itself
// is not awaited and occupies its thread until it is done.
asio::awaitable<CommandAnswer> find_device(JsonArgs, CommandEnvironment& env) {
  auto found = device::locate_device(env.devices.serial);
  if (!found) co_return device_error(DeviceError::NotFound);
  co_return host::to_json(found->first, found->second);
}

CommandAnswer get_language(const JsonArgs&, CommandEnvironment& env) {
  auto locale = env.user_locale();
  // Rejects with JSON null, not with an error string, when there is no locale.
  if (!locale) return std::unexpected("null");
  return json_text(*locale);
}

asio::awaitable<CommandAnswer> install_setup(JsonArgs, CommandEnvironment& env) {
  co_return null_or_error(co_await device::install_setup(env.devices, env.events));
}

asio::awaitable<CommandAnswer> enter_boot_mode(JsonArgs args, CommandEnvironment& env) {
  constexpr std::string_view kPrefix = "invalid args `port` for command `enter_boot_mode`: ";
  // A missing port gets its own wording, while a malformed one is described by read_device_port;
  // both are refused before any device is touched.
  if (!args.value.is_object() || !args.value.contains("port")) {
    co_return std::unexpected(
        json_text(std::string(kPrefix) + "command enter_boot_mode missing required key port"));
  }
  auto port = read_device_port(args.member("port"));
  if (!port) co_return std::unexpected(json_text(std::string(kPrefix) + port.error()));
  auto boot_port = co_await device::enter_boot_mode(env.devices, std::move(*port));
  if (!boot_port) co_return device_error(boot_port.error());
  co_return host::to_json(*boot_port);
}

asio::awaitable<CommandAnswer> install_program(JsonArgs, CommandEnvironment& env) {
  co_return null_or_error(co_await device::install_program(env.devices, env.events));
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

// A row without an inline body is started as a task with no further test, so it must have a task
// body.
constexpr Command kCommands[] = {
    {"find_device", nullptr, &find_device},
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
