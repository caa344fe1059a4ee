// ROSTER's prompt loop and record view: browsing wraps at both ends, the
// two-column view, the password kept off the caller's line and masked on
// the local screen, the menu screen and the hand-back to the sysop menu.
#include <gtest/gtest.h>

#include "core/config_items.h"
#include "sysop/roster/roster.h"
#include "sysop/roster/tests/user_board.h"

namespace tw::testing {
namespace {

// Runs ROSTER's commands against the board built by UserBoard and checks what they leave in three
// places: the console output, the session state and USERFILE.DAT. A test writes its records first
// and sets scan_record_number where the starting record matters. It then either passes a key
// straight to run_user_command or queues keys for the code that reads them itself. Console output
// piles up until a test clears it, so a check for absent text covers everything since the last
// clear.
class EditorTest : public UserBoard {
 protected:
  // Each name ends in its record number, so a test can tell from the name alone which record was
  // loaded.
  void five_users() {
    std::vector<Lines> users;
    for (int k = 1; k <= 5; ++k) users.push_back(user_lines("User Number" + std::to_string(k)));
    write_user_file(users);
  }
  void command(const std::string& key) {
    run([&](Session& ss) { run_user_command(ss, key); });
  }
};

TEST_F(EditorTest, BrowsingWrapsAtBothEnds) {
  five_users();
  // An empty key acts like N: from 2 it shows 3. V shows the current record, but a counter outside
  // the file is brought back in first: 0 goes to the last record, 5, and 7 goes to the first.
  struct Case {
    int from;
    const char* key;
    int shown;
  } cases[] = {{1, "P", 5}, {5, "N", 1}, {0, "V", 5}, {2, "", 3}, {3, "V", 3}, {7, "V", 1}};
  for (const auto& c : cases) {
    s.st.scan_record_number = c.from;
    console.output.clear();
    command(c.key);
    EXPECT_EQ(s.st.scan_record_number, c.shown) << c.from << " " << c.key;
    EXPECT_NE(screen().find("Userfile #" + std::to_string(c.shown) + "\r\n\r\n"), std::string::npos);
    EXPECT_EQ(s.st.work_record[UserLine::UserName], "User Number" + std::to_string(c.shown));
  }
}

TEST_F(EditorTest, EmptyUserFileShowsNotFound) {
  // A leftover name is planted so that the check below proves the failed lookup clears the work
  // record.
  s.st.work_record[UserLine::UserName] = "Left Over";
  for (const char* key : {"N", "P", "V"}) {
    console.output.clear();
    command(key);
    EXPECT_EQ(screen(), "\r\nnot found.\r\n") << key;
    EXPECT_EQ(s.st.work_record[UserLine::UserName], "");
    // Only N starts from the fixture's 0; P and V start from the 1 that the key before them left.
    EXPECT_EQ(s.st.scan_record_number, 1);
  }
}

TEST_F(EditorTest, RecordViewHasTwoColumns) {
  // The left column is 37 wide: a 12-character label and 25 for the value. The 30-character level
  // overruns it by five and is not cut, so Address follows with no gap.
  Lines u = user_lines("Ann Lee", {{2, std::string(30, 'a')}, {9, "A Level Of Thirty Characters!!"}, {23, "1234"}});
  write_user_file({u, blank_lines()});
  s.st.scan_record_number = 1;
  command("V");
  const std::string view = screen();
  const std::string expected_top =
      "\r\nUserfile #1\r\n\r\n"
      "System Stats:                        Personal Info:\r\n" +
      std::string(75, '-') + "\r\n" + "Name      : Ann Lee                  Password  : ________\r\n" +
      "Msg Level : A Level Of Thirty Characters!!Address   : " + std::string(30, 'a') + "\r\n" +
      "Xfer Level: 1                        City      : Springfield\r\n";
  EXPECT_EQ(view.substr(0, expected_top.size()), expected_top);
  EXPECT_NE(view.find("Reads     : 3                        Birthday  : 1234\r\n"), std::string::npos);
  EXPECT_NE(view.find("Uploads   : 0                        Computer  : Linux PC\r\n"), std::string::npos);
  // First Call has no partner on the right, yet its value is still padded to the full column.
  EXPECT_NE(view.find("First Call: 01 Jan 25                \r\n"), std::string::npos);
  EXPECT_EQ(view.find("SECRET"), std::string::npos);

  // A deleted record shows its labels with blank values.
  console.output.clear();
  command("N");
  EXPECT_NE(screen().find("Name      :                          Password  :  \r\n"), std::string::npos);
}

// Fields a caller typed reach the sysop's screen filtered: a status
// request or a window title there cannot make his terminal answer into
// ROSTER; the board's own characters stay.
TEST_F(EditorTest, CallersFieldsReachTheScreenFiltered) {
  // The literals are split after \xB0 because the f of "field" would otherwise be read as another
  // hex digit.
  write_user_file({user_lines("Ann\x1b]0;owned\x07 Lee", {{3, "Spring\x1b[6n\xB0" "field"}, {24, "PC\x1b[c"}}),
                   user_lines("Bob Ray", {{3, "Spring\x1b[6n\xB0" "field"}})});
  s.st.scan_record_number = 1;
  command("V");
  // Queued before the command runs, since D stops to ask its question and N has to be waiting
  // there.
  type("N");
  command("D");
  // The edit offers each line as it is: echoed filtered too.
  s.st.scan_record_number = 2;
  // Twenty-four ENTERs pass over the offered lines; the A then answers the closing question.
  type(std::string(24, '\r') + "A");
  run(edit_user_record);
  const std::string& shown = screen();
  for (const char* request : {"\x1b[6n", "\x1b]0;", "\x1b[c"}) EXPECT_EQ(shown.find(request), std::string::npos);
  EXPECT_NE(shown.find("City      : Spring\xB0" "field\r\n"), std::string::npos);
  // The whole title sequence goes, its text "owned" included, which leaves "Ann Lee".
  EXPECT_NE(shown.find("Delete Ann Lee's Userfile"), std::string::npos);
  EXPECT_EQ(user_file()[0][2], "Spring\x1b[6n\xB0" "field") << "the record keeps what it holds";
}

TEST_F(EditorTest, PasswordNeverReachesTheLineNorTheScreenInTheClear) {
  const Text stored = make_stored_password("SECRET");
  // One record holds the password as plain text, the other in its stored form, so both kinds go
  // through the same checks.
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Ray", {{8, stored}})});
  go_remote();
  for (int n : {1, 2}) {
    s.st.scan_record_number = n;
    console.output.clear();
    line.sent.clear();
    command("V");
    // Shows that the view did go out on the line; without it the absence checks below would pass
    // on an empty one.
    EXPECT_NE(readable(line.sent).find("Name      : "), std::string::npos);
    EXPECT_NE(readable(line.sent).find("Password  : \r\n"), std::string::npos);
    // Eight underscores appear for both records, so the mask does not give away the password's
    // length.
    EXPECT_NE(screen().find("Password  : ________\r\n"), std::string::npos);
    for (const std::string* where : {&line.sent, &console.output}) {
      EXPECT_EQ(where->find("SECRET"), std::string::npos);
      EXPECT_EQ(where->find("$y$"), std::string::npos);
    }
  }
}

TEST_F(EditorTest, MenuScreenAndUnknownKeysLeaveTheCurrentRecord) {
  five_users();
  write(root / "UEM", "User editor plain\r\n");
  write(root / "UEM.ANS", "User editor colour\r\n");
  s.st.scan_record_number = 3;
  type("?X");  // the menu screen, then an unknown key at the prompt
  run(run_user_editor_once);
  EXPECT_NE(screen().find("User editor plain"), std::string::npos);
  EXPECT_NE(screen().find("UFILE EDITOR > "), std::string::npos);
  EXPECT_NE(screen().find("Invalid command!"), std::string::npos);
  EXPECT_EQ(s.st.scan_record_number, 3);

  // With ANSI on, the same ? key picks UEM.ANS instead of UEM.
  s.st.ansi_mode = 1;
  apply_ansi_setting(s);
  console.output.clear();
  type("?V");
  run(run_user_editor_once);
  EXPECT_NE(screen().find("User editor colour"), std::string::npos);
  EXPECT_EQ(s.st.scan_record_number, 3);
}

TEST_F(EditorTest, MAndQGoBackToTheSysopMenuWhenItIsThere) {
  for (const char* key : {"M", "Q"}) {
    console.output.clear();
    // An empty name means no program took over: without SYSOP on the board, both keys count as
    // unknown.
    EXPECT_EQ(handed_over_to([&](Session& ss) { run_user_command(ss, key); }), "") << key;
    EXPECT_NE(screen().find("Invalid command!"), std::string::npos);
  }
  add_program("SYSOP");
  for (const char* key : {"M", "Q"}) {
    // Set again for each key, so that a change made by M could not carry over into Q's check.
    s.st.entry_code = 12;
    EXPECT_EQ(handed_over_to([&](Session& ss) { run_user_command(ss, key); }), "SYSOP") << key;
    EXPECT_EQ(s.st.entry_code, 12);  // no entry code of its own
  }
}

}  // namespace
}  // namespace tw::testing
