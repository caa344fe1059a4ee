// The menu prompt: its bytes, and where each menu's time check stands
// against the time-left tag.
#include "core/menu_prompt.h"

#include "core/control.h"
#include "core/tests/io_test_support.h"

namespace tw {
namespace {

using testing::IoTest;
using testing::TempDir;
using namespace std::string_literals;

class MenuPromptTest : public IoTest {
 protected:
  TempDir dir;
  MenuPromptTest() { board_dir(s.st) = dir.path; }
};

TEST_F(MenuPromptTest, TagNameColourSixAndTail) {
  clock.advance(25 * 60);
  show_menu_prompt(s, {.name = "MAIN MENU "});
  EXPECT_EQ(line.sent, "\r\n\0[35 mins] MAIN MENU > "s);
  clear_output();
  use_colour();
  show_menu_prompt(s, {.name = "Select File By Letter ", .new_line = false});
  EXPECT_EQ(line.sent, "\x1b[0;1;37;44m[35 mins]\x1b[0;1;33;40m Select File By Letter \x1b[0;1;36;40m> ");
}

// A caller one minute over the limit whose access change (90 minutes a
// day) waits in UFUPGRAD.DAT: a menu that checks the time before the tag
// ends the call; one that makes the tag first takes the change up and
// goes on, and the tag made again after the check shows the new limit.
TEST_F(MenuPromptTest, TheTimeCheckStandsWhereTheMenuHasIt) {
  struct Case {
    TimeCheck check;
    bool call_ends;
    const char* tag;
  } cases[] = {{TimeCheck::None, false, "[+1 min] "},
               {TimeCheck::BeforeTag, true, ""},
               {TimeCheck::AfterTag, false, "[+1 min] "},
               {TimeCheck::AroundTag, false, "[29 mins] "}};
  clock.advance(61 * 60);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.check));
    s.st.time_limit = 60;
    s.st.caller_lines[UserLine::DailyTimeLimit] = "60";
    s.st.prompt_prefix.clear();
    std::string upgrade;
    for (int n = 1; n <= 27; ++n) upgrade += (n == 1 ? "JOHN DOE"s : n == 21 ? "90"s : "1"s) + "\r\n";
    dir.write("UFUPGRAD.DAT", upgrade);
    bool ended = false;
    try {
      prepare_menu_prompt(s, c.check);
    } catch (const HangUpTransfer&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.call_ends);
    EXPECT_EQ(s.st.prompt_prefix, c.tag);
  }
}

}  // namespace
}  // namespace tw
