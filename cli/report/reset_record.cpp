/*
 * Builds the JSON line that records one reset. The helpers settle the two fields that need a
 * decision, how far the images were verified and what cause to give; record_line() fills in the
 * rest. ordered_json keeps the order of insertion, so the assignments set the order of the fields.
 */
#include "cli/report/reset_record.h"

#include <nlohmann/json.hpp>

#include "cli/output/json_values.h"

#include "cli/output/json_lines.h"
#include "host/log/run_log.h"

namespace kelo::cli {

namespace {

using nlohmann::ordered_json;

ordered_json verified_of(const ResetOutcome& outcome) {
  const auto& read_backs = outcome.read_backs;
  if (outcome.result != ResetResult::Done || !read_backs.setup || !read_backs.program) return false;
  // Both read-backs are known to be present here. Setup is looked at first, so its reason is given
  // when neither image was verified.
  for (const auto& read_back : {*read_backs.setup, *read_backs.program}) {
    if (read_back != device::ReadBack::Verified) return device::to_string(read_back);
  }
  return true;
}

// The record's result is only "done" or "failed", so an interruption has to be told in the cause,
// with the step it hit.
std::string cause_of(const ResetOutcome& outcome) {
  if (outcome.result == ResetResult::Interrupted) {
    return "interrupted in " + std::string(step_title(outcome.step)) +
           (outcome.cause.empty() ? std::string() : ": " + outcome.cause);
  }
  return outcome.cause;
}

}  // namespace

// The text is JSON: a reason comes with its quotes, true and false without.
std::string verified_json(const ResetOutcome& outcome) { return verified_of(outcome).dump(); }

std::string record_line(const ResetRecord& record) {
  const auto& controller = record.controller;
  const auto& outcome = record.outcome;
  ordered_json object;
  object["serial"] = controller.serial;
  object["model"] = "Kelo " + std::string(device::to_string(controller.type));
  object["usbPath"] = text_or_null(controller.usb_path);
  object["port"] = controller.port;
  object["started"] = host::utc_timestamp(record.started);
  object["finished"] = host::utc_timestamp(record.finished);
  // Interrupted and NoController are recorded as "failed" too.
  object["result"] = outcome.result == ResetResult::Done ? "done" : "failed";
  object["error"] = error_or_null(outcome.error);
  object["step"] = step_id(outcome.step);
  object["cause"] = cause_or_null(cause_of(outcome));
  object["verified"] = verified_of(outcome);
  object["setupSha256"] = text_or_null(record.images.setup);
  object["programSha256"] = text_or_null(record.images.program);
  // 14237 ms is written as 14.237.
  object["seconds"] = static_cast<double>(outcome.elapsed.count()) / 1000.0;
  return object.dump();
}

}  // namespace kelo::cli
