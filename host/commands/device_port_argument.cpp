#include "host/commands/device_port_argument.h"

namespace kelo::host {

namespace {

// How a JSON value is named in a type error: `invalid type: <this>, expected ...`.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      // dump() already puts the string in quotes, so it gets no backquotes.
      return "string " + value.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// The number 3 given as the name yields "invalid type: integer `3`, expected a string".
std::unexpected<std::string> type_error(const nlohmann::json& value, std::string_view expected) {
  return std::unexpected("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

std::expected<device::DevicePort, std::string> from_fields(const nlohmann::json& name,
                                                           const nlohmann::json& flag) {
  if (!name.is_string()) return type_error(name, "a string");
  if (!flag.is_boolean()) return type_error(flag, "a boolean");
  return device::DevicePort{name.get<std::string>(), flag.get<bool>(), std::nullopt};
}

}  // namespace

std::expected<device::DevicePort, std::string> read_device_port(const JsonArgs& argument) {
  const auto& value = argument.value;
  if (value.is_array()) {
    if (value.size() != 2) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected struct DevicePort with 2 elements");
    }
    return from_fields(value[0], value[1]);
  }
  if (!value.is_object()) return type_error(value, "struct DevicePort");

  for (const char* field : {"portName", "isDfu"}) {
    if (argument.is_repeated(std::string("/") + field)) {
      return std::unexpected(std::string("duplicate field `") + field + "`");
    }
    if (!value.contains(field)) return std::unexpected(std::string("missing field `") + field + "`");
  }
  auto port = from_fields(value.at("portName"), value.at("isDfu"));
  if (!port) return port;
  auto place = read_usb_path(argument);
  if (!place) return std::unexpected(place.error());
  port->usbPath = std::move(*place);
  return port;
}

std::expected<std::optional<std::string>, std::string> read_usb_path(const JsonArgs& arguments) {
  if (!arguments.value.is_object() || !arguments.value.contains("usbPath")) return std::nullopt;
  if (arguments.is_repeated("/usbPath")) return std::unexpected(std::string("duplicate field `usbPath`"));
  const auto& path = arguments.value.at("usbPath");
  if (path.is_null()) return std::nullopt;
  if (!path.is_string()) return type_error(path, "a string or null");
  return path.get<std::string>();
}

}  // namespace kelo::host
