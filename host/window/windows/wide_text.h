#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>
#include <string_view>

#include "host/drivers/windows/windows_text.h"

namespace kelo::host::windows {

// UTF-8 to the UTF-16 that Windows takes, and back (shared with the driver
// operations). Ill-formed input becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view text);
using host::utf8_from_wide;  // host/drivers/windows/windows_text.h

// Takes over a string the callee allocated with CoTaskMemAlloc (an out
// parameter of the SDK) and frees it on every path.
class CoTaskText {
 public:
  CoTaskText() = default;
  CoTaskText(const CoTaskText&) = delete;
  CoTaskText& operator=(const CoTaskText&) = delete;
  ~CoTaskText() { CoTaskMemFree(text_); }

  LPWSTR* put() {
    CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  bool empty() const { return text_ == nullptr || *text_ == L'\0'; }
  std::string utf8() const { return text_ == nullptr ? std::string() : utf8_from_wide(text_); }

 private:
  LPWSTR text_ = nullptr;
};

// The system's text for an HRESULT, followed by its code:
// "The system cannot find the file specified. (0x80070002)".
std::string hresult_text(HRESULT result);

}  // namespace kelo::host::windows
