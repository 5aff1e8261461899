/*
 * Holds the fixed wordings of the close question and picks one by the start of the locale name.
 */
#include "host/window/close_question.h"

#include "host/window/app_description.h"

namespace kelo::host {

namespace {

constexpr CloseQuestion kEnglish{
    .title = kApp.main_window.title,
    .heading = "The controller is being written.",
    .detail = "If you close now, it is left without firmware until you reset it again.",
    .close_anyway = "Close anyway",
    .keep_going = "Keep going",
};

constexpr CloseQuestion kItalian{
    .title = kApp.main_window.title,
    .heading = "Il controller è in fase di scrittura.",
    .detail = "Se chiudi ora, resterà senza firmware finché non lo ripristini di nuovo.",
    .close_anyway = "Chiudi comunque",
    .keep_going = "Continua",
};

}  // namespace

// The result refers to a constant that lives as long as the program, so CloseGuard can keep the
// reference without copying it.
const CloseQuestion& close_question_for(const std::optional<std::string>& locale) {
  return locale && locale->starts_with("it") ? kItalian : kEnglish;
}

}  // namespace kelo::host
