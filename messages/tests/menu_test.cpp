// The message-area menu: the current base, the base list, the command
// table with its refusals and hand-overs, and the posting rights.
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "messages/tests/message_fixture.h"

namespace tw::testing {
namespace {

// Drives the message-area menu with queued keys and checks the screen, the base the caller ends in
// and the way the menu is left. Each test changes the session first, then starts the area from its
// beginning. A refused key returns to the menu, so the key string needs a further key that leaves
// it, mostly M. A string that is too long also fails, because the run accepts no unused keys.
class Menu : public MessageBoard {};

TEST_F(Menu, FirstEntryPicksTheLowestOpenBase) {
  s.st.current_base = 0;
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 2 | 16;  // bases 2 and 5
  // The first 5 moves from base 2 to base 5, the second names the base already current and is
  // refused, and M leaves.
  const Outcome o = menu("55M");
  EXPECT_TRUE(shown("Linux [2] >"));
  EXPECT_TRUE(shown("Hardware [5] >"));
  EXPECT_EQ(count_shown("Invalid command!"), 1u) << "the digit of the current base";
  EXPECT_EQ(o.kind, Outcome::HandOver);
  EXPECT_EQ(o.program, "MAIN.EXE");
  EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
  EXPECT_EQ(s.st.current_base, 5);
}

TEST_F(Menu, DigitsNameTheirBasesZeroIsTen) {
  // Base n has the bit with value 2 to the power n - 1, so 512 opens base 10 and 1 opens base 1.
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 512 | 1;
  menu("0" "3" "M");
  EXPECT_TRUE(shown("Private [10] >"));
  EXPECT_EQ(count_shown("Invalid command!"), 1u) << "base 3 is closed";
  EXPECT_EQ(s.st.current_base, 10);
}

TEST_F(Menu, BaseListLeavesOutTheCurrentAndClosedBases) {
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 1 | 4 | 512;
  write(root / "MBM", "The message menu\r\n");
  s.st.continuous_read = TRUE_FLAG;
  menu("?M");
  const std::string sc = screen();
  EXPECT_EQ(sc.find("[1] General"), std::string::npos);
  // One search string covers both lines, which proves that nothing is listed between base 3 and
  // base 10, and that base 10 appears under its key 0.
  EXPECT_NE(sc.find("[3] Programming\r\n[0] Private\r\n"), std::string::npos) << sc;
  EXPECT_EQ(sc.find("[2]"), std::string::npos);
  EXPECT_TRUE(shown("The message menu"));
  // The prompt follows at once, without a pass of the loop top.
  EXPECT_EQ(count_shown("General [1] >"), 2u);
  EXPECT_EQ(count_shown("Invalid command!"), 0u);
}

TEST_F(Menu, AutoPauseTwiceComesBack) {
  s.st.auto_pause = 1;
  menu("**M");
  EXPECT_TRUE(shown("Auto Pause off."));
  EXPECT_TRUE(shown("Auto pause on."));
  EXPECT_EQ(s.st.auto_pause, 1);
}

// One key press with the rights and the program file it meets, and the outcome expected.
struct HandOverCase {
  const char* what;
  const char* key;
  int access;
  const char* program_file;  // put into the board directory, "" for none
  const char* handed_to;     // "" when refused (then M ends the run)
  const char* refusal;
};

TEST_F(Menu, SectionKeysTestTheirTargetFirst) {
  const HandOverCase cases[] = {
      {"X with XFER", "X", 0, "XFER.EXE", "XFER", ""},
      {"X without XFER", "X", 0, "", "", "Invalid command!"},
      {"^ without the sysop right", "^", 0, "SYSOP.EXE", "", "System Operators only."},
      {"^ for the sysop", "^", RIGHT_SYSOP, "SYSOP.EXE", "SYSOP", ""},
      {"^ for the sysop, no SYSOP", "^", RIGHT_SYSOP, "", "", "Invalid command!"},
      {"Q like M", "Q", 0, "", "MAIN.EXE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_screen_log();
    // The cases share one board directory, so a program file from the case before would turn a
    // refusal into a hand-over.
    fs::remove(root / "XFER.EXE");
    fs::remove(root / "SYSOP.EXE");
    if (*c.program_file) write(root / c.program_file, "");
    s.st.access_word = RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS | c.access;
    // No menu exit sets 99, so a hand-over that writes the entry code shows up.
    s.st.entry_code = 99;
    // M is added only after a refusal. After a hand-over it would stay unread in the queue and
    // fail the run.
    const Outcome o = menu(std::string(c.key) + (*c.handed_to ? "" : "M"));
    ASSERT_EQ(o.kind, Outcome::HandOver);
    EXPECT_EQ(o.program, *c.handed_to ? c.handed_to : "MAIN.EXE");
    if (*c.refusal) {
      EXPECT_TRUE(shown(c.refusal));
    }
    // Leaving for MAIN.EXE does set the entry code, so those cases are left out.
    if (o.program != "MAIN.EXE") {
      EXPECT_EQ(s.st.entry_code, 99) << "the entry code is left as it was";
    }
  }
}

TEST_F(Menu, MainMissingRefusesM) {
  fs::remove(root / "MAIN.EXE");
  write(root / "XFER.EXE", "");
  // M is refused while its program is gone and the menu stays open; X, whose program exists, then
  // ends the visit.
  const Outcome o = menu("MX");
  EXPECT_EQ(o.program, "XFER");
  EXPECT_TRUE(shown("Invalid command!"));
}

TEST_F(Menu, HelpAndInvalidKeysGoBackToTheLoopTop) {
  write(root / "MBHELP", "How to read\r\n");
  // Set beforehand so that the 0 at the end proves a pass through the loop top, which clears it.
  s.st.continuous_read = TRUE_FLAG;
  menu("HKM");
  EXPECT_TRUE(shown("How to read"));
  EXPECT_TRUE(shown("Invalid command!"));
  EXPECT_EQ(s.st.continuous_read, 0);
}

struct RightsCase {
  const char* what;
  const char* name;
  int new_caller;
  int posts_left;
  int extra_right;
  const char* refusal;  // "" when the post begins
};

TEST_F(Menu, PostingRights) {
  const RightsCase cases[] = {
      {"guest with posts left", "Guest Caller", 0, 5, 0, "Access not authorized."},
      {"guest in other case", "GUEST CALLER", 0, 5, 0, "Access not authorized."},
      {"new caller", "John Smith", TRUE_FLAG, 5, 0, "Access not authorized."},
      {"no posts left", "John Smith", 0, 0, 0, "You've posted your limit here."},
      {"no posts left, no post limit", "John Smith", 0, 0, RIGHT_NO_POST_LIMIT, ""},
      {"posts left", "John Smith", 0, 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_screen_log();
    log_on(c.name, RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS | c.extra_right);
    // log_on leaves this flag alone, so it is set for each case; otherwise the new caller's value
    // would carry over to the cases after it.
    s.st.new_caller = c.new_caller;
    s.st.posts_left[1] = c.posts_left;
    // A post that begins is left at its empty addressee.
    menu(std::string("P") + (*c.refusal ? "" : "\x18\r") + "M");
    EXPECT_EQ(shown("Post General Message"), !*c.refusal);
    if (*c.refusal) {
      EXPECT_TRUE(shown(c.refusal));
    }
  }
}

TEST_F(Menu, OfflinePacketQuestion) {
  fill(1, 1, 2);
  set_index({2});
  // N declines the packet and returns to the menu, where M leaves.
  menu("ZNM");
  EXPECT_TRUE(shown("Ready to ZIP up all the new messages and DL them? (Y/n)? > "));
  EXPECT_EQ(last_read(1), 0) << "No changes nothing";
  EXPECT_FALSE(shown("Collecting all new messages"));
  // Enter starts it; a local caller without PKZIP gets no archive, and the
  // pointers go back.
  clear_screen_log();
  menu("Z\rM");
  EXPECT_TRUE(shown("Collecting all new messages... Get ready to DL the file TARNMSGS.ZIP"));
  EXPECT_TRUE(shown("Adding 2 General messages"));
  EXPECT_TRUE(shown("That's all!"));
  EXPECT_EQ(last_read(1), 0);
  // The same message area serves later visits, so a mode left on would carry over into them.
  EXPECT_EQ(m.offline_mode, 0);
}

TEST_F(Menu, TimeUpEndsTheCall) {
  s.st.access_word = MESSAGE_BASE_BITS;
  s.st.time_limit = 10;
  // 20 minutes against a limit of 10, without the right that lifts the limit: the call ends before
  // a key is read, hence the empty key string.
  s.st.minutes_before = 20;
  const Outcome o = menu("");
  EXPECT_EQ(o.kind, Outcome::HangUp);
  EXPECT_TRUE(shown("Daily time limit exceeded!"));
}

TEST_F(Menu, LeavingWritesTheDaysPostsAndReadsToTheStatusLog) {
  const auto status_line = [this](int n) {
    std::istringstream in(read(root / "STATUS.LOG"));
    std::string l;
    // Counts lines from 1, so status_line(7) is the seventh line of the log.
    for (int i = 0; i < n && std::getline(in, l);) ++i;
    return l.substr(0, l.find('\r'));
  };
  // By the hand-over to MAIN.
  set_index({1});
  fill(1, 1, 1);
  // Posts one message with the text Hi, then reads the new messages with N and leaves with M, for
  // one post and one read in the log.
  menu("P\r\rYHi\r\rS" "N\r" "M");
  EXPECT_EQ(status_line(7), "1");
  EXPECT_EQ(status_line(8), "1");
  // By the end of the call: the time runs out after a post.
  s.st.access_word = MESSAGE_BASE_BITS;
  // The time jumps only once the text that confirms the save is on the screen, so the post is
  // complete before the limit ends the call.
  console.when_shown("saved.", [this] { s.st.minutes_before = 10000; });
  EXPECT_EQ(menu("P\r\rYHi\r\rS").kind, Outcome::HangUp);
  // The second visit adds to the day's count: 1 from before plus 1 makes 2.
  EXPECT_EQ(status_line(7), "2");
}

TEST_F(Menu, AbortedLogOffComesBackToTheLoopTop) {
  s.st.continuous_read = TRUE_FLAG;
  // G starts the log-off, A aborts it, and M then leaves from the menu.
  const Outcome o = menu("GAM");
  EXPECT_TRUE(shown("Log off - "));
  EXPECT_EQ(o.program, "MAIN.EXE");
  EXPECT_EQ(s.st.continuous_read, 0);
}

TEST_F(Menu, CallerWithoutBasesStaysInBaseZero) {
  s.st.current_base = 0;
  s.st.access_word = RIGHT_NO_TIME_LIMIT;
  // Even base 1 is refused, as no base bit is set, but M still works.
  menu("1M");
  EXPECT_TRUE(shown(" [0] >"));
  EXPECT_TRUE(shown("Invalid command!"));
  EXPECT_EQ(s.st.current_base, 0);
}


// Base 1 is taken away while the caller sits at a prompt: by the sysop's
// F7, or by a level change that takes effect at the prompt. The key the
// caller presses next is refused and the caller lands in the first base
// still open.
TEST_F(Menu, AccessTakenAwayDuringTheVisitRefusesTheBase) {
  struct Case {
    const char* what;
    std::string before;  // keys before the change
    bool by_f7;          // else a level change at the read prompt
    std::string after;
  } cases[] = {
      {"F7 at the menu, then P", "", true, "P"},
      {"F7 at the menu, then N", "", true, "N"},
      {"F7 at the read prompt", "N", true, ""},
      {"level change at the read prompt, then R", "N", false, "R"},
      {"level change at the read prompt, then E", "N", false, "E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_screen_log();
    log_on("John Smith", RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS);
    s.st.caller_lines[UserLine::MessageLevel] = plain_number(s.st.access_word);
    s.st.caller_lines[UserLine::TransferLevel] = "1";
    s.st.current_base = 1;
    set_index({1});
    fill(1, 1, 1);
    s.st.last_read[1] = 0;
    const int without_base_1 = s.st.access_word & ~s.st.access_bits[1];
    type(c.before);
    if (c.by_f7) {
      clock.pending.push_back(Key{0, SCAN_F7, KeySource::Local});
      type("Y" + plain_number(without_base_1) + "\rY" "\rA");
    } else {
      console.when_shown("MESSAGE READ > ", [this, without_base_1] { s.st.access_word = without_base_1; });
    }
    type(c.after + "M");
    const Outcome o = run([this] { start_message_area(s, m); });
    EXPECT_EQ(o.kind, Outcome::HandOver);
    EXPECT_EQ(s.st.access_word, without_base_1);
    EXPECT_TRUE(shown("Access not authorized."));
    EXPECT_FALSE(shown("Post General Message"));
    EXPECT_FALSE(shown("Post Public Reply"));
    EXPECT_FALSE(shown("Private Reply by Mail"));
    EXPECT_EQ(count_shown("Checking for NEW"), c.before.empty() ? 0u : 1u);
    EXPECT_EQ(index()[0], 1);
    EXPECT_TRUE(shown("Linux [2] > ")) << "moved to the first base still open";
  }
}

}  // namespace
}  // namespace tw::testing
