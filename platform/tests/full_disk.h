// A full disk for a test: a small tmpfs mounted on a directory and filled
// up after the files the test puts there first. Needs the right to mount
// (the test skips without it); unmounted afterwards.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tw::testing {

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
  // Takes every free block: from now on a write that needs one fails with
  // ENOSPC (a file may still grow inside its last block).
  void fill() const {
    std::ofstream f(dir_ + "/FILL.TMP", std::ios::binary);
    const std::string block(4096, 'f');
    while (f.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

}  // namespace tw::testing
