// A session over fakes with a scratch board directory, for the tests of
// the program start, the hand-over and the error trap.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/config_items.h"
#include "core/control.h"
#include "core/program.h"
#include "core/session.h"

namespace tw::testing {

class FoundationTest : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeConsole console;
  FakeSerialLine line;
  // The session works on the three fakes above, so they are declared first: members are built in
  // order and destroyed in reverse.
  Session s{clock, console, line};
  std::string dir;
  int menu_points = 0;

  FoundationTest() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/twfoundXXXXXX";
    dir = mkdtemp(tmpl);
    // The defaults go in first; the board directory and caller name below then replace theirs.
    assign_first_values(s.st);
    board_dir(s.st) = dir;
    s.st.caller_name = "JOHN DOE";
    start_program(s, "MAIN", ProgramHooks{});
    // Counts the visit, then throws so that control unwinds to the test instead of entering a
    // menu.
    s.main_menu_point = [this](Session&) {
      ++menu_points;
      throw ResumeMenuTransfer{};
    };
  }
  ~FoundationTest() override { std::filesystem::remove_all(dir); }

  // A missing file reads as an empty string.
  std::string read(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& name, const std::string& bytes, bool executable = false) const {
    // The temporary stream closes at the end of this statement, before the permissions change.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    if (executable) std::filesystem::permissions(dir + "/" + name, std::filesystem::perms::owner_all);
  }
};

}  // namespace tw::testing
