// Faults of the file system for a test: a full disk (a small tmpfs
// mounted on a directory and filled up after the files the test puts there
// first) and an immutable file. Both need rights a test may not have (it
// skips then).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tw::testing {

// Takes every free block of the disk under `dir` into dir/FILL.TMP: from
// now on a write that needs one fails with ENOSPC (a file may still grow
// inside its last block). Removing FILL.TMP makes room again.
inline void fill_disk(const std::string& dir) {
  std::ofstream f(dir + "/FILL.TMP", std::ios::binary);
  const std::string block(4096, 'f');
  while (f.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
}

class FullDisk {
 public:
  explicit FullDisk(const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount(dir_.c_str());
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool mounted() const { return mounted_; }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  void fill() const { fill_disk(dir_); }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// Sets or clears the immutable attribute; false where that is not allowed.
inline bool set_immutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace tw::testing
