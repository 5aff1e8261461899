// The WebView2 window host on a double of the runtime (webview2_double/),
// with real Win32 windows (Wine's null display driver), the real bridge,
// dispatcher and runtime threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "device/clock.h"
#include "host/commands/dispatcher.h"
#include "host/runtime.h"
#include "host/window/close_guard.h"
#include "host/window/close_question.h"
#include "host/window/content_security_policy.h"
#include "host/window/page_bridge.h"
#include "host/window/windows/wide_text.h"
#include "tests/support/fixed_drivers.h"
#include "tests/support/listing_serial_backend.h"
#include "tests/support/no_usb_backend.h"
#include "tests/windows/webview2_double/webview2_double.h"
#include "tests/support/build_paths.h"

namespace kelo::assets {
const AssetTable& test_asset_table();  // generated from tests/host/asset_fixture
}

namespace kelo::host::windows {
namespace {

using test::WebView2Double;

// Read as bytes, to be compared with a response's body. A missing fixture fails the test by name
// instead of passing as an empty file.
std::vector<std::uint8_t> fixture_file(const std::string& relative) {
  std::ifstream file(kelo::test::asset_fixture_dir() + "/" + relative, std::ios::binary);
  EXPECT_TRUE(file) << relative;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Dispatches the thread's messages until `done` holds. The limit only
// keeps a broken host from hanging the run; nothing here waits on time.
template <class Predicate>
bool pump_until(Predicate done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The condition is looked at before any waiting, so one that already holds returns without
  // touching the queue.
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    // Wakes for a message, or after 10 ms without one, so that a condition changed by another
    // thread is noticed even when no message comes with it.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    // Empties the queue without blocking. It would take a WM_QUIT out as well, so a test that
    // closes the window runs the host's own event loop instead.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// A client rectangle starts at 0,0, so right and bottom are its width and height.
RECT client_of(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return client;
}

// The primary monitor without the space that taskbars take, in screen coordinates. The system
// refuses the call unless cbSize is set.
RECT work_area() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

// RECT has no comparison of its own.
bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Holds a whole application around the double: backends, worker threads, host, dispatcher and
// bridge. Nothing is opened by the fixture itself; a test calls open() or open_or_fail(), and may
// make further hosts of its own on other doubles.
class WebView2HostTest : public testing::Test {
 protected:
  // The window and the webview's COM objects live on this thread, which therefore has to be a
  // single-threaded apartment that pumps messages.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override {
    // The bridge was built on the host and goes before it; the host lets go of its COM objects
    // before the apartment ends. A test may have reset both already, which does no harm.
    bridge.reset();
    host.reset();
    CoUninitialize();
  }

  // The host, its bridge to a real dispatcher, and the window on the page.
  std::expected<void, std::string> open(BuildKind build = BuildKind::Release) {
    // Only makes the host. The window and the webview come with create_main_window at the end, so
    // either call can be the one that fails.
    auto made = WebView2WindowHost::create(kApp, assets::test_asset_table(), runtime.factory(), build);
    if (!made) return std::unexpected(made.error());
    host = std::move(*made);
    // The order matters from here: the sink needs the host, the environment the sink, the
    // dispatcher the environment, and the bridge both dispatcher and host. The window comes last,
    // because it needs the bridge as its listener.
    events = std::make_unique<PageEventSink>(*host);
    environment = std::make_unique<CommandEnvironment>(CommandEnvironment{
        .devices = {serial, usb, clock, {}},
        .events = *events,
        .drivers = drivers,
        .user_locale =
            [this] {
              // Counted so that a test can tell whether a get_language call got as far as the
              // dispatcher.
              ++locale_asked;
              return std::optional<std::string>("it-IT");
            },
        .diagnostics = driver_output,
        .executor = workers.executor(),
    });
    dispatcher = std::make_unique<Dispatcher>(*environment);
    bridge = std::make_unique<PageBridge>(kApp, *dispatcher, *host, console, diagnostics);
    return host->create_main_window(*bridge);
  }

  // Puts the host's own error text into the failure.
  void open_or_fail(BuildKind build = BuildKind::Release) {
    auto opened = open(build);
    ASSERT_TRUE(opened) << opened.error();
  }

  // Waits until what the main thread was handed before now has run.
  void settle() {
    // Meant for checks that something did not happen, where there is no result to wait for. It
    // relies on the host running tasks in the order they were posted: once this one has run, the
    // earlier ones have too.
    bool ran = false;
    host->post_to_main_thread([&ran] { ran = true; });
    ASSERT_TRUE(pump_until([&] { return ran; }));
  }

  test::FakeWebView& webview() { return runtime.webview(); }

  // Declared before the host and so destroyed after it; what it recorded can still be read once
  // the host is gone.
  WebView2Double runtime;
  test::ListingSerialBackend serial;
  test::NoUsbBackend usb;
  device::SystemClock clock;
  test::FixedDrivers drivers{false};
  Runtime workers;
  // The page's own console lines go to console; ignored calls and page errors go to diagnostics.
  std::ostringstream driver_output, console, diagnostics;
  int locale_asked = 0;
  std::unique_ptr<WebView2WindowHost> host;
  std::unique_ptr<PageEventSink> events;
  std::unique_ptr<CommandEnvironment> environment;
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<PageBridge> bridge;
};

TEST_F(WebView2HostTest, OpensTheWindowOnTheApplicationsPage) {
  open_or_fail();
  HWND window = host->window();
  ASSERT_TRUE(IsWindow(window));
  wchar_t title[128] = {};
  GetWindowTextW(window, title, 128);
  EXPECT_STREQ(title, L"KELO Vostrel Factory Reset");
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  // The style is a combination of several bits, so the masked value is compared with the whole of
  // it; a non-zero result would show only that one of them is set.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW,
            WS_OVERLAPPEDWINDOW);  // framed, resizable, minimise, maximise, close
  EXPECT_TRUE(IsWindowVisible(window));

  // 800 x 800 logical pixels (a program without a DPI manifest sees 96
  // dpi), as far as the screen lets a window grow (Wine's is 768 high).
  const RECT client = client_of(window);
  RECT outer{};
  GetWindowRect(window, &outer);
  // What the title bar and borders add to the height. The system limits the outer window, so this
  // is taken off the limit to get the tallest client area: a limit of 780 with a frame of 30 would
  // leave 750.
  const int frame_height = (outer.bottom - outer.top) - (client.bottom - client.top);
  EXPECT_EQ(client.right - client.left, 800);
  EXPECT_EQ(client.bottom - client.top, std::min(800, GetSystemMetrics(SM_CYMAXTRACK) - frame_height));
  const RECT work = work_area();
  // Compares the gaps on the left and right. An odd number of spare pixels cannot be halved, hence
  // the tolerance of one.
  EXPECT_LE(std::abs((outer.left - work.left) - (work.right - outer.right)), 1);  // centred across
  EXPECT_GE(outer.top, work.top);  // the title bar on the screen

  EXPECT_EQ(runtime.controller().parent, window);
  EXPECT_TRUE(runtime.environment->made_in_private);
  EXPECT_TRUE(runtime.controller().visible);
  EXPECT_TRUE(same(runtime.controller().bounds, client));
  // The whole list is compared, so a second navigation while opening would fail too.
  EXPECT_EQ(webview().navigations, std::vector<std::string>{"app://localhost/index.html"});
  ASSERT_EQ(webview().resource_filters.size(), 1u);
  // Without a filter that covers the address, WebView2 does not raise the resource request event
  // that the host answers from the asset table.
  EXPECT_EQ(webview().resource_filters[0].first, "app://localhost/*");
  EXPECT_EQ(webview().resource_filters[0].second, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
}

TEST_F(WebView2HostTest, RegistersTheAppSchemeAsSecureWithAnAuthority) {
  open_or_fail();
  // The options the host handed over when it asked for the environment, read back here through
  // their COM interfaces as the runtime reads them.
  ASSERT_TRUE(runtime.options);
  CoTaskText target;
  ASSERT_EQ(runtime.options->get_TargetCompatibleBrowserVersion(target.put()), S_OK);
  EXPECT_EQ(target.utf8(), KELO_WEBVIEW2_TARGET_VERSION);

  // Custom schemes are on a later interface than the basic options, so the object has to answer a
  // query for it.
  auto with_schemes = runtime.options.query<ICoreWebView2EnvironmentOptions4>();
  ASSERT_TRUE(with_schemes);
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** schemes = nullptr;
  ASSERT_EQ(with_schemes->GetCustomSchemeRegistrations(&count, &schemes), S_OK);
  ASSERT_EQ(count, 1u);
  // The caller gets an array from the COM task allocator with a reference held for each entry.
  // Adopting takes over that reference without adding one, and CoTaskMemFree then frees only the
  // array.
  auto scheme = ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(schemes[0]);
  CoTaskMemFree(schemes);

  CoTaskText name;
  ASSERT_EQ(scheme->get_SchemeName(name.put()), S_OK);
  EXPECT_EQ(name.utf8(), "app");
  BOOL secure = FALSE, authority = FALSE;
  scheme->get_TreatAsSecure(&secure);
  scheme->get_HasAuthorityComponent(&authority);
  EXPECT_TRUE(secure);
  EXPECT_TRUE(authority);
  UINT32 origin_count = 0;
  LPWSTR* origins = nullptr;
  ASSERT_EQ(scheme->GetAllowedOrigins(&origin_count, &origins), S_OK);
  ASSERT_EQ(origin_count, 1u);
  EXPECT_STREQ(origins[0], L"app://localhost");
  // The string and the array that held it are separate allocations.
  CoTaskMemFree(origins[0]);
  CoTaskMemFree(origins);
}

// What a request for uri must be answered with: the bytes of this fixture file under this media
// type.
struct ServedCase {
  std::string uri;
  std::string file;
  std::string media_type;
};

// Both "/" and a path that is not in the table are answered with index.html and status 200, so the
// missing .webp comes back as text/html.
TEST_F(WebView2HostTest, AnswersThePageAndEachAssetFromTheTable) {
  open_or_fail();
  // Made by the same function from the same table, so this checks that the policy is sent and
  // where, not what it says.
  const std::string policy = content_security_policy(assets::test_asset_table().script_hashes);
  const ServedCase cases[] = {
      {"app://localhost/index.html", "index.html", "text/html"},
      {"app://localhost/", "index.html", "text/html"},
      {"app://localhost/assets/app.js", "assets/app.js", "text/javascript"},
      {"app://localhost/assets/app.css", "assets/app.css", "text/css"},
      {"app://localhost/assets/kelo-device.webp", "assets/kelo-device.webp", "image/webp"},
      {"app://localhost/assets/missing.webp", "index.html", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto response = webview().request(c.uri);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->reason, "OK");
    // Only HTML carries the policy. Headers are parted by CRLF, with none after the last.
    const std::string expected_headers =
        "Content-Type: " + c.media_type +
        (c.media_type == "text/html" ? "\r\nContent-Security-Policy: " + policy : "");
    EXPECT_EQ(response->headers, expected_headers);
    EXPECT_EQ(response->body, fixture_file(c.file));
  }
}

TEST_F(WebView2HostTest, AnswersNothingFromTheTableForAnotherOrigin) {
  open_or_fail();
  for (const char* uri : {"app://localhost.evil/index.html", "https://example.com/index.html"}) {
    SCOPED_TRACE(uri);
    const auto response = webview().request(uri);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(response->headers, "");
    // No body at all, which is different from an empty one.
    EXPECT_FALSE(response->body.has_value());
  }
}

// The origin has to match as a whole: another port or a longer host name is cancelled, while a
// query and a fragment on the application's own address are not.
TEST_F(WebView2HostTest, CancelsNavigationsAwayFromTheApplication) {
  open_or_fail();
  struct Case {
    std::string uri;
    bool cancelled;
  };
  const Case cases[] = {
      {"app://localhost/index.html", false},
      {"app://localhost/assets/app.js?x=1#top", false},
      {"https://example.com/", true},
      {"app://localhost.evil/index.html", true},
      {"app://localhost:8080/index.html", true},
      {"file:///C:/Windows/win.ini", true},
      {"about:blank", true},
      {"javascript:alert(1)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(webview().navigation_cancelled(c.uri), c.cancelled);
    // Frames raise an event of their own, so the same rule is checked there separately.
    EXPECT_EQ(webview().frame_navigation_cancelled(c.uri), c.cancelled);
  }
}

TEST_F(WebView2HostTest, RefusesNewWindowsDownloadsAndPermissions) {
  open_or_fail();
  // The application's own page is refused a second window as well.
  for (const char* uri : {"https://example.com/", "app://localhost/index.html"}) {
    SCOPED_TRACE(uri);
    const auto decision = webview().new_window(uri);
    // Handled with no window given means that the runtime opens none of its own either.
    EXPECT_TRUE(decision.handled);
    EXPECT_FALSE(decision.window_given);
  }
  EXPECT_TRUE(webview().download_cancelled("app://localhost/assets/app.js"));
  for (auto kind : {COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, COREWEBVIEW2_PERMISSION_KIND_CAMERA,
                    COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS,
                    COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ}) {
    // The request comes from the application's own page, so the denial does not depend on the
    // origin.
    EXPECT_EQ(webview().permission(kind, "app://localhost/index.html"), COREWEBVIEW2_PERMISSION_STATE_DENY)
        << "permission kind " << kind;
  }
}

TEST_F(WebView2HostTest, AMessageOfThePageReachesTheDispatcherAndItsAnswerRunsAsAScript) {
  open_or_fail();
  // Inline on the main thread, and a device command answered from a worker.
  webview().post_web_message("app://localhost/index.html", R"({"id":1,"cmd":"get_language","args":{}})");
  webview().post_web_message("app://localhost/index.html", R"({"id":2,"cmd":"find_device","args":{}})");
  // Replies are run as scripts from the main thread's message loop, so nothing from the worker
  // arrives unless this thread pumps.
  ASSERT_TRUE(pump_until([&] { return webview().scripts.size() >= 2; }));
  // The worker may finish before or after the inline call, so the order is left open. The second
  // argument tells success from failure, and the third is the result as JSON.
  EXPECT_THAT(webview().scripts,
              testing::UnorderedElementsAre(R"(window.__kelo.reply(1,true,"it-IT");)",
                                            R"(window.__kelo.reply(2,false,"NotFound");)"));
  EXPECT_EQ(locale_asked, 1);
  // WebView2 objects belong to the thread that made them; an answer found on a worker has to be
  // handed over before it can run.
  for (DWORD thread : webview().script_threads) EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(WebView2HostTest, IgnoresMessagesFromAnyOtherDocument) {
  open_or_fail();
  // The same call is answered in the test above, so only the sender's address can be the reason it
  // is ignored here.
  const char* call = R"({"id":1,"cmd":"get_language","args":{}})";
  for (const char* source : {"https://example.com/", "app://localhost.evil/index.html",
                             "app://localhost:8080/", "about:blank", ""}) {
    webview().post_web_message(source, call);
  }
  webview().post_web_message("app://localhost/index.html", std::nullopt);  // not a string
  // An answer sent by mistake would only arrive later, so the checks for nothing have to wait for
  // the queue.
  settle();
  EXPECT_TRUE(webview().scripts.empty());
  EXPECT_EQ(locale_asked, 0);
  EXPECT_THAT(diagnostics.str(),
              testing::HasSubstr("ignored a command call from the page https://example.com/"));
}

TEST_F(WebView2HostTest, EventsOfTheDeviceCommandsRunAsScripts) {
  open_or_fail();
  // Raised on another thread, as a device command running on a worker would do it.
  std::thread worker([this] { events->install_status(device::InstallStatus::MemoryInitSuccess); });
  // After the join the event has been handed over, but its script still waits for the main thread
  // to pump.
  worker.join();
  ASSERT_TRUE(pump_until([&] { return !webview().scripts.empty(); }));
  EXPECT_EQ(webview().scripts,
            std::vector<std::string>{R"(window.__kelo.event("install-status","MemoryInitSuccess");)"});
}

TEST_F(WebView2HostTest, ReleaseBuildsLockTheWebViewDown) {
  struct Case {
    BuildKind build;
    BOOL developer_features;  // dev tools, default context menu, accelerator keys (reload)
  };
  for (const Case c : {Case{BuildKind::Release, FALSE}, Case{BuildKind::Debug, TRUE}}) {
    SCOPED_TRACE(c.build == BuildKind::Release ? "release" : "debug");
    // Each build gets a double of its own, so that the settings read below are those of this host.
    // The fixture's double stays unused for the last check.
    WebView2Double fresh;
    auto made = WebView2WindowHost::create(kApp, assets::test_asset_table(), fresh.factory(), c.build);
    ASSERT_TRUE(made);
    test::RecordingListener listener;
    ASSERT_TRUE((*made)->create_main_window(listener));
    const auto& settings = *fresh.webview().settings.get();
    // These three follow the build. The ones after them are the same in both: messages and scripts
    // stay on because the bridge needs them, and the rest is off.
    EXPECT_EQ(settings.accelerator_keys, c.developer_features);
    EXPECT_EQ(settings.dev_tools, c.developer_features);
    EXPECT_EQ(settings.context_menus, c.developer_features);
    EXPECT_TRUE(settings.web_messages);
    EXPECT_TRUE(settings.script);
    EXPECT_FALSE(settings.host_objects);
    EXPECT_FALSE(settings.password_autosave);
    EXPECT_FALSE(settings.general_autofill);
  }
  // This build, as it ships.
  open_or_fail(kThisBuild);
#ifdef NDEBUG
  // Only a build with NDEBUG is held to this; a debug build may keep the keys.
  EXPECT_FALSE(webview().settings->accelerator_keys);
#endif
}

TEST_F(WebView2HostTest, TheWebViewFollowsTheWindowsSizeAndScale) {
  open_or_fail();
  HWND window = host->window();
  // Opening the window has set the bounds already, so only a change from here on counts.
  const int changes = runtime.controller().bounds_changes;
  ASSERT_TRUE(SetWindowPos(window, nullptr, 10, 10, 640, 480, SWP_NOZORDER));
  EXPECT_GT(runtime.controller().bounds_changes, changes);
  RECT client = client_of(window);
  // 640 is the outer width; the frame takes its share, so the webview must be given the client
  // area and not the size that was asked for.
  EXPECT_LT(client.right, 640);
  EXPECT_TRUE(same(runtime.controller().bounds, client));

  // The setup step: Wine's primary monitor is 1024 x 768 at 100 %, at most
  // 900 high, so 800 x 640; the webview follows.
  host->fit_main_window();
  client = client_of(window);
  EXPECT_EQ(client.right - client.left, 800);
  EXPECT_EQ(client.bottom - client.top, 640);
  EXPECT_TRUE(same(runtime.controller().bounds, client));
  RECT outer{};
  GetWindowRect(window, &outer);
  const RECT work = work_area();
  EXPECT_LE(std::abs((outer.left - work.left) - (work.right - outer.right)), 1);
  EXPECT_LE(std::abs((outer.top - work.top) - (work.bottom - outer.bottom)), 1);

  // Moved to a monitor of another scale: the window takes the system's
  // suggested rectangle, and the webview follows.
  RECT suggested{100, 20, 100 + 900, 20 + 700};
  // 120 dpi is 125 % of 96, given for both axes. SendMessage returns after the window procedure is
  // done, so the new sizes can be read without pumping.
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
  GetWindowRect(window, &outer);
  EXPECT_TRUE(same(outer, suggested));
  EXPECT_TRUE(same(runtime.controller().bounds, client_of(window)));
}

TEST_F(WebView2HostTest, ForwardsThePagesConsoleLineByLine) {
  open_or_fail();
  // DevTools sends console and log events only after their domains are enabled. The host may
  // enable others too, so these two need only be among them.
  EXPECT_THAT(webview().devtools_methods, testing::IsSupersetOf({"Runtime.enable {}", "Log.enable {}"}));
  webview().devtools_event(
      "Runtime.consoleAPICalled",
      R"json({"type":"log","args":[{"type":"string","value":"********** STATE splash"}],"executionContextId":1})json");
  webview().devtools_event(
      "Runtime.consoleAPICalled",
      R"json({"type":"log","args":[{"type":"string","value":"language"},{"type":"string","value":"it-IT"}]})json");
  webview().devtools_event(
      "Runtime.exceptionThrown",
      R"json({"exceptionDetails":{"text":"Uncaught","exception":{"description":"Error: x"}}})json");
  // What the page logged goes to the console stream as it is, one line for each event. The
  // exception is missing here: it goes to diagnostics with the program's name in front.
  EXPECT_EQ(console.str(), "********** STATE splash\nlanguage it-IT\n");
  EXPECT_THAT(diagnostics.str(), testing::HasSubstr("kelo-factory-reset: page: uncaught Error: x"));
}

TEST_F(WebView2HostTest, RunsTasksFromOtherThreadsOnTheMainThread) {
  open_or_fail();
  // Zero is no thread's id, so it stands for "not run yet". The task and the check below both run
  // on this thread, so the variable needs no lock.
  DWORD ran_on = 0;
  std::thread worker([&] { host->post_to_main_thread([&ran_on] { ran_on = GetCurrentThreadId(); }); });
  worker.join();
  ASSERT_TRUE(pump_until([&] { return ran_on != 0; }));
  EXPECT_EQ(ran_on, GetCurrentThreadId());
}

TEST_F(WebView2HostTest, ReportsWhyTheWebViewCouldNotBeMade) {
  struct Case {
    std::string_view name;
    // The three places where making the webview can fail: the call that starts it, the environment
    // it reports, and the controller made from that.
    HRESULT start, environment, controller;
    std::string_view error;
  };
  const Case cases[] = {
      {"the loader refuses", E_FAIL, S_OK, S_OK, "cannot create the WebView2 environment: "},
      {"no runtime", S_OK, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), S_OK,
       "cannot create the WebView2 environment: "},
      {"no webview", S_OK, S_OK, E_ACCESSDENIED, "cannot create the webview: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebView2Double broken;
    broken.start_result = c.start;
    broken.environment_result = c.environment;
    broken.environment->controller_result = c.controller;
    auto made = WebView2WindowHost::create(kApp, assets::test_asset_table(), broken.factory());
    // A broken runtime does not show yet; it is first used when the window is made.
    ASSERT_TRUE(made);
    test::RecordingListener listener;
    auto created = (*made)->create_main_window(listener);
    ASSERT_FALSE(created);
    // Only the start is compared, since the reason after it depends on the system.
    EXPECT_THAT(created.error(), testing::StartsWith(std::string(c.error)));
    EXPECT_TRUE(broken.webview().navigations.empty());
  }
}

TEST_F(WebView2HostTest, ClosingTheWindowEndsTheEventLoopAndTheHostLetsTheWebViewGo) {
  open_or_fail();
  // Posted, so that it is handled inside the event loop below and not before it.
  PostMessageW(host->window(), WM_CLOSE, 0, 0);
  host->run_event_loop();  // returns once the window is gone
  EXPECT_EQ(host->window(), nullptr);
  // Answers can still come in after the window has gone; this must be dropped without a crash.
  host->run_script("window.__kelo.event('late', null);");  // nothing to run it in
  EXPECT_TRUE(webview().scripts.empty());
  bridge.reset();
  host.reset();
  EXPECT_TRUE(runtime.controller().closed);
  // A handler still registered could be called for a host that no longer exists.
  EXPECT_EQ(webview().handlers_of("WebMessageReceived"), 0);
}

// --- closing while an image is written ---

// The user at the dialog that asks before the window closes: on a thread of
// its own, while the main thread runs the dialog's modal loop inside the
// window's WM_CLOSE. It finds the dialog (a visible window owned by the
// main window), notes what it shows and does what the case says.
class DialogUser {
 public:
  using Act = std::function<void(HWND dialog)>;

  // The thread starts looking at once, so the object has to be made before the close is sent.
  DialogUser(HWND main, Act act) : main_(main), thread_([this, act = std::move(act)] { run(act); }) {}
  // Joins even when a failed assertion leaves the scope early; destroying a thread that is still
  // running would end the program.
  ~DialogUser() { stop(); }
  DialogUser(const DialogUser&) = delete;
  DialogUser& operator=(const DialogUser&) = delete;

  // Once the close has been handled: no dialog is to come any more.
  void stop() {
    // Ends only the wait for a dialog to appear. If one was found, the join lasts until the act is
    // over and the dialog has gone or its time is up. A second call does nothing more.
    stopped_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // After stop(): whether a dialog was seen, what it showed, and whether
  // the act ended it (else it was closed to let the test go on).
  bool seen() const { return seen_; }
  bool answered() const { return answered_; }
  const std::wstring& title() const { return title_; }
  const std::vector<std::wstring>& texts() const { return texts_; }
  bool main_was_disabled() const { return main_was_disabled_; }

  // What the user can do: the buttons by their labels (as Wine draws a task
  // dialog: child buttons and statics), the keys of the focused control,
  // and the dialog's own close.
  static void click(HWND dialog, const std::wstring& label) {
    // Posted, so this thread does not wait on the dialog. If no child has the label nothing is
    // sent, the dialog stays, and answered() turns out false.
    if (HWND button = child_with_text(dialog, label)) PostMessageW(button, BM_CLICK, 0, 0);
  }
  static void key(HWND dialog, WPARAM key) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Focus belongs to the dialog's thread, and GetFocus would see only this one's. Without a
    // focused control the key goes to the dialog itself.
    HWND target =
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus != nullptr
            ? info.hwndFocus
            : dialog;
    PostMessageW(target, WM_KEYDOWN, key, 1);
    // The low part is the repeat count of 1; the two top bits mark a key that was down and is now
    // released, as a real key-up has them.
    PostMessageW(target, WM_KEYUP, key, 1 | (3u << 30));
  }
  static void close(HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); }

 private:
  // The limits only keep a broken host from hanging the run.
  void run(const Act& act) {
    HWND dialog = nullptr;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Looks every 10 ms until there is a dialog, the close is over, or the time is up. A case that
    // expects no dialog ends through stopped_.
    while ((dialog = owned_window(main_)) == nullptr && !stopped_ && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (dialog == nullptr) return;
    seen_ = true;
    // Has to be read before the act: a modal dialog enables its owner again when it ends.
    main_was_disabled_ = !IsWindowEnabled(main_);
    title_ = text_of(dialog);
    // The callback is a plain function and cannot capture, so the list travels as the LPARAM.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM texts) -> BOOL {
          reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text_of(child));
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts_));
    act(dialog);
    limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (IsWindow(dialog) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A window that is gone is the sign that the act worked, whichever button it stood for.
    answered_ = !IsWindow(dialog);
    // Lets the main thread out of the modal loop, so that the test fails on answered() instead of
    // hanging.
    if (!answered_) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }

  // The dialog is a top-level window and no child of the main one, so it is searched for among
  // that thread's windows by its owner. Returning FALSE stops at the first match; without one the
  // result is null.
  static HWND owned_window(HWND owner) {
    struct Search {
      HWND owner;
      HWND found = nullptr;
    } search{owner};
    EnumThreadWindows(
        GetWindowThreadProcessId(owner, nullptr),
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          if (window == s->owner || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != s->owner)
            return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // Text beyond 511 characters is cut off. The window belongs to another thread, which answers
  // only because its modal loop is running.
  static std::wstring text_of(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
  }

  // The label must match in full, and the first such child at any depth is taken.
  static HWND child_with_text(HWND dialog, const std::wstring& label) {
    struct Search {
      const std::wstring& label;
      HWND found = nullptr;
    } search{label};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          if (text_of(child) != s->label) return TRUE;
          s->found = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  HWND main_;
  // Set by the test's thread while run() is reading it, hence atomic. The results below are plain,
  // because they are read only after the join.
  std::atomic<bool> stopped_{false};
  bool seen_ = false;
  bool answered_ = false;
  bool main_was_disabled_ = false;
  std::wstring title_;
  std::vector<std::wstring> texts_;
  std::thread thread_;  // last: it reads the members above
};

// For each way of answering, checks that the dialog shows the right words, that the window closes
// or stays as the answer says, and that a window which stayed closes without a question once the
// write has ended.
TEST_F(WebView2HostTest, AClosingWindowAsksWhileAnImageIsWrittenAndFollowsTheAnswer) {
  const CloseQuestion& question = close_question_for("it-IT");  // not ASCII: "è", "à"
  const std::wstring close_anyway = wide_from_utf8(question.close_anyway);
  const std::wstring keep_going = wide_from_utf8(question.keep_going);
  struct Case {
    const char* name;
    // Whether an image is being written when the close comes, and so whether a dialog must appear.
    bool writing;
    DialogUser::Act act;
    bool closes;
  };
  const Case cases[] = {
      {"nothing written: closes at once", false, [](HWND d) { DialogUser::close(d); }, true},
      {"\"Keep going\" clicked", true, [&](HWND d) { DialogUser::click(d, keep_going); }, false},
      {"\"Close anyway\" clicked", true, [&](HWND d) { DialogUser::click(d, close_anyway); }, true},
      {"Return: the default keeps going", true, [](HWND d) { DialogUser::key(d, VK_RETURN); }, false},
      {"Escape keeps going", true, [](HWND d) { DialogUser::key(d, VK_ESCAPE); }, false},
      {"the dialog's own close keeps going", true, [](HWND d) { DialogUser::close(d); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebView2Double fresh;
    auto made = WebView2WindowHost::create(kApp, assets::test_asset_table(), fresh.factory());
    ASSERT_TRUE(made);
    WebView2WindowHost& closing = **made;
    test::RecordingListener listener;
    ASSERT_TRUE(closing.create_main_window(listener));
    // Captured by reference in the guard's callback, so that changing it later changes what the
    // next close is told.
    bool writing = c.writing;
    int asked_writing = 0;
    CloseGuard guard(
        [&] {
          ++asked_writing;
          return writing;
        },
        question);
    closing.guard_close(guard);
    HWND main = closing.window();

    {
      // Must be running before the close is sent: SendMessage does not return until the dialog has
      // ended, and this thread could not answer it.
      DialogUser user(main, c.act);
      // The window procedure's WM_CLOSE runs the dialog to its end.
      SendMessageW(main, WM_CLOSE, 0, 0);
      // Joins the thread, after which its results may be read.
      user.stop();
      // Ends the test if the dialog did not match the case, since the checks on its words would
      // then mean nothing.
      ASSERT_EQ(user.seen(), c.writing) << (c.writing ? "no dialog asked" : "a dialog asked");
      if (c.writing) {
        EXPECT_TRUE(user.answered()) << "the dialog stayed after the user's act";
        EXPECT_TRUE(user.main_was_disabled()) << "the dialog is modal to the window";
        EXPECT_EQ(user.title(), wide_from_utf8(question.title));
        EXPECT_THAT(user.texts(),
                    testing::IsSupersetOf({wide_from_utf8(question.heading), wide_from_utf8(question.detail),
                                           close_anyway, keep_going}));
      }
    }
    // One close asks exactly once, also when nothing is being written.
    EXPECT_EQ(asked_writing, 1);
    EXPECT_EQ(IsWindow(main) == FALSE, c.closes);
    EXPECT_EQ(closing.window() == nullptr, c.closes);
    if (!c.closes) {
      // A window left disabled after the dialog would take no more input, so the user could not go
      // on.
      EXPECT_TRUE(IsWindowEnabled(main));
      EXPECT_FALSE(fresh.controller().closed);
      // The write has ended: the next close is at once.
      writing = false;
      // Nobody is there to answer a dialog now; the close has to go through without one.
      SendMessageW(main, WM_CLOSE, 0, 0);
      EXPECT_FALSE(IsWindow(main));
    }
    // Left in the thread's queue, that message would end the event loop of the next case.
    closing.run_event_loop();  // takes the quit message the window's end posted
    EXPECT_EQ(closing.window(), nullptr);
  }
}

}  // namespace
}  // namespace kelo::host::windows
