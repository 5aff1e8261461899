/*
 * Drives a PageBridge with raw page messages and compares the scripts it sends back. A message
 * goes from the bridge to the dispatcher, whose work may run on the io_context; the reply is then
 * posted to the channel and reaches the page as a script once the main thread's tasks are run.
 * Events take the same last step through PageEventSink. The channel, the drivers and the device
 * backends are test doubles, so a test chooses when each stage runs. Rejected messages leave no
 * script, only a line in the diagnostics stream.
 */
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/window/page_bridge.h"
#include "tests/support/listing_serial_backend.h"
#include "tests/support/no_usb_backend.h"

namespace kelo::host {
namespace {

// The main thread of a window host, run by hand: posted tasks wait until
// the test runs them, and scripts may only run inside them.
class QueuedChannel final : public PageChannel {
 public:
  std::vector<std::string> scripts;

  // May be called from a worker thread, hence the lock around the list.
  void post_to_main_thread(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // The flag is true only while run_posted is running tasks, so a script run straight from a
  // worker or from a message handler fails the test here.
  void run_script(std::string_view script) override {
    EXPECT_TRUE(on_main_thread_) << "script run outside the main thread: " << script;
    scripts.emplace_back(script);
  }
  void run_posted() {
    std::vector<std::function<void()>> tasks;
    {
      // The tasks are taken out under the lock but run after it is released. A task that posts
      // another one would otherwise lock the same mutex twice; as it is, the new task waits for
      // the next run_posted.
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    on_main_thread_ = true;
    for (auto& task : tasks) task();
    on_main_thread_ = false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
  bool on_main_thread_ = false;
};

// Always reports drivers present and a successful installation. The installer count is what proves
// that a rejected message ran nothing.
class CountingDrivers final : public DriverOperations {
 public:
  int checks = 0;
  int installer_runs = 0;
  std::expected<bool, std::string> check_drivers() override {
    ++checks;
    return true;
  }
  std::expected<void, std::string> run_driver_installer() override {
    ++installer_runs;
    return {};
  }
};

// The one kind of source these tests expect to be obeyed: the main frame, at the application's own
// address.
const MessageSource kPage{true, "app://localhost/index.html"};

class PageBridgeTest : public testing::Test {
 protected:
  // Delivers one message as the window host would, then lets the runtime
  // and the main thread finish what it started.
  std::vector<std::string> post(std::string_view text, const MessageSource& source = kPage) {
    channel.scripts.clear();
    bridge.on_page_message(source, text);
    // An io_context that has run out of work stays stopped, and a further run() would return at
    // once. The restart lets post() be called several times in one test.
    io.restart();
    io.run();
    channel.run_posted();
    return channel.scripts;
  }

  // Declaration order matters from here to the bridge: the environment refers to the members above
  // it, the dispatcher to the environment, and the bridge to the dispatcher, the channel and both
  // streams. Destruction runs the other way, so the bridge goes first.
  asio::io_context io;
  test::ListingSerialBackend serial;
  test::NoUsbBackend usb;
  device::SystemClock clock;
  QueuedChannel channel;
  PageEventSink events{channel};
  CountingDrivers drivers;
  std::ostringstream driver_output;
  CommandEnvironment env{{serial, usb, clock, {}},
                         events,
                         drivers,
                         [] { return std::optional<std::string>("it-IT"); },
                         driver_output,
                         io.get_executor()};
  Dispatcher dispatcher{env};
  std::ostringstream console;
  std::ostringstream diagnostics;
  PageBridge bridge{kApp, dispatcher, channel, console, diagnostics};
};

// A reply carries the call's id, whether it succeeded, and the value or the error text. Id 2 fails
// with NotFound as the test backends offer no controller. Id 5 shows that command names are
// case-sensitive. Ids 6 and 7 show that bad arguments are still answered, since the id could be
// read.
TEST_F(PageBridgeTest, AnswersEveryCallOnceThroughTheMainThread) {
  struct Case {
    std::string_view message;
    std::string_view script;
  };
  const Case cases[] = {
      {R"({"id":1,"cmd":"get_language","args":{}})", R"(window.__kelo.reply(1,true,"it-IT");)"},
      {R"({"id":2,"cmd":"find_device","args":{}})", R"(window.__kelo.reply(2,false,"NotFound");)"},
      {R"({"id":3,"cmd":"has_kelo_drivers","args":{}})", "window.__kelo.reply(3,true,true);"},
      {R"({"id":4,"cmd":"find_devices","args":{}})",
       R"(window.__kelo.reply(4,false,"Command find_devices not found");)"},
      {R"({"id":5,"cmd":"Find_device","args":{}})",
       R"(window.__kelo.reply(5,false,"Command Find_device not found");)"},
      {R"({"id":6,"cmd":"enter_boot_mode","args":{}})",
       "window.__kelo.reply(6,false,\"invalid args `port` for command `enter_boot_mode`: command "
       "enter_boot_mode "
       "missing required key port\");"},
      {R"({"id":7,"cmd":"get_language","args":"x"})",
       "window.__kelo.reply(7,false,\"invalid command call: `args` must be an object\");"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(post(c.message), std::vector<std::string>{std::string(c.script)}) << c.message;
  }
  // A failed command is the page's to handle, so it leaves nothing in the diagnostics.
  EXPECT_EQ(diagnostics.str(), "");
}

// Does the steps of post() separately to look between them: after the worker has finished, the
// reply exists only as a posted task. The join also makes it safe to read the scripts from this
// thread.
TEST_F(PageBridgeTest, TaskAnswersWaitForTheMainThread) {
  channel.scripts.clear();
  bridge.on_page_message(kPage, R"({"id":8,"cmd":"find_device","args":{}})");
  std::thread worker([this] { io.run(); });  // the runtime, on a thread of its own
  worker.join();
  EXPECT_TRUE(channel.scripts.empty());
  channel.run_posted();
  EXPECT_EQ(channel.scripts, std::vector<std::string>{R"(window.__kelo.reply(8,false,"NotFound");)"});
}

// The repeated member has to survive the bridge's own reading of the message. If one of the two
// were silently dropped there, the command could not report the duplicate.
TEST_F(PageBridgeTest, HandsRepeatedArgumentMembersToTheCommand) {
  const auto scripts = post(
      R"({"id":9,"cmd":"enter_boot_mode","args":{"port":{"portName":"A","portName":"B","isDfu":false}}})");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("duplicate field `portName`"), std::string::npos) << scripts[0];
}

// Both conditions are needed. The first source has the right address but is not the main frame;
// the last is a main frame whose host merely begins with "localhost", which a plain prefix
// comparison would let through.
TEST_F(PageBridgeTest, IgnoresCallsFromAnywhereButTheApplicationsMainFrame) {
  const MessageSource foreign[] = {
      {false, "app://localhost/index.html"},
      {false, "about:blank"},
      {true, "https://example.com/"},
      {true, "app://localhost.example.com/"},
  };
  for (const auto& source : foreign) {
    // Emptied for each source, so that a line left by the one before cannot satisfy the checks.
    diagnostics.str("");
    EXPECT_TRUE(post(R"({"id":10,"cmd":"install_kelo_drivers","args":{}})", source).empty()) << source.uri;
    EXPECT_NE(diagnostics.str().find("ignored a command call from"), std::string::npos);
    EXPECT_NE(diagnostics.str().find(source.uri), std::string::npos);
  }
  EXPECT_EQ(drivers.installer_runs, 0);
}

// Without an id there is no call to answer, so the page hears nothing and the diagnostics line is
// the only trace. The first text names a real command, which must not run either.
TEST_F(PageBridgeTest, DropsMessagesWithoutAnIdAndSaysSo) {
  for (std::string_view text : {R"({"cmd":"install_kelo_drivers","args":{}})", "not json", R"([1,2])"}) {
    diagnostics.str("");
    EXPECT_TRUE(post(text).empty()) << text;
    EXPECT_TRUE(diagnostics.str().starts_with("kelo-factory-reset: ignored a command call: "))
        << diagnostics.str();
  }
  EXPECT_EQ(drivers.installer_runs, 0);
}

// A page message is written unchanged with one newline added, so text of several lines keeps its
// inner breaks. Other sources go to the diagnostics with a prefix instead.
TEST_F(PageBridgeTest, WritesThePagesConsoleAsLinesAndTheRestAsDiagnostics) {
  bridge.on_console_message(ConsoleSource::Page, "********** STATE splash");
  bridge.on_console_message(ConsoleSource::Page, "{\n    \"language\": \"it\"\n}");
  bridge.on_console_message(ConsoleSource::Other, "uncaught TypeError");
  EXPECT_EQ(console.str(), "********** STATE splash\n{\n    \"language\": \"it\"\n}\n");
  EXPECT_EQ(diagnostics.str(), "kelo-factory-reset: page: uncaught TypeError\n");
}

TEST_F(PageBridgeTest, EventsFromAnyThreadReachThePageOnTheMainThread) {
  std::thread worker([this] { events.install_status(device::InstallStatus::MemoryInitSuccess); });
  worker.join();
  EXPECT_TRUE(channel.scripts.empty());
  channel.run_posted();
  EXPECT_EQ(channel.scripts,
            std::vector<std::string>{R"(window.__kelo.event("install-status","MemoryInitSuccess");)"});
}

}  // namespace
}  // namespace kelo::host
