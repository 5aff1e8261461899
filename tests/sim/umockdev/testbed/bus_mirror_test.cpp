#include <gtest/gtest.h>
#include <linux/usbdevice_fs.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <umockdev.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "sim/in_process/virtual_clock.h"
#include "sim/kelo_sim/scenarios.h"
#include "sim/model/emulator.h"
#include "sim/umockdev/bus_mirror.h"

namespace kelo::sim::umockdev {
namespace {

// (umockdev's uevent sender prints "No such device" for every uevent here:
// it needs libudev to see the testbed's /sys, which kelo-sim arranges by
// running itself under the preload. The uevents do not matter to these tests.)
//
// A testbed with two controllers of the "normal" scenario on it, followed
// by the mirror: /dev/bus/usb/001/002 and 001/003.
class BusMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(waker_) << waker_.error();
    emulator_.add_controller(find_scenario("normal")->config());
    emulator_.add_controller(find_scenario("normal")->config());
    testbed_ = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    root_ = root;
    g_free(root);
    mirror_.emplace(testbed_, emulator_, *waker_, [](const std::string&) {});
    ASSERT_TRUE(mirror_->start());
    mirror_->follow();
  }
  void TearDown() override {
    mirror_.reset();
    g_object_unref(testbed_);
    std::filesystem::remove_all(root_);
  }

  // Connects as umockdev's preload does when a program opens `node`; -1
  // when nothing listens there.
  int connect_to_node(const std::string& node) {
    const std::string path = (root_ / "ioctl" / node.substr(1)).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  VirtualClock clock_;
  Emulator emulator_{clock_};
  std::expected<Waker, std::string> waker_ = Waker::create();
  UMockdevTestbed* testbed_ = nullptr;
  std::filesystem::path root_;
  std::optional<BusMirror> mirror_;

  // Whether the node's socket takes a connection.
  bool listens(const std::string& node) {
    const int fd = connect_to_node(node);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }
};

// The preload's request for one ioctl without argument data, and the
// server's answer: {3 (done), result, errno}.
struct Answer {
  long result;
  int error;
};
std::optional<Answer> ask_reset(int fd) {
  const unsigned long request[3] = {1, USBDEVFS_RESET, 0};
  if (write(fd, request, sizeof(request)) != static_cast<ssize_t>(sizeof(request))) return std::nullopt;
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  unsigned long answer[3] = {};
  if (recv(fd, answer, sizeof(answer), MSG_WAITALL) != static_cast<ssize_t>(sizeof(answer)) || answer[0] != 3)
    return std::nullopt;
  return Answer{static_cast<long>(answer[1]), static_cast<int>(answer[2])};
}

// A program that opened the node just as the controller left still reaches
// the node's socket, and its first request fails with ENODEV as on a real
// bus: had the socket been closed with its connection still waiting to be
// accepted, the connection would have been reset, and umockdev's preload
// aborts the program on a reset.
TEST_F(BusMirrorTest, AnOpenOnItsWayAsTheControllerLeavesGetsNoDevice) {
  const std::string node = "/dev/bus/usb/001/002";
  const int before = connect_to_node(node);
  ASSERT_GE(before, 0) << "the controller's node does not listen";
  close(before);

  emulator_.controller(0).unplug();
  mirror_->follow();
  EXPECT_FALSE(std::filesystem::exists(root_ / node.substr(1))) << "the node is still in /dev";
  const int late = connect_to_node(node);
  ASSERT_GE(late, 0) << "the unplugged node's socket closed at once";
  const auto answer = ask_reset(late);
  close(late);
  ASSERT_TRUE(answer) << "no answer on the unplugged node's socket";
  EXPECT_EQ(answer->result, -1);
  EXPECT_EQ(answer->error, ENODEV);
}

// The node stays open until the next device on the same hub port goes.
TEST_F(BusMirrorTest, TheUnpluggedNodesSocketClosesWhenItsPortLosesTheNextDevice) {
  Controller& first = emulator_.controller(0);
  first.unplug();
  mirror_->follow();
  emulator_.controller(1).unplug();
  mirror_->follow();
  EXPECT_TRUE(listens("/dev/bus/usb/001/002")) << "another port's change closed it";
  first.replug();
  clock_.advance(first.config().restart_time + std::chrono::seconds(1));
  emulator_.update();
  mirror_->follow();
  ASSERT_TRUE(listens("/dev/bus/usb/001/004")) << "the controller did not come back";
  first.unplug();
  mirror_->follow();
  EXPECT_FALSE(listens("/dev/bus/usb/001/002"));
  EXPECT_TRUE(listens("/dev/bus/usb/001/004"));
  EXPECT_TRUE(listens("/dev/bus/usb/001/003"));
}

}  // namespace
}  // namespace kelo::sim::umockdev
