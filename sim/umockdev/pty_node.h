#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kelo::sim::umockdev {

// The /dev node of an emulated tty, made by hand rather than by umockdev: a
// pty whose slave the testbed's dev/<name> points to. Owning the master lets
// the testbed hang the line up on unplug (a program still holding the port
// then gets EIO, as with real hardware) and create the same name again
// later, which umockdev's own tty nodes cannot.
class PtyNode {
 public:
  // name: "ttyACM0"; device_number: "166:0", which the preload reports when
  // a program stats the node.
  static std::expected<PtyNode, std::string> create(const std::filesystem::path& testbed_root,
                                                    const std::string& name,
                                                    const std::string& device_number);
  PtyNode(PtyNode&& other) noexcept;
  PtyNode& operator=(PtyNode&& other) noexcept;
  PtyNode(const PtyNode&) = delete;
  PtyNode& operator=(const PtyNode&) = delete;
  ~PtyNode();

  int master() const { return master_; }
  const std::filesystem::path& slave() const { return slave_; }
  // Closes the master: the line is gone for whoever still holds the slave.
  void hang_up();

 private:
  PtyNode(int master, std::filesystem::path slave, std::filesystem::path node,
          std::filesystem::path map_entry)
      : master_(master), slave_(std::move(slave)), node_(std::move(node)), map_entry_(std::move(map_entry)) {}
  void release();

  int master_ = -1;
  std::filesystem::path slave_;      // /dev/pts/N
  std::filesystem::path node_;       // <root>/dev/<name>, a symlink to /dev/pts/N
  std::filesystem::path map_entry_;  // <root>/dev/.ptymap/_dev_pts_N, a symlink to the device number
};

}  // namespace kelo::sim::umockdev
