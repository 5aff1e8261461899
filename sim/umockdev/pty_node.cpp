/*
 * Opens a pty, makes it raw and its master non-blocking, and publishes the slave in the testbed
 * tree through two symlinks, one at dev/<name> and one under dev/.ptymap. A failure on the way
 * closes the master, so an object comes into being only with both links in place. Ownership moves
 * with the object: a moved-from one has master -1 and empty link paths, which leaves its
 * destructor nothing to do.
 */
#include "sim/umockdev/pty_node.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace kelo::sim::umockdev {

namespace fs = std::filesystem;

std::expected<PtyNode, std::string> PtyNode::create(const fs::path& testbed_root, const std::string& name,
                                                    const std::string& device_number) {
  int master = -1;
  int slave = -1;
  char slave_name[128] = {};
  if (openpty(&master, &slave, slave_name, nullptr, nullptr) != 0) {
    return std::unexpected(std::string("openpty: ") + std::strerror(errno));
  }
  // Programs open the slave by path. A descriptor kept here would count as one more holder, and
  // the master could not see the last program leave.
  close(slave);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // A raw line: bytes pass unchanged in both directions, no echo.
  termios settings{};
  tcgetattr(master, &settings);
  cfmakeraw(&settings);
  tcsetattr(master, TCSANOW, &settings);

  std::error_code error;
  const fs::path node = testbed_root / "dev" / name;
  fs::create_directories(node.parent_path(), error);
  fs::remove(node, error);
  // Each call sets error anew, so the test below sees the symlink's result alone; a directory that
  // could not be made shows up there too.
  fs::create_symlink(slave_name, node, error);
  if (error) {
    close(master);
    return std::unexpected("cannot create " + node.string() + ": " + error.message());
  }
  std::string map_name = slave_name;
  std::ranges::replace(map_name, '/', '_');
  const fs::path map_entry = testbed_root / "dev" / ".ptymap" / map_name;
  fs::create_directories(map_entry.parent_path(), error);
  // The kernel reuses pts numbers, so an entry left by an earlier pty may still have this name.
  fs::remove(map_entry, error);
  fs::create_symlink(device_number, map_entry, error);
  if (error) {
    fs::remove(node, error);
    close(master);
    return std::unexpected("cannot create " + map_entry.string());
  }
  return PtyNode(master, slave_name, node, map_entry);
}

PtyNode::PtyNode(PtyNode&& other) noexcept
    : master_(std::exchange(other.master_, -1)),
      slave_(std::move(other.slave_)),
      node_(std::move(other.node_)),
      map_entry_(std::move(other.map_entry_)) {
  // A moved-from path has an unspecified value; clearing it keeps the source's destructor off
  // links that now belong to this object.
  other.node_.clear();
  other.map_entry_.clear();
}

PtyNode& PtyNode::operator=(PtyNode&& other) noexcept {
  if (this != &other) {
    release();
    master_ = std::exchange(other.master_, -1);
    slave_ = std::move(other.slave_);
    node_ = std::move(other.node_);
    map_entry_ = std::move(other.map_entry_);
    other.node_.clear();
    other.map_entry_.clear();
  }
  return *this;
}

PtyNode::~PtyNode() { release(); }

void PtyNode::hang_up() {
  // master_ becomes -1 as it is closed, so a second call cannot close a descriptor number that has
  // since been reused.
  if (master_ >= 0) close(std::exchange(master_, -1));
}

void PtyNode::release() {
  hang_up();
  std::error_code ignored;
  // The node may already be gone (umockdev removes it with the device); a
  // symlink to a new pty under the same name is not ours to remove.
  if (!node_.empty() && fs::read_symlink(node_, ignored) == slave_) fs::remove(node_, ignored);
  if (!map_entry_.empty()) fs::remove(map_entry_, ignored);
  node_.clear();
  map_entry_.clear();
}

}  // namespace kelo::sim::umockdev
