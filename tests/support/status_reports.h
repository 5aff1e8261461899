#pragma once

// The setup image's status reports in the order a test expects them.

#include <string>
#include <vector>

namespace kelo::test {

using Statuses = std::vector<std::string>;

// What a standard setup image reports before it asks for the program image.
inline const Statuses kStandardReports{"CryptochipInitStart", "CryptochipInitSuccess", "MemoryInitStart",
                                       "MemoryInitSuccess"};
// What follows once the program image is written and has started.
inline const Statuses kProgramWritten{"FirmwareInstallStart", "FirmwareInstallSuccess", "InitComplete"};

inline Statuses operator+(Statuses left, const Statuses& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

}  // namespace kelo::test
