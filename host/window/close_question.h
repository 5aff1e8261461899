#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::host {

// What the window asks when the user closes it while an image is erased or
// written into the controller: its title, a short heading, the detail, and
// the two answers.
struct CloseQuestion {
  std::string_view title;
  std::string_view heading;
  std::string_view detail;
  std::string_view close_anyway;
  std::string_view keep_going;
};

// The question in the user's language, chosen as the page chooses its own:
// Italian for a locale name that begins with "it" ("it-IT", "it-CH"),
// English for any other and for none.
const CloseQuestion& close_question_for(const std::optional<std::string>& locale);

}  // namespace kelo::host
