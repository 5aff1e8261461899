/*
 * Turns raw DFU status and state numbers into log text by using the number as an index into a name
 * table, with a numeric fallback past the table's end.
 */
#include "device/dfu/dfu_names.h"

#include "device/diagnostic_text.h"

#include <array>
#include <string_view>

namespace kelo::device {

namespace {

// Position is the lookup key and must equal the bStatus value: status 3 picks the fourth entry,
// errWRITE. Inserting or swapping an entry would mislabel others.
constexpr std::array<std::string_view, 16> kStatusNames = {
    "OK",      "errTARGET", "errFILE",    "errWRITE",      "errERASE",    "errCHECK_ERASED",
    "errPROG", "errVERIFY", "errADDRESS", "errNOTDONE",    "errFIRMWARE", "errVENDOR",
    "errUSBR", "errPOR",    "errUNKNOWN", "errSTALLEDPKT",
};

constexpr std::array<std::string_view, 11> kStateNames = {
    "appIDLE",        "appDETACH",        "dfuIDLE",     "dfuDNLOAD-SYNC",         "dfuDNBUSY",
    "dfuDNLOAD-IDLE", "dfuMANIFEST-SYNC", "dfuMANIFEST", "dfuMANIFEST-WAIT-RESET", "dfuUPLOAD-IDLE",
    "dfuERROR",
};

}  // namespace

std::string dfu_status_name(std::uint8_t status) {
  if (status < kStatusNames.size()) return std::string(kStatusNames[status]);
  return "status " + hex_byte(status);
}

std::string dfu_state_name(DfuState state) {
  const auto value = static_cast<std::uint8_t>(state);
  if (value < kStateNames.size()) return std::string(kStateNames[value]);
  return "state " + std::to_string(value);
}

}  // namespace kelo::device
