// A session over fakes with a fresh board directory of its own (removed
// afterwards): first values assigned, board_dir set, a local session.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config_items.h"
#include "core/session.h"

namespace tw::testing {

class BoardDirTest : public ::testing::Test {
 protected:
  BoardDirTest() : s(clock, console, line) {
    std::string pattern = (std::filesystem::temp_directory_path() / "board_test.XXXXXX").string();
    dir = mkdtemp(pattern.data());
    assign_first_values(s.st);
    board_dir(s.st) = dir;
    s.st.local_session = TRUE_FLAG;
  }
  ~BoardDirTest() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string slurp(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  FakeClock clock;  // 27 Dec 2026, noon
  FakeConsole console;
  FakeSerialLine line;
  Session s;
  std::string dir;
};

}  // namespace tw::testing
