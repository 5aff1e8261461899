/*
 * Checks the text builders for what the host sends to its page: reply and event scripts, and the
 * content security policy. Values arrive as JSON text and are placed in the script as literals, so
 * the tests cover both what must pass through and what must be turned away. The functions are
 * compared on plain strings, without a page.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/window/content_security_policy.h"
#include "host/window/page_script.h"

namespace kelo::host {
namespace {

TEST(PageScript, WritesRepliesAsSafeJavaScript) {
  struct Case {
    std::int64_t id;
    bool ok;
    std::string_view value;
    std::string_view script;
  };
  const Case cases[] = {
      {1, true, R"("it-IT")", R"(window.__kelo.reply(1,true,"it-IT");)"},
      {2, true, "null", "window.__kelo.reply(2,true,null);"},
      {3, false, R"("NotFound")", R"(window.__kelo.reply(3,false,"NotFound");)"},
      {4, true, R"([{"deviceModel":"KELO"},{"portName":"/dev/ttyACM0","isDfu":false}])",
       R"(window.__kelo.reply(4,true,[{"deviceModel":"KELO"},{"portName":"/dev/ttyACM0","isDfu":false}]);)"},
      {-5, true, "true", "window.__kelo.reply(-5,true,true);"},
      // Raw line separators and other non-ASCII text leave as escapes.
      {6, true, "\"a\xe2\x80\xa8z\xe2\x80\xa9\"", R"(window.__kelo.reply(6,true,"a\u2028z\u2029");)"},
      {7, true, "\"caf\xc3\xa9 \xf0\x9f\x94\x8c\"",
       R"(window.__kelo.reply(7,true,"caf\u00e9 \ud83d\udd0c");)"},
      {8, false, R"("</script><script>alert(1)</script>")",
       R"(window.__kelo.reply(8,false,"</script><script>alert(1)</script>");)"},
      // Not JSON: the call still ends, as a failure.
      {9, true, "alert(1)", R"(window.__kelo.reply(9,false,"internal error: the answer is not JSON");)"},
      {10, true, R"("x"); alert(1); ("y")",
       R"(window.__kelo.reply(10,false,"internal error: the answer is not JSON");)"},
      {11, true, "", R"(window.__kelo.reply(11,false,"internal error: the answer is not JSON");)"},
  };
  for (const auto& c : cases) EXPECT_EQ(reply_script(c.id, c.ok, c.value), c.script) << c.value;
}

TEST(PageScript, WritesEventsAndDropsThoseWithoutJson) {
  EXPECT_EQ(event_script("install-status", R"("MemoryInitSuccess")"),
            R"(window.__kelo.event("install-status","MemoryInitSuccess");)");
  // The event name is escaped like any string, so a quote inside it cannot end the literal.
  EXPECT_EQ(event_script("a\"b", "null"), R"(window.__kelo.event("a\"b",null);)");
  // A bare word is not JSON. No call waits for an event, so it is dropped instead of being turned
  // into a failure.
  EXPECT_EQ(event_script("install-status", "MemoryInitSuccess"), std::nullopt);
}

TEST(ContentSecurityPolicy, KeepsThePageOnItsOwnOriginAndNamesTheScriptHashes) {
  const std::string_view hashes[] = {"'sha256-AAAA'"};
  const std::string policy = content_security_policy(hashes);
  // The semicolon in the script-src entry pins the end of that list: nothing may follow the hash.
  for (std::string_view directive :
       {"default-src 'self'", "script-src 'self' 'sha256-AAAA';", "connect-src 'self'",
        "img-src 'self' data:", "font-src 'self'", "frame-src 'none'", "object-src 'none'"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  EXPECT_NE(content_security_policy({}).find("script-src 'self';"), std::string::npos);
}

}  // namespace
}  // namespace kelo::host
