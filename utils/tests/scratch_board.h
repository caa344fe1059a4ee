// A scratch board directory for the utilities' tests: made fresh under
// /tmp, entered as the current directory, removed afterwards.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tw::utils::testing {

class ScratchBoard {
 public:
  ScratchBoard() {
    char name[] = "/tmp/utils-board-XXXXXX";
    dir_ = mkdtemp(name);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScratchBoard() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchBoard(const ScratchBoard&) = delete;
  ScratchBoard& operator=(const ScratchBoard&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes, bool executable = false) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    if (executable) ::chmod(path(name).c_str(), 0755);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool has(const std::string& name) const { return std::filesystem::exists(path(name)); }

 private:
  std::string dir_;
  std::filesystem::path old_;
};

// One 512-byte user record: the name line and a few more lines, the rest
// NUL as a fresh record leaves it.
inline std::string user_record(const std::string& name) {
  std::string r = name + "\r\n12 Any Street\r\nTown\r\n";
  r.resize(512, '\0');
  return r;
}

inline std::string user_file(const std::vector<std::string>& names) {
  std::string bytes;
  for (const auto& n : names) bytes += user_record(n);
  return bytes;
}

// One 30-byte key record as the sorter writes it (blank padded).
inline std::string key_record(const std::string& name, int number) {
  std::string r = name + "\r\n " + std::to_string(number) + " \r\n";
  r.resize(30, ' ');
  return r;
}

}  // namespace tw::utils::testing
