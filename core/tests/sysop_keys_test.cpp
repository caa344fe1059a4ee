// The sysop's function keys: chat with CHAT.LOG, the sysop menu, the
// access change of F7 from the local keyboard only, and the two ways of
// ending a call.
#include "core/sysop_keys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/hangup.h"
#include "core/input.h"
#include "core/timekeeping.h"
#include "logon/tests/call_fixture.h"

namespace tw {
namespace {

using testing::CallTest;
using testing::Outcome;
using testing::run_to_end;

// The fixture puts one caller on line in the program MAIN and installs handle_sysop_key as the
// session's key handler. Function keys queued with sysop_presses therefore reach the real handler
// while a prompt or a chat waits for input.
class SysopKeyTest : public CallTest {
 protected:
  SysopKeyTest() {
    make_user_file({user("John Smith")});
    caller_on_line(1, user("John Smith"));
    s.program_name = "MAIN";
    s.sysop_key = handle_sysop_key;
  }
  // Calls the handler directly, as if the key had just been pressed. A handler may also hand over
  // to another program or end the call, so run_to_end reports how it finished as an Outcome
  // instead of a return value.
  Outcome key(int scan) {
    return run_to_end([&] { handle_sysop_key(s, scan); });
  }
};

TEST_F(SysopKeyTest, ChatIsLoggedAndEndsWithF2) {
  // A hundred seconds go by before the chat, so that chat time can be told from the rest of the
  // call. The last check depends on this: the halted seconds must be the online seconds less these
  // 100.
  clock.advance(100);
  // All input is queued before the chat starts and is taken in this order. The closing F2 must
  // come last, after the lines of both sides.
  caller_types("hello sysop\r");
  sysop_presses(SCAN_F1);  // a second F1 during the chat does nothing
  sysop_types("hi there\r");
  sysop_presses(SCAN_F2);
  s.st.chat_requested = TRUE_FLAG;
  EXPECT_EQ(Outcome::Returned, key(SCAN_F1).kind);

  // The log holds two indented heading lines, then what each side typed in the order it was typed,
  // without a mark telling who wrote it.
  const auto log = lines_of("LOGS/CHAT.LOG");
  ASSERT_EQ(4u, log.size());
  EXPECT_EQ(Text(25, ' ') + s.st.today + " - " + s.st.time_now, log[0]);
  EXPECT_EQ(Text(22, ' ') + "Chat With: John Smith", log[1]);
  EXPECT_EQ("hello sysop", log[2]);
  EXPECT_EQ("hi there", log[3]);
  EXPECT_NE(std::string::npos, caller_saw().find("Tarn Sysop ONLINE: "));
  EXPECT_NE(std::string::npos, caller_saw().find("Tarn Sysop OFFLINE."));
  EXPECT_EQ(0, s.st.chat_active);
  EXPECT_EQ(0, s.st.chat_requested);
  EXPECT_GT(s.st.halted_seconds, 0);  // the chat is not charged
  EXPECT_EQ(s.st.halted_seconds, s.st.online_seconds - 100);
}

constexpr int SCAN_F4_UNUSED = 62;  // F4 has no meaning for the board

// However the chat ends, its minutes are not charged: the sysop's way to
// his menu, the end of the call in order, or a line lost while they talk.
TEST_F(SysopKeyTest, AChatLeftWithoutF2IsNotChargedEither) {
  enum class End { SysopMenu, EndInOrder, LineLost };
  // One session serves all three endings, so each pass sets limit, halted time and chat flag
  // afresh. Otherwise the credit of one pass would be added to the next.
  for (End end : {End::SysopMenu, End::EndInOrder, End::LineLost}) {
    SCOPED_TRACE(static_cast<int>(end));
    // F3 can hand over only when the sysop program is found, and an empty file is enough for that.
    put("SYSOP.EXE", "");
    chat_log_switch(s.st) = "NO";
    s.st.key_timeout = 1800;
    s.st.halted_seconds = 0;
    s.st.time_limit = 60;
    s.st.chat_active = 0;
    // Each pass starts with carrier present. Only the LineLost pass drops it, from inside the key
    // handler while the chat is running.
    line.status = MSR_DCD | MSR_DSR | MSR_CTS;
    // F4 (no sysop key) stands for ten minutes of talk here.
    s.sysop_key = [&, end](Session& session, int scan) {
      // The real handler keeps F3 and F9, so the chat is left the same way as outside the test.
      if (scan != SCAN_F4_UNUSED) return handle_sysop_key(session, scan);
      clock.advance(600);
      if (end == End::LineLost) line.status = 0;
    };
    caller_types("hello sysop\r");
    sysop_presses(SCAN_F4_UNUSED);
    if (end == End::SysopMenu) sysop_presses(SCAN_F3);
    if (end == End::EndInOrder) sysop_presses(SCAN_F9);
    // The chat is entered directly here and not through F1. None of the three passes returns from
    // it in the ordinary way.
    const Outcome o = run_to_end([&] { run_sysop_chat(s); });
    switch (end) {
      case End::SysopMenu: EXPECT_TRUE(o.kept("SYSOP")) << o.program; break;
      case End::EndInOrder: EXPECT_TRUE(o.hang_up(HangUpEntry::LogoffScreen)); break;
      case End::LineLost: EXPECT_TRUE(o.hang_up(HangUpEntry::ModemHangUp)); break;
    }
    EXPECT_EQ(0, s.st.chat_active);
    // This is a lower bound, as the chat may take some time beyond the ten minutes. The limit
    // counts whole minutes: 600 seconds are 10, and 60 + 10 = 70.
    EXPECT_GE(s.st.halted_seconds, 600);
    EXPECT_EQ(70, s.st.time_limit) << "the ten minutes stay in the time left";
  }
}

TEST_F(SysopKeyTest, ChatWithoutLoggingWritesNoFile) {
  chat_log_switch(s.st) = "NO";
  caller_types("hello\r");
  sysop_presses(SCAN_F2);
  key(SCAN_F1);
  EXPECT_FALSE(has("LOGS/CHAT.LOG"));
}

// At a one-key prompt F1 only raises sysop_chat and ends the one-key mode. The chat itself is
// started later by run_requested_chat, so chat_active must still be 0 here.
TEST_F(SysopKeyTest, F1AtAOneKeyPromptLeavesTheChatPending) {
  s.st.one_key_mode = TRUE_FLAG;
  key(SCAN_F1);
  EXPECT_EQ(TRUE_FLAG, s.st.sysop_chat);
  EXPECT_EQ(FALSE_FLAG, s.st.one_key_mode);
  EXPECT_EQ(0, s.st.chat_active);
}

// The chat asked for with F1 is taken up when it starts: left by F3 for
// the sysop menu, it is not started again at the next program's prompt.
TEST_F(SysopKeyTest, AChatAskedForAtAPromptIsTakenUpOnceHoweverItEnds) {
  put("SYSOP.EXE", "");
  chat_log_switch(s.st) = "NO";
  for (int end : {SCAN_F2, SCAN_F3}) {
    SCOPED_TRACE(end);
    s.st.sysop_chat = TRUE_FLAG;
    caller_types("hello sysop\r");
    sysop_presses(end);
    // F2 lets the call return true. With F3 the run ends in a hand-over, so the inner check is not
    // reached and the outcome is tested instead.
    const Outcome o = run_to_end([&] { EXPECT_TRUE(run_requested_chat(s)); });
    EXPECT_EQ(end == SCAN_F3, o.kept("SYSOP")) << o.program;
    // The request must be down after F3 too, which leaves the chat without returning. Clearing it
    // only after the chat came back would start a second chat in the next program.
    EXPECT_EQ(FALSE_FLAG, s.st.sysop_chat);
    EXPECT_FALSE(run_requested_chat(s));
  }
}

TEST_F(SysopKeyTest, F2OutsideAChatDoesNothing) {
  // Ten minutes pass first, so that a credit given by mistake would show as halted seconds and a
  // longer limit.
  clock.advance(600);
  const int limit = s.st.time_limit;
  key(SCAN_F2);
  EXPECT_EQ(0, s.st.halted_seconds);
  EXPECT_EQ(limit, s.st.time_limit);
  EXPECT_EQ("", caller_saw());
}

TEST_F(SysopKeyTest, KeysWithoutMeaningDoNothing) {
  for (int scan : {62, 63, 64, 66}) {  // F4, F5, F6, F8
    EXPECT_EQ(Outcome::Returned, key(scan).kind);
  }
  // Both screens are joined, so output on either one fails the check.
  EXPECT_EQ("", caller_saw() + sysop_saw());
}

// One press of F3: the program it is pressed in, whether SYSOP.EXE exists, and the expected
// result. The target is read only for a hand-over and is left empty in the other rows.
struct MenuCase {
  const char* program;
  bool sysop_there;
  Outcome::Kind kind;
  const char* target;
};

class SysopMenuKey : public SysopKeyTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(SysopMenuKey, F3) {
  const MenuCase& c = GetParam();
  s.program_name = c.program;
  if (c.sysop_there) put("SYSOP.EXE", "#!/bin/sh\n");
  // Cleared first, so that ENTRY_MENU afterwards can only come from the key. It is set on the way
  // to MAIN, while a hand-over to SYSOP leaves 0.
  s.st.entry_code = 0;
  const Outcome o = key(SCAN_F3);
  EXPECT_EQ(c.kind, o.kind);
  if (c.kind == Outcome::HandOver) {
    EXPECT_TRUE(o.kept(c.target));
    EXPECT_EQ(std::string(c.target) == "MAIN" ? ENTRY_MENU : 0, s.st.entry_code);
  }
  if (c.kind == Outcome::ResumeMenu) {
    EXPECT_NE(std::string::npos, caller_saw().find(invalid_text(s.st)));
  }
}

// F3 leads from MAIN or FILELIST to SYSOP, and from SYSOP back to MAIN. With no SYSOP.EXE, ROSTER
// goes to MAIN, while MAIN says the choice is invalid and resumes its own menu. TARNWAVE ignores
// the key.
INSTANTIATE_TEST_SUITE_P(
    Programs, SysopMenuKey,
    ::testing::Values(MenuCase{"ROSTER", false, Outcome::HandOver, "MAIN"},
                      MenuCase{"SYSOP", true, Outcome::HandOver, "MAIN"},
                      MenuCase{"MAIN", true, Outcome::HandOver, "SYSOP"},
                      MenuCase{"FILELIST", true, Outcome::HandOver, "SYSOP"},
                      MenuCase{"MAIN", false, Outcome::ResumeMenu, ""},
                      MenuCase{"TARNWAVE", true, Outcome::Returned, ""}),
    [](const auto& tp) {
      // Test names must be unique within a suite. MAIN occurs twice, so the program name alone
      // would not do.
      return std::string(tp.param.program) + (tp.param.sysop_there ? "_with_sysop" : "_without_sysop");
    });

// The sysop's answers to the F7 dialogue, and the state expected after it. The two lines are the
// texts in the user record, which must agree with the numbers the session works with.
struct AccessCase {
  const char* what;
  std::vector<std::string> keys;  // at the local keyboard
  const char* line9;
  const char* line10;
  int time_limit;
  bool still_new;
};

class AccessChange : public SysopKeyTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessChange, F7) {
  const AccessCase& c = GetParam();
  s.st.new_caller = TRUE_FLAG;
  // This level differs from the result expected in each row, so it would be noticed if the
  // dialogue took it. The bytes must also be gone from the line afterwards, or the next prompt
  // would read them.
  line.type("32767\r");  // what the caller types meanwhile counts for nothing
  for (const auto& k : c.keys) sysop_types(k);
  EXPECT_EQ(Outcome::Returned, key(SCAN_F7).kind);
  const auto& L = s.st.caller_lines;
  EXPECT_EQ(c.line9, L[UserLine::MessageLevel]);
  EXPECT_EQ(c.line10, L[UserLine::TransferLevel]);
  // Each level is kept twice, as text in the caller's record and as a number in the state. F7 must
  // change both together.
  EXPECT_EQ(text_value(c.line9), s.st.access_word);
  EXPECT_EQ(text_value(c.line10), s.st.transfer_access);
  EXPECT_EQ(c.time_limit, s.st.time_limit);
  EXPECT_EQ("60", L[UserLine::DailyTimeLimit]);  // the limit changes for this call only
  EXPECT_EQ(c.still_new, s.st.new_caller != 0);
  EXPECT_TRUE(line.incoming.empty());
  EXPECT_EQ(std::string::npos, caller_saw().find("Level"));  // all on the local screen
}

// In the row asked again, 99999 and x1 are refused, 5 is entered and rejected with N, then 6 is
// confirmed. Enter keeps the transfer level and A leaves, yet the 6 stays. Of the two rows that
// abort after a new level, 6 ends the new-caller state and 0 does not.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, AccessChange,
    ::testing::Values(AccessCase{"abort_at_once", {"A"}, "7", "1", 60, true},
                      AccessCase{"no_at_once", {"N"}, "7", "1", 60, true},
                      AccessCase{"all_three", {"Y", "9\r", "Y", "3\r", "Y", "90\r", "Y"}, "9", "3", 90, false},
                      AccessCase{"enter_keeps_values", {"\r", "\r", "\r", "\r", "\r", "\r", "\r"}, "7", "1", 60,
                                 false},
                      AccessCase{"out_of_range_asked_again",
                                 {"Y", "99999\r", "x1\r", "5\r", "N", "6\r", "Y", "\r", "A"},
                                 "6",
                                 "1",
                                 60,
                                 false},
                      AccessCase{"validation_abort_keeps_new_caller", {"Y", "0\r", "Y", "\r", "A"}, "0", "1", 60, true}),
    [](const auto& tp) { return std::string(tp.param.what); });

// A function key pressed while F7 asks its questions is not lost: it acts
// at the key wait after the dialogue.
TEST_F(SysopKeyTest, AFunctionKeyPressedDuringTheAccessChangeActsAfterIt) {
  // F9 is queued ahead of the N, so it arrives while the dialogue is asking. F7 must still return
  // normally, and only the next key wait ends the call.
  sysop_presses(SCAN_F9);
  sysop_types("N");
  EXPECT_EQ(Outcome::Returned, key(SCAN_F7).kind);
  EXPECT_TRUE(run_to_end([&] { read_menu_key(s); }).hang_up(HangUpEntry::LogoffScreen));
}

TEST_F(SysopKeyTest, F9EndsTheCallInOrder) {
  s.st.auto_pause = 1;
  const Outcome o = key(SCAN_F9);
  EXPECT_TRUE(o.hang_up(HangUpEntry::LogoffScreen));
  EXPECT_EQ(1, s.st.orderly_logoff);
  EXPECT_EQ(1, s.st.saved_auto_pause);
}

TEST_F(SysopKeyTest, F10EndsTheSessionAtOnce) {
  put("SYSOPUF.DAT", "");
  // F10 must leave the ordinary user file unchanged in both passes, so its bytes are kept for
  // comparison.
  const std::string user_file = slurp("userfile.dat");
  // The ordinary caller goes first, while SYSOPUF.DAT is still empty. After the sysop's pass it
  // has 37 lines, and a wrong write for the caller could no longer be seen.
  for (bool sysop : {false, true}) {
    SCOPED_TRACE(sysop);
    // Only the sysop key makes the sysop: a caller of that name is not him.
    caller_on_line(sysop ? 0 : 1, user("Tarn Sysop"));
    s.st.sysop_session = sysop ? TRUE_FLAG : FALSE_FLAG;
    s.st.auto_pause = 0;
    EXPECT_TRUE(key(SCAN_F10).fresh("TARNWAVE.EXE"));
    const auto sysop_file = lines_of("SYSOPUF.DAT");
    EXPECT_EQ(sysop, !sysop_file.empty());
    if (sysop) {
      ASSERT_EQ(37u, sysop_file.size());
      EXPECT_EQ(s.st.today, sysop_file[11]);
      EXPECT_EQ("0", sysop_file[18]);
    }
    EXPECT_EQ(user_file, slurp("userfile.dat"));
    EXPECT_FALSE(has("CALLER.LOG"));
  }
}

TEST_F(SysopKeyTest, ASysopToolKeepsOffTheLineOfACallerWhoMayNotDriveIt) {
  struct Case {
    const char* who;
    int access;
    bool sysop_session;
    bool line_drives;
  } cases[] = {{"ordinary caller", 7, false, false},
               {"pending application", -1, false, false},
               {"caller with the sysop's right", RIGHT_SYSOP | 7, false, true},
               {"the sysop's own session", 7, true, true}};
  // The pending application is the subtle row: -1 has all its bits set, so a bare bit test would
  // find the sysop's right in it. The line must stay shut all the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    s.st.access_word = c.access;
    s.st.sysop_session = c.sysop_session ? TRUE_FLAG : FALSE_FLAG;
    line.sent.clear();
    keep_sysop_tool_local(s);
    // Both sides answer, each with a different letter, so the reply shows whose keyboard was
    // heard.
    caller_types("N");
    sysop_types("V");
    print_line(s, "Userfile #2");
    EXPECT_EQ(Outcome::Returned, run_to_end([&] { read_menu_key(s); }).kind);
    EXPECT_EQ(c.line_drives ? "N" : "V", s.st.reply);
    EXPECT_EQ(c.line_drives, caller_saw().find("Userfile #2") != std::string::npos);
    // The answer that was not taken may still be queued. Left there, it would answer the next
    // case's key wait.
    clock.answers.clear();
    s.pending_keys.clear();
  }

  // A chat is with the caller; the line shuts again after it, and opens
  // for the end of the call.
  s.st.access_word = 7;
  // The last case ran as the sysop's own session, so this flag must be lowered before the tool
  // decides again whether to shut the line.
  s.st.sysop_session = FALSE_FLAG;
  keep_sysop_tool_local(s);
  chat_log_switch(s.st) = "NO";
  line.sent.clear();
  caller_types("hello\r");
  sysop_presses(SCAN_F2);
  key(SCAN_F1);
  EXPECT_NE(std::string::npos, caller_saw().find("Tarn Sysop ONLINE: "));
  EXPECT_NE(std::string::npos, caller_saw().find("hello"));
  EXPECT_TRUE(s.line_shut);
  run_to_end([&] { run_hang_up_sequence(s, HangUpEntry::ModemHangUp); });
  EXPECT_FALSE(s.line_shut);
}

// The tool decides about the line once, before the change. It is not asked again afterwards, so
// the access change itself must shut or open the line.
TEST_F(SysopKeyTest, AnAccessChangeInsideASysopToolShutsOrOpensTheLineAtOnce) {
  struct Case {
    const char* how;
    int before;
    int after;
  } cases[] = {{"F7", RIGHT_SYSOP | 7, 7}, {"F7", 7, RIGHT_SYSOP | 7}, {"UFUPGRAD.DAT", RIGHT_SYSOP | 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " to " + std::to_string(c.after));
    s.st.access_word = c.before;
    // The level is set as text as well as a number, so that the record and the session agree
    // before the change.
    s.st.caller_lines[UserLine::MessageLevel] = plain_number(c.before);
    keep_sysop_tool_local(s);
    if (std::string(c.how) == "F7") {
      // Yes, the new level, correct; the transfer access kept, then Abort.
      for (const std::string& k : std::vector<std::string>{"Y", plain_number(c.after) + "\r", "Y", "\r", "A"})
        sysop_types(k);
      EXPECT_EQ(Outcome::Returned, key(SCAN_F7).kind);
    } else {
      std::string upgrade;
      for (int n = 1; n <= 27; ++n)
        upgrade += (n == 1 ? "John Smith" : n == 9 ? plain_number(c.after) : "1") + "\r\n";
      put("UFUPGRAD.DAT", upgrade);
      show_time_left_prefix(s);
    }
    // Stops here if the change did not take effect, since the checks below would then test the old
    // access.
    ASSERT_EQ(c.after, s.st.access_word);
    const bool drives = has_right(c.after, RIGHT_SYSOP);
    line.sent.clear();
    caller_types("N");
    sysop_types("V");
    print_line(s, "Userfile #2");
    EXPECT_EQ(Outcome::Returned, run_to_end([&] { read_menu_key(s); }).kind);
    EXPECT_EQ(drives ? "N" : "V", s.st.reply);
    EXPECT_EQ(drives, caller_saw().find("Userfile #2") != std::string::npos);
    clock.answers.clear();
    s.pending_keys.clear();
  }
}

TEST_F(SysopKeyTest, AccessMessages) {
  show_access_denied(s);
  show_sysop_only(s);
  // The NUL is added as a single character because a plain literal converted to a string would end
  // at it.
  EXPECT_EQ(std::string("\r\n") + '\0' + "Access not authorized.\r\n" + "\r\n" + '\0' + "System Operators only.\r\n",
            caller_saw());
}

}  // namespace
}  // namespace tw
