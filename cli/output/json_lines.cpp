#include "cli/output/json_lines.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/output/json_values.h"

namespace kelo::cli {

namespace {

using nlohmann::ordered_json;

ordered_json led_by(const LineOwner& owner) {
  ordered_json object = ordered_json::object();
  if (owner.port.empty()) return object;
  object["port"] = owner.port;
  object["usbPath"] = text_or_null(owner.usb_path);
  return object;
}

ordered_json controller_json(const ConnectedController& controller) {
  ordered_json object;
  object["port"] = controller.port;
  object["serial"] = controller.serial;
  object["mode"] = controller.boot_mode ? "boot" : "normal";
  object["type"] = device::to_string(controller.type);
  object["usbPath"] = text_or_null(controller.usb_path);
  return object;
}

ordered_json result_json(const ResetOutcome& outcome) {
  ordered_json object;
  object["result"] = result_id(outcome.result);
  object["step"] = step_id(outcome.step);
  object["error"] = error_or_null(outcome.error);
  object["cause"] = cause_or_null(outcome.cause);
  object["seconds"] = std::round(static_cast<double>(outcome.elapsed.count()) / 100.0) / 10.0;
  return object;
}

}  // namespace

std::string_view result_id(ResetResult result) noexcept {
  switch (result) {
    case ResetResult::Done:
      return "done";
    case ResetResult::Failed:
      return "failed";
    case ResetResult::Interrupted:
      return "interrupted";
    case ResetResult::NoController:
      return "no-controller";
  }
  // Reached only by a value outside the enumerators, as every case above returns.
  return "?";
}

std::string json_controllers(const std::vector<ConnectedController>& controllers) {
  // An explicit array makes an empty listing come out as [] instead of null.
  ordered_json list = ordered_json::array();
  for (const auto& controller : controllers) list.push_back(controller_json(controller));
  ordered_json object;
  object["controllers"] = list;
  return object.dump();
}

std::string json_step(const LineOwner& owner, ResetStep step, std::string_view status) {
  auto object = led_by(owner);
  object["step"] = step_id(step);
  object["status"] = status;
  return object.dump();
}

std::string json_progress(const LineOwner& owner, ResetStep step, double fraction) {
  auto object = led_by(owner);
  object["step"] = step_id(step);
  object["status"] = "running";
  object["progress"] = std::round(std::clamp(fraction, 0.0, 1.0) * 100.0) / 100.0;
  return object.dump();
}

std::string json_status_report(const LineOwner& owner, device::InstallStatus status) {
  auto object = led_by(owner);
  object["step"] = step_id(ResetStep::StatusReports);
  object["status"] = "report";
  object["report"] = device::to_string(status);
  return object.dump();
}

std::string json_user_action(const LineOwner& owner, std::string_view request) {
  auto object = led_by(owner);
  object["status"] = "waiting-for-user";
  object["request"] = request;
  return object.dump();
}

std::string json_note(const LineOwner& owner, std::string_view text) {
  auto object = led_by(owner);
  object["note"] = text;
  return object.dump();
}

// A line break in the text, as in the Linux driver hint, is escaped by dump(), so the warning
// still fills a single line.
std::string json_warning(std::string_view text) {
  ordered_json object;
  object["warning"] = text;
  return object.dump();
}

std::string json_result(const LineOwner& owner, const ResetOutcome& outcome) {
  auto object = led_by(owner);
  object.update(result_json(outcome));
  return object.dump();
}

std::string json_summary(const std::vector<ResetSummary>& resets) {
  ordered_json list = ordered_json::array();
  for (const auto& reset : resets) {
    ordered_json row;
    row["port"] = reset.controller.port;
    row["usbPath"] = text_or_null(reset.controller.usb_path);
    row["serial"] = reset.controller.serial;
    row.update(result_json(reset.outcome));
    list.push_back(row);
  }
  ordered_json totals = ordered_json::object();
  for (const auto result :
       {ResetResult::Done, ResetResult::Failed, ResetResult::Interrupted, ResetResult::NoController}) {
    totals[std::string(result_id(result))] = std::ranges::count_if(
        resets, [&](const ResetSummary& reset) { return reset.outcome.result == result; });
  }
  ordered_json object;
  object["summary"] = list;
  object["totals"] = totals;
  return object.dump();
}

}  // namespace kelo::cli
