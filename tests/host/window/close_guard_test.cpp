// Whether the window may close: at once while nothing is written, the
// user's answer while an image is.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/window/close_guard.h"
#include "host/window/close_question.h"

namespace kelo::host {
namespace {

// Stands for the platform's dialog: records what it was asked and answers
// as told.
struct FakeDialog {
  // Defaults to the answer that keeps the window open, so a test that expects a close has to set
  // CloseAnyway itself.
  CloseAnswer answer = CloseAnswer::KeepGoing;
  std::vector<std::string> asked;  // the headings shown

  // The returned function holds a pointer to this object, so the fake must outlive the dialog it
  // hands out. Dialogs made from one fake add to the same list, which lets a test count questions
  // over several closes.
  CloseDialog dialog() {
    return [this](const CloseQuestion& question) {
      asked.emplace_back(question.heading);
      return answer;
    };
  }
};

// Each row crosses the writing state with an answer. With nothing written the answer must make no
// difference: even KeepGoing closes, without a question or a note. While an image is written the
// answer decides, and exactly one note records which way it went.
TEST(CloseGuard, AsksOnlyWhileAnImageIsWrittenAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    bool writing;
    CloseAnswer answer;
    bool closes;
    bool asks;
    std::vector<std::string> notes;
  };
  const std::string asked_closed = "closing the window while an image was written: the user closed it anyway";
  const std::string asked_kept = "closing the window while an image was written: the user kept it open";
  const Case cases[] = {
      {"nothing written, would keep", false, CloseAnswer::KeepGoing, true, false, {}},
      {"nothing written, would close", false, CloseAnswer::CloseAnyway, true, false, {}},
      {"written, keep going", true, CloseAnswer::KeepGoing, false, true, {asked_kept}},
      {"written, close anyway", true, CloseAnswer::CloseAnyway, true, true, {asked_closed}},
  };
  const CloseQuestion& question = close_question_for("en-GB");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> notes;
    // The guard keeps functions that refer to the row and to the notes, so both are declared
    // before it and outlive it.
    CloseGuard guard([&c] { return c.writing; }, question,
                     [&notes](std::string_view text) { notes.emplace_back(text); });
    FakeDialog fake{.answer = c.answer};
    EXPECT_EQ(guard.may_close(fake.dialog()), c.closes);
    // Comparing the whole list checks the heading and the number of questions at once: one entry
    // when asked, none otherwise.
    EXPECT_EQ(fake.asked,
              c.asks ? std::vector<std::string>{std::string(question.heading)} : std::vector<std::string>{});
    EXPECT_EQ(notes, c.notes);
  }
}

TEST(CloseGuard, AsksAgainAtTheNextCloseAfterTheUserKeptGoing) {
  bool writing = true;
  // The guard gets a function rather than a value, so the change to the variable further down
  // reaches it at the next close. The note receiver is left out here, as these tests look only at
  // answers.
  CloseGuard guard([&writing] { return writing; }, close_question_for(std::nullopt));
  FakeDialog fake;
  EXPECT_FALSE(guard.may_close(fake.dialog()));
  EXPECT_FALSE(guard.may_close(fake.dialog()));
  EXPECT_EQ(fake.asked.size(), 2u);
  writing = false;  // the write has ended
  EXPECT_TRUE(guard.may_close(fake.dialog()));
  // Still two: the third close went through without a question because the write was over.
  EXPECT_EQ(fake.asked.size(), 2u);
}

TEST(CloseGuard, RefusesACloseAskedForWhileItsDialogIsOpen) {
  CloseGuard guard([] { return true; }, close_question_for(std::nullopt));
  // Starts empty so that the check at the end also fails if the nested close was never tried,
  // which a plain bool set to false would hide.
  std::optional<bool> inner;
  const bool outer = guard.may_close([&](const CloseQuestion&) {
    // The system delivers another close while the dialog waits.
    inner = guard.may_close([](const CloseQuestion&) -> CloseAnswer {
      ADD_FAILURE() << "a second dialog was opened";
      return CloseAnswer::CloseAnyway;
    });
    // The outer dialog's answer still counts after the nested close was refused, so the outer
    // close goes through.
    return CloseAnswer::CloseAnyway;
  });
  EXPECT_EQ(inner, false);
  EXPECT_TRUE(outer);
}

// The guard has to drop its "dialog is open" state when the exception leaves may_close. If that
// state stayed set, the later close would be refused as a nested one and the fake would never be
// asked.
TEST(CloseGuard, ADialogThatThrowsLeavesTheGuardReadyToAskAgain) {
  CloseGuard guard([] { return true; }, close_question_for(std::nullopt));
  EXPECT_THROW(
      guard.may_close([](const CloseQuestion&) -> CloseAnswer { throw std::runtime_error("no display"); }),
      std::runtime_error);
  FakeDialog fake{.answer = CloseAnswer::CloseAnyway};
  EXPECT_TRUE(guard.may_close(fake.dialog()));
  EXPECT_EQ(fake.asked.size(), 1u);
}

// The language part decides, not the region: it-CH is Italian while fr-IT is English. An empty or
// missing locale falls back to English.
TEST(CloseQuestion, IsItalianForItalianLocalesAsThePagesLanguageIs) {
  struct Case {
    std::optional<std::string> locale;
    bool italian;
  };
  const Case cases[] = {
      {"it-IT", true},  {"it-CH", true},  {"it", true}, {"en-US", false},
      {"de-DE", false}, {"fr-IT", false}, {"", false},  {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.value_or("(none)"));
    const CloseQuestion& question = close_question_for(c.locale);
    EXPECT_EQ(question.close_anyway, c.italian ? "Chiudi comunque" : "Close anyway");
    EXPECT_EQ(question.keep_going, c.italian ? "Continua" : "Keep going");
  }
}

TEST(CloseQuestion, SaysTheControllerWouldBeLeftWithoutFirmware) {
  const CloseQuestion& english = close_question_for("en-US");
  const CloseQuestion& italian = close_question_for("it-IT");
  // The title is the same in both languages, and "firmware" is a word both texts share, so one
  // loop can check the two.
  for (const CloseQuestion* question : {&english, &italian}) {
    EXPECT_EQ(question->title, "KELO Vostrel Factory Reset");
    EXPECT_NE(question->detail.find("firmware"), std::string_view::npos) << question->detail;
  }
  EXPECT_EQ(english.heading, "The controller is being written.");
  EXPECT_EQ(english.detail, "If you close now, it is left without firmware until you reset it again.");
  EXPECT_EQ(italian.heading, "Il controller è in fase di scrittura.");
  EXPECT_EQ(italian.detail, "Se chiudi ora, resterà senza firmware finché non lo ripristini di nuovo.");
}

}  // namespace
}  // namespace kelo::host
