// The user-file tools end to end, each reached from the sysop menu in the
// sysop's own session (logged on at the waiting screen):
// - ROSTER: a user found by name has his message level edited; back from
//   the sysop menu the editor shows the same record.
// - PURGEKIT: one user found by name is deleted and her letters removed,
//   the guest is listed and kept; the new user file is installed, the old
//   one kept as UFORIG.DAT, and M leads to MAIN's menu.
// And with an ordinary caller on line: the sysop presses F3 and runs
// ROSTER, PURGEKIT and CATALOG at the keyboard; the caller's keys choose
// nothing meanwhile and no other member's record reaches his line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kSysopMenu = "Sysop command > ";
const char* const kEditor = "UFILE EDITOR > ";
const char* const kPurgeMenu = "Mass Delete/Update MENU > ";

class SysopToolScenario : public BoardScenario {
 protected:
  // The board with these members, the sysop logged on at the sysop menu.
  void start(std::initializer_list<const char*> programs, const std::vector<Member>& members) {
    if (auto p = missing_program(programs); !p.empty()) GTEST_SKIP() << p << " is not built";
    write_sysop_record(board, {.name = "Tarn Sysop", .password = "SYSOPPW", .message_level = "32767"});
    write_user_file(board, members);
    // The sysop's keys wait for a quiet screen, which the online clock of
    // his session leaves only at a slow pace.
    StartOptions o;
    o.speed = 5;
    start_board(o);
    sysop->type("S");
  }
  void answer(const std::string& prompt, const std::string& keys) { BoardScenario::answer(*sysop, prompt, keys); }
};

TEST_F(SysopToolScenario, RosterFindsAndEditsAUserAndShowsTheRecordAgain) {
  start({"TARNWAVE", "SYSOP", "ROSTER"},
        {{.name = "Ann Lee", .password = "ANNPW", .message_level = "3"}, {.name = "John Smith", .password = "SECRET"}});
  answer(kSysopMenu, "R");
  answer(kEditor, "F");
  answer("Select Search Criteria > ", "N");
  answer("Enter Match > ", "smith\r");
  ASSERT_TRUE(sysop->expect("Userfile #2", 20));
  ASSERT_TRUE(sysop->expect("Password  : ________"));
  answer("[N]ext, [E]dit, [D]elete, [A]bort? > ", "E");
  ASSERT_TRUE(sysop->expect("Edit Userfile # 2- ENTER leaves the field unchanged. Ctrl-C will exit.", 20));
  // ENTER keeps fields 1 to 8 (nothing discards the keys between fields),
  // then a new level, and Ctrl-C goes on to the confirmation.
  answer("Name      : ", "\r\r\r\r\r\r\r\r15\r\x03");
  ASSERT_TRUE(sysop->expect("Msg Level : 15", 20));
  answer("Correct (Y/n/abort)? ", "Y");
  ASSERT_TRUE(sysop->expect("Resaving John Smith's edited userfile... ", 20));
  answer("Want to change user's access now? ", "N");

  // The record stays the current one across the visit to the sysop menu.
  answer(kEditor, "Q");
  answer(kSysopMenu, "R");
  answer(kEditor, "V");
  ASSERT_TRUE(sysop->expect("Userfile #2", 20));
  ASSERT_TRUE(sysop->expect("Msg Level : 15"));
  answer(kEditor, "M");
  ASSERT_TRUE(sysop->expect(kSysopMenu, 20));

  const std::string users = board.read_file("USERFILE.DAT");
  const auto john = file_record(users, 2);
  ASSERT_EQ(john.size(), 37u);
  EXPECT_EQ(john[0], "John Smith");
  EXPECT_EQ(john[8], "15");
  EXPECT_EQ(john[7].rfind("$y$", 0), 0u);  // the password in stored form
  EXPECT_EQ(users.find("SECRET"), std::string::npos);
  EXPECT_EQ(file_record(users, 1)[0], "Ann Lee");
  // The next start of the board rebuilds the key file.
  EXPECT_EQ(::access(board.file("SORTUF.FLG").c_str(), F_OK), 0);
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

TEST_F(SysopToolScenario, PurgekitDeletesAUserByNameAndGoesToMain) {
  board.write_file("MAIL/0001.001", "To  : Sue Lee\r\n");
  board.write_file("MAIL/0003.001", "To  : Ann Smith\r\n");
  start({"TARNWAVE", "SYSOP", "PURGEKIT", "MAIN"},
        {{.name = "Sue Lee", .password = "SECRET"},
         {.name = "Guest User", .password = "GUEST"},
         {.name = "Ann Smith", .password = "ANNPW"}});
  const std::string before = board.read_file("USERFILE.DAT");
  answer(kSysopMenu, "P");
  answer(kPurgeMenu, "D");
  answer("Select Search Criteria > ", "N");
  answer("Enter Match > ", "ue\r");  // Sue Lee and Guest User
  answer("Do you want to confirm each deletion?", "N");
  ASSERT_TRUE(sysop->expect("Userfile #1", 20));
  ASSERT_TRUE(sysop->expect("Deleting Userfile # 1", 20));
  ASSERT_TRUE(sysop->expect("Guest User's Userfile NOT deleted", 20));
  answer(kPurgeMenu, "M");
  ASSERT_TRUE(sysop->expect(kMainMenu, 20));

  const std::string users = board.read_file("USERFILE.DAT");
  ASSERT_EQ(users.size(), 3u * 512);
  EXPECT_EQ(file_record(users, 1), std::vector<std::string>(37, " "));
  EXPECT_EQ(file_record(users, 2)[0], "Guest User");
  EXPECT_EQ(file_record(users, 3)[0], "Ann Smith");
  // The kept records go over as they were, passwords in the clear too.
  EXPECT_EQ(users.substr(512), before.substr(512));
  EXPECT_EQ(board.read_file("UFORIG.DAT"), before);
  EXPECT_EQ(board.read_file("MAIL/0001.001"), "");
  EXPECT_NE(board.read_file("MAIL/0003.001"), "");
  EXPECT_EQ(::access(board.file("SORTUF.FLG").c_str(), F_OK), 0);
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

TEST_F(BoardScenario, RosterRunForACallerOnLineStaysOnTheSysopsScreen) {
  if (auto p = missing_program({"TARNWAVE", "MAIN", "SYSOP", "ROSTER", "PURGEKIT", "CATALOG"}); !p.empty())
    GTEST_SKIP() << p << " is not built";
  write_user_file(board, {{.name = "John Smith", .password = "SECRET"}, {.name = "Ann Lee", .password = "ANNPW"}});
  write_sysop_record(board, {.name = "Tarn Sysop", .password = "SYSOPPW", .message_level = "32767"});
  start_board();
  auto john = at_main_menu("John Smith;secret");
  ASSERT_TRUE(sysop->expect(kMainMenu, 20));
  sysop->press(FKey::F3);
  // John's R at the sysop menu and his N in the editor are no answers.
  ASSERT_TRUE(sysop->expect(kSysopMenu, 20));
  john->type("R");
  ::sleep(1);
  sysop->type("R");
  ASSERT_TRUE(sysop->expect(kEditor, 20));
  john->type("N");
  ::sleep(1);
  sysop->type("P");  // from no record: the last one, Ann Lee's
  ASSERT_TRUE(sysop->expect("Userfile #2", 20));
  ASSERT_TRUE(sysop->expect("Ann Lee"));
  answer(*sysop, kEditor, "P");
  ASSERT_TRUE(sysop->expect("Userfile #1", 20));
  answer(*sysop, kEditor, "M");
  // The other two tools keep off his line as well.
  answer(*sysop, kSysopMenu, "P");
  answer(*sysop, kPurgeMenu, "S");
  answer(*sysop, kSysopMenu, "C");
  answer(*sysop, "Select Xfer Section ", "A");
  answer(*sysop, "XFILE EDITOR [", "M");
  answer(*sysop, kSysopMenu, "M");

  // Back at MAIN his keys are his own again.
  answer(*john, kMainMenu, "*");
  ASSERT_TRUE(john->expect("Auto pause on."));
  const std::string seen = john->out().plain();
  for (const char* what :
       {"Ann Lee", "Userfile #", "UFILE EDITOR", "Sysop command", "Password", "Mass Delete", "XFILE EDITOR"})
    EXPECT_EQ(seen.find(what), std::string::npos) << what;
  EXPECT_EQ(sysop->out().plain().find("Userfile #2", 0), sysop->out().plain().rfind("Userfile #2"))
      << "John's N showed no record";
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

}  // namespace
}  // namespace tw::e2e
