// A scratch directory for one test, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tw::testing {

class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp overwrites the six X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/twfilesXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  // A copy would share the path, and the first one destroyed would delete the other's files.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string at(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    // A name may hold subdirectories: "a/b.txt" creates "a" first.
    std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    // A missing file reads as an empty string, just like an empty one; has() tells them apart.
    std::ifstream in(at(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool has(const std::string& name) const { return std::filesystem::exists(at(name)); }

  std::string path;
};

}  // namespace tw::testing
