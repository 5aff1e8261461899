/*
 * Checks how text from the page is sorted into three outcomes. A well-formed message becomes a
 * call; one with a usable id but bad fields becomes a rejection, which can be sent back under that
 * id; the rest is dropped with a diagnostic. Size and nesting depth are limited as well, and the
 * limit tests probe both sides of the depth limit. Arguments are compared as compact JSON text, so
 * a difference in any member shows.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/window/bridge_envelope.h"

namespace kelo::host {
namespace {

// Mirrors the alternatives of the message variant, so that a table row can name the outcome it
// expects.
enum class Kind { Call, Rejection, Drop };

struct EnvelopeCase {
  std::string_view text;
  Kind kind;
  // The id to expect for calls and rejections; a drop has none, and its 0 is not compared.
  std::int64_t id = 0;
  std::string_view command = "";
  std::string_view args = "";    // Call: the arguments as compact JSON
  std::string_view detail = "";  // Rejection: part of the error; Drop: part of the diagnostic
};

Kind kind_of(const BridgeMessage& message) {
  if (std::holds_alternative<BridgeCall>(message)) return Kind::Call;
  if (std::holds_alternative<BridgeRejection>(message)) return Kind::Rejection;
  return Kind::Drop;
}

TEST(BridgeEnvelope, ReadsCallsAndTellsRejectionsFromDrops) {
  // The id 9007199254740993 is 2^53 + 1, which a double cannot hold, so it proves that ids are not
  // read as floating point. 18446744073709551615 is a valid JSON integer but does not fit a signed
  // 64-bit id. Leaving args out means no arguments, while null is a wrong type and is rejected.
  const EnvelopeCase cases[] = {
      {R"({"id":1,"cmd":"get_language","args":{}})", Kind::Call, 1, "get_language", "{}"},
      {R"({"id":2,"cmd":"enter_boot_mode","args":{"port":{"portName":"/dev/ttyACM0","isDfu":false}}})",
       Kind::Call, 2, "enter_boot_mode", R"({"port":{"isDfu":false,"portName":"/dev/ttyACM0"}})"},
      {R"({"id":3,"cmd":"find_device"})", Kind::Call, 3, "find_device", "{}"},  // no args: none needed
      {R"({"cmd":"x","args":{},"id":-4,"extra":true})", Kind::Call, -4, "x", "{}"},
      {R"({"id":9007199254740993,"cmd":"get_language","args":{}})", Kind::Call, 9007199254740993,
       "get_language", "{}"},
      // An id, but fields that cannot make a call: answered with an error.
      {R"({"id":5})", Kind::Rejection, 5, "", "", "`cmd`"},
      {R"({"id":6,"cmd":7,"args":{}})", Kind::Rejection, 6, "", "", "`cmd`"},
      {R"({"id":7,"cmd":"get_language","args":[]})", Kind::Rejection, 7, "", "", "`args`"},
      {R"({"id":8,"cmd":"get_language","args":null})", Kind::Rejection, 8, "", "", "`args`"},
      {R"({"id":9,"cmd":"get_language","cmd":"find_device","args":{}})", Kind::Rejection, 9, "", "", "`cmd`"},
      {R"({"id":10,"cmd":"x","args":{},"args":{}})", Kind::Rejection, 10, "", "", "`args`"},
      // No usable id: nobody to answer.
      {R"({"cmd":"get_language","args":{}})", Kind::Drop, 0, "", "", "without an id"},
      {R"({"id":"1","cmd":"get_language"})", Kind::Drop, 0, "", "", "not an integer"},
      {R"({"id":1.5,"cmd":"get_language"})", Kind::Drop, 0, "", "", "not an integer"},
      {R"({"id":null,"cmd":"get_language"})", Kind::Drop, 0, "", "", "not an integer"},
      {R"({"id":18446744073709551615,"cmd":"x"})", Kind::Drop, 0, "", "", "out of range"},
      {R"({"id":1,"id":2,"cmd":"x"})", Kind::Drop, 0, "", "", "more than one id"},
      {R"([1,"get_language",{}])", Kind::Drop, 0, "", "", "not a JSON object"},
      {R"("get_language")", Kind::Drop, 0, "", "", "not a JSON object"},
      {R"({"id":1,"cmd":"get_language")", Kind::Drop, 0, "", "", "not JSON"},
      {"", Kind::Drop, 0, "", "", "not JSON"},
      {"\xff\xfe{}", Kind::Drop, 0, "", "", "not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const BridgeMessage message = parse_bridge_message(c.text);
    // Stops at the first row of the wrong kind, as the branches below choose by the actual kind
    // and would compare fields the row does not fill.
    ASSERT_EQ(kind_of(message), c.kind);
    if (const auto* call = std::get_if<BridgeCall>(&message)) {
      EXPECT_EQ(call->id, c.id);
      EXPECT_EQ(call->command, c.command);
      // The dump lists members in sorted order, so isDfu comes before portName here although the
      // message has them the other way round.
      EXPECT_EQ(call->args.value.dump(), c.args);
    } else if (const auto* rejection = std::get_if<BridgeRejection>(&message)) {
      EXPECT_EQ(rejection->id, c.id);
      // The error is ready-made JSON, quotes included, so it can go into an answer without more
      // encoding.
      EXPECT_EQ(rejection->error_json.front(), '"');  // a JSON string
      EXPECT_NE(rejection->error_json.find(c.detail), std::string::npos) << rejection->error_json;
    } else {
      const auto& drop = std::get<BridgeDrop>(message);
      EXPECT_NE(drop.diagnostic.find(c.detail), std::string::npos) << drop.diagnostic;
    }
  }
}

TEST(BridgeEnvelope, KeepsTrackOfRepeatedArgumentMembers) {
  const BridgeMessage message = parse_bridge_message(
      R"({"id":1,"cmd":"enter_boot_mode","args":{"port":{"isDfu":true,"isDfu":false}}})");
  // The message is still a call. A parsed object keeps one value per name, so the repetition has
  // to be recorded during parsing, and whoever reads the member can then ask for it by its JSON
  // Pointer path.
  const auto* call = std::get_if<BridgeCall>(&message);
  ASSERT_NE(call, nullptr);
  EXPECT_TRUE(call->args.is_repeated("/port/isDfu"));
}

// Puts the inner text into that many arrays: two levels around 1 give [[1]].
std::string nested(std::size_t levels, std::string_view inner = "1") {
  return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

// Adds the envelope's own object around the arguments, which counts as one level of depth.
std::string call_with_args(std::string_view args) {
  return R"({"id":1,"cmd":"get_language","args":)" + std::string(args) + "}";
}

// Limits checked before the text is parsed: a message of any depth or size
// costs one scan, and each limit has its own diagnostic.
TEST(BridgeEnvelope, RefusesDeepAndLargeMessagesBeforeParsing) {
  std::string repeated_keys = "{";
  // Each round adds six bytes, about 120000 in all. The text is flat, so only the size limit can
  // stop it.
  for (int i = 0; i < 20000; ++i) repeated_keys += R"("k":1,)";
  repeated_keys += R"("k":1})";
  struct LimitCase {
    const char* what;
    std::string text;
    Kind kind;
    std::string_view detail;
  };
  // The envelope and the args object take two levels, so 30 arrays reach 32 and pass, and 31 reach
  // 33 and are dropped. 30000 arrays need about 60000 bytes, which is under the size limit, so the
  // depth check must catch them. Brackets inside a string do not count, and the escaped quote in
  // that row must not be taken for the string's end.
  const LimitCase cases[] = {
      // 100000 levels are over the size limit already; under it, the depth limit holds.
      {"100000 levels", call_with_args("{\"a\":" + nested(100000) + "}"), Kind::Drop,
       "bytes, more than 65536"},
      {"30000 levels", call_with_args("{\"a\":" + nested(30000) + "}"), Kind::Drop,
       "nested deeper than 32 levels"},
      {"60000 open brackets only", std::string(60000, '['), Kind::Drop, "nested deeper than 32 levels"},
      {"33 levels", call_with_args("{\"a\":" + nested(31) + "}"), Kind::Drop, "nested deeper than 32 levels"},
      {"32 levels", call_with_args("{\"a\":" + nested(30) + "}"), Kind::Call, ""},
      {"brackets inside a string", call_with_args(R"({"a":")" + std::string(1000, '[') + R"(\"["})"),
       Kind::Call, ""},
      {"repeated keys over the size limit", call_with_args(repeated_keys), Kind::Drop,
       "bytes, more than 65536"},
      {"one byte over the size limit", call_with_args(R"({"a":")" + std::string(65536, 'x') + R"("})"),
       Kind::Drop, "bytes, more than 65536"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BridgeMessage message = parse_bridge_message(c.text);
    ASSERT_EQ(kind_of(message), c.kind);
    if (const auto* drop = std::get_if<BridgeDrop>(&message)) {
      EXPECT_NE(drop->diagnostic.find(c.detail), std::string::npos) << drop->diagnostic;
    }
  }
  // Right at the size limit a message is still read.
  const std::string padding_call = call_with_args(R"({"a":""})");
  const std::string at_limit =
      call_with_args(R"({"a":")" + std::string(kMaxBridgeMessageBytes - padding_call.size(), 'x') + R"("})");
  ASSERT_EQ(at_limit.size(), kMaxBridgeMessageBytes);
  // The limit itself is allowed. This fails if the comparison is changed to refuse messages of
  // equal size.
  EXPECT_EQ(kind_of(parse_bridge_message(at_limit)), Kind::Call);
}

}  // namespace
}  // namespace kelo::host
