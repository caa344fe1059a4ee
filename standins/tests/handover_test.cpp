// The outside programs in a real chain of hand-overs: the state goes in,
// the program runs from the board directory, and MAIN gets the state back
// with ENTRY_MENU.
#include <gtest/gtest.h>

#include <filesystem>

#include "standins/tests/tool_run.h"

namespace tw::testing {
namespace {

namespace fs = std::filesystem;

TEST(OutsideHandOver, OutsideSectionsHandTheCallerBackToMain) {
  struct Case {
    const char* program;
    const char* says;
  } cases[] = {
      {"DOORS", "The DOORS section is not installed on this board."},
      {"DATABASE", "The DATABASE section is not installed on this board."},
      {"RINGBACK", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir board;
    fs::copy_file(HANDOVER_PROBE, board / "MAIN");
    fs::permissions(board / "MAIN", fs::perms::owner_all);
    fs::create_symlink(std::string(BOARD_BIN_DIR) + "/" + c.program, board / c.program);
    // The probe stands in for the board program that hands over.
    ToolRun r = run_tool(HANDOVER_PROBE, {c.program}, board.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(read_file(board / "PROBE.OUT"), "1\nJOHN DOE\n5\n");
  }
}

}  // namespace
}  // namespace tw::testing
