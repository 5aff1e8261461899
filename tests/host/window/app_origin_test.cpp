/*
 * Checks the rules that tell the application's own page from everything else. A URI is split into
 * origin and path, and only an exact match of scheme and host yields a path. The test for bridge
 * messages builds on the same origin rule and adds the frame and the view's own URI. The last test
 * ties the start address to these rules, so that the first page loaded is one they accept.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/window/app_origin.h"

namespace kelo::host {
namespace {

TEST(AppOrigin, GivesThePathOfTheApplicationsOwnUris) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"app://localhost/index.html", "/index.html"},
      {"app://localhost/", "/"},
      {"app://localhost", "/"},
      {"app://localhost/assets/kelo-device.webp?v=2#top", "/assets/kelo-device.webp"},
      {"app://localhost?x", "/"},
      {"APP://LocalHost/index.html", "/index.html"},  // scheme and host ignore case
      {"app://localhost.example/index.html", std::nullopt},
      {"app://localhost:8080/index.html", std::nullopt},
      {"app://localhost@example.com/", std::nullopt},
      {"app://other/index.html", std::nullopt},
      {"app:/localhost/index.html", std::nullopt},
      {"https://localhost/index.html", std::nullopt},
      {"http://app://localhost/", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/html,<p>x</p>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [uri, path] : cases) {
    EXPECT_EQ(app_request_path(kApp, uri), path) << uri;
    // The yes-or-no check must agree with the path lookup on every row, or a page could be
    // accepted as the application's and then have no path to serve.
    EXPECT_EQ(is_app_uri(kApp, uri), path.has_value()) << uri;
  }
}

TEST(AppOrigin, AcceptsCommandCallsOnlyFromTheMainFrameOfTheApplicationsPage) {
  // Rows without a third value leave the view's URI unknown, and the other two decide. An empty
  // string is not the same as unknown: it is a known URI that is not the page, so the message is
  // refused.
  const std::pair<MessageSource, bool> cases[] = {
      {{true, "app://localhost/index.html"}, true},
      {{true, "app://localhost/"}, true},
      {{false, "app://localhost/index.html"}, false},  // a frame inside the page
      {{true, "https://example.com/"}, false},
      {{true, "about:blank"}, false},
      {{false, "about:blank"}, false},
      {{true, "app://localhost.example/"}, false},
      {{true, ""}, false},
      // The view's own URI, where the host knows it, must be the page too,
      // whatever the web process says.
      {{true, "app://localhost/index.html", "app://localhost/index.html"}, true},
      {{true, "app://localhost/index.html", "https://example.com/"}, false},
      {{true, "app://localhost/index.html", "about:blank"}, false},
      {{true, "app://localhost/index.html", ""}, false},
      {{false, "app://localhost/index.html", "app://localhost/index.html"}, false},
      {{true, "https://example.com/", "app://localhost/index.html"}, false},
  };
  for (const auto& [source, accepted] : cases) {
    EXPECT_EQ(accepts_bridge_message(kApp, source), accepted)
        << source.main_frame << " " << source.uri << " " << source.view_uri.value_or("(none)");
  }
}

TEST(AppOrigin, StartsOnThePageOfTheEmbeddedAssets) {
  EXPECT_EQ(kApp.start_uri(), "app://localhost/index.html");
  EXPECT_TRUE(is_app_uri(kApp, kApp.start_uri()));
}

}  // namespace
}  // namespace kelo::host
