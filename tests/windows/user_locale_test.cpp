// Run with LC_ALL=it_IT.UTF-8 (see windows.cmake): Wine gives that locale to
// GetUserDefaultLocaleName.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <sstream>

#include "device/clock.h"
#include "host/commands/dispatcher.h"
#include "host/platform/user_locale.h"
#include "tests/support/fixed_drivers.h"
#include "tests/support/listing_serial_backend.h"
#include "tests/support/no_usb_backend.h"
#include "tests/support/recording_reply.h"

namespace kelo {
namespace {

// The expected name has the hyphen of Windows' locale names, not the underscore and encoding of
// LC_ALL.
TEST(WindowsUserLocale, IsTheSystemsLocaleName) { EXPECT_EQ(host::user_locale_name(), "it-IT"); }

// Puts the real user_locale_name into the command environment, so the system's answer is followed
// all the way to the reply.
TEST(WindowsUserLocale, IsWhatGetLanguageAnswers) {
  test::ListingSerialBackend serial;
  test::NoUsbBackend usb;
  device::SystemClock clock;
  device::DeviceEvents& events = device::DeviceEvents::none();
  test::FixedDrivers drivers{false};
  std::ostringstream diagnostics;
  asio::io_context io;
  host::CommandEnvironment env{{serial, usb, clock, {}}, events,      drivers,
                               &host::user_locale_name,  diagnostics, io.get_executor()};
  host::Dispatcher dispatcher(env);
  auto reply = std::make_shared<test::RecordingReply>();
  ASSERT_TRUE(dispatcher.dispatch("get_language", host::JsonArgs{}, reply));
  // The io context is never run, so the answer has to be there when dispatch returns. It is JSON
  // text, hence the quotes inside the string.
  EXPECT_EQ(reply->resolved, "\"it-IT\"");
}

}  // namespace
}  // namespace kelo
