#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::host {

// The user's locale name in the system's form ("it-IT", "en-US"), or
// nothing when the system gives none.
std::optional<std::string> user_locale_name();

// POSIX counterpart: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty, written like a Windows locale name: "it_IT.UTF-8" gives
// "it-IT", "de_CH" gives "de-CH". "C", "POSIX", nothing, or a name with
// other characters than ASCII letters, digits, '_' and '-' gives nothing.
std::optional<std::string> locale_name_from_posix(const char* lc_all, const char* lc_messages,
                                                  const char* lang);

}  // namespace kelo::host
