// PURGEKIT: the menu's keys and hand-overs, the criterion dialogue, the
// rebuild into UF2.DAT with the guest kept, the letters of each deleted
// user removed, and the install that keeps the previous file as UFORIG.DAT.
#include <gtest/gtest.h>

#include "core/config_items.h"
#include "core/sysop_keys.h"
#include "sysop/purgekit/purgekit.h"
#include "sysop/roster/tests/user_board.h"

namespace tw::testing {
namespace {

// Runs the mass delete on a real user file with all answers queued beforehand, then checks what it
// left: USERFILE.DAT, the backup UFORIG.DAT, the work copy UF2.DAT, the letters under MAIL and the
// re-sort flag SORTUF.FLG. A deleted user keeps his place as a blank record, so record numbers do
// not shift, and the letters, whose file names begin with that number, can be matched to their
// owners. Several tests break the run off at a chosen point to prove the order: copy, backup,
// replacement, letters, flag.
class PurgeTest : public UserBoard {
 protected:
  void SetUp() override {
    UserBoard::SetUp();
    // The guest is recognised by this configured name, so a record called Guest User is one the
    // purge must keep.
    guest_name(s.st) = "Guest User";
  }
  // The keys follow the dialogue's order. "M7\rN" is the message-level criterion, level 7, and No
  // to confirming each deletion. That N does not cancel the run: it deletes every match unasked,
  // apart from the protected records.
  void purge(const std::string& keys) {
    type(keys);
    run(mass_delete_users);
  }
  // Line 1 of every record of the user file.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : user_file()) out.push_back(r[0]);
    return out;
  }
  // A user file of callers last seen on these dates.
  void callers(const std::vector<std::pair<std::string, std::string>>& who) {
    std::vector<Lines> users;
    for (const auto& [name, date] : who) users.push_back(user_lines(name, {{12, date}}));
    write_user_file(users);
  }
  // Gives the name of the program handed over to, or an empty string when the command returned
  // without a hand-over.
  std::string key_result(const std::string& key) {
    return handed_over_to([&](Session& ss) { run_purge_command(ss, key); });
  }
};

TEST_F(PurgeTest, MenuKeysHandOverWhenTheProgramIsThere) {
  struct Case {
    const char* key;
    const char* program;
    // S, ^ and X pass no entry code, so the 7 set beforehand must still be there after the
    // hand-over; A and M replace it.
    int entry;
  } cases[] = {{"A", "MAIN", ENTRY_MESSAGE_AREA},
               {"M", "MAIN", ENTRY_MENU},
               {"S", "SYSOP", 7},
               {"^", "SYSOP", 7},
               {"X", "XFER", 7}};
  for (const auto& c : cases) {
    console.output.clear();
    s.st.entry_code = 7;
    EXPECT_EQ(key_result(c.key), "") << c.key;
    EXPECT_NE(screen().find("Invalid command!"), std::string::npos) << c.key;
    // The entry code is set only once the program is known to exist, so a failed hand-over leaves
    // it alone.
    EXPECT_EQ(s.st.entry_code, 7);
  }
  fs::remove_all(root / "XFER");  // the mail archive's directory would shadow the program
  for (const char* p : {"MAIN", "SYSOP", "XFER"}) add_program(p);
  for (const auto& c : cases) {
    s.st.entry_code = 7;
    EXPECT_EQ(key_result(c.key), c.program) << c.key;
    EXPECT_EQ(s.st.entry_code, c.entry) << c.key;
  }
}

TEST_F(PurgeTest, TheMenuScreenAutoPauseAndLogOff) {
  s.st.auto_pause = 0;
  // ENTER shows the menu and prompts again within the same pass; the * then ends the prompt loop
  // and is carried out.
  type("\r*");
  run(run_purge_menu_once);
  EXPECT_NE(screen().find("Mass Delete/Update MENU > "), std::string::npos);
  EXPECT_NE(screen().find("\r\n[A] Message Area\r\n[D] Mass Delete User Files\r\n[G] Goodbye\r\n[M] Main Menu\r\n"
                          "[S] Sysop Menu\r\n[X] Xfer Menu\r\n[*] Auto Pause Toggle\r\n"),
            std::string::npos);
  EXPECT_NE(screen().find("\r\nAuto pause on.\r\n"), std::string::npos);
  EXPECT_EQ(s.st.auto_pause, 1);
  run([](Session& ss) { run_purge_command(ss, "*"); });
  EXPECT_NE(screen().find("\r\nAuto Pause off.\r\n"), std::string::npos);
  EXPECT_EQ(s.st.auto_pause, 0);
  run([](Session& ss) { run_purge_command(ss, "Z"); });
  EXPECT_NE(screen().find("Invalid command!"), std::string::npos);

  // The sysop's own session ends at the log-off screen, without a question.
  for (const char* key : {"G", "Q"}) {
    bool logged_off = false;
    // The log-off leaves by an exception, which is caught here so that its entry point can be
    // checked.
    try {
      run_purge_command(s, key);
    } catch (const HangUpTransfer& h) {
      logged_off = h.entry == HangUpEntry::LogoffScreen;
    }
    EXPECT_TRUE(logged_off) << key;
  }
}

TEST_F(PurgeTest, BeforeADateDeletesEarlierCallersWithoutConfirmation) {
  // Records 1, 3 and 4 are before 920101. New Year called on that very day and so does not count
  // as before, and the guest matches but is kept.
  callers({{"Old Timer", "15 Dec 91"},
           {"New Year", "01 Jan 92"},
           {"Guest User", "02 Feb 90"},
           {"Long Gone", "31 Dec 89"},
           {"Recent One", "20 Dec 95"}});
  write(root / "UFORIG.DAT", "an older copy");
  // Records 1 and 4 lose their letters, record 4 both of them. 0040.001 must stay: it belongs to
  // record 40, not to record 4.
  for (const char* letter : {"0001.001", "0004.001", "0004.002", "0002.001", "0040.001"})
    write(root / "MAIL" / letter, "letter");
  const std::string before = read(root / "USERFILE.DAT");
  // The date question comes with a date already filled in, so six backspaces clear it before
  // 920101 is typed. B then means before, and N declines the single confirmations.
  purge("D\b\b\b\b\b\b920101\rBN");
  EXPECT_EQ(names(), (std::vector<std::string>{" ", "New Year", "Guest User", " ", "Recent One"}));
  EXPECT_EQ(user_file()[0], blank_lines());
  EXPECT_EQ(read(root / "UFORIG.DAT"), before);
  // UF2.DAT was put in the user file's place, not copied there, so nothing is left under its own
  // name.
  EXPECT_FALSE(has("UF2.DAT"));
  EXPECT_TRUE(has("SORTUF.FLG"));
  EXPECT_EQ(mail_files(), (std::vector<std::string>{"0002.001", "0040.001"}));
  EXPECT_EQ(count_of("Deleting Userfile #"), 2u);
  // The deletion line prints a blank between # and the number and the listing's heading does not,
  // so the two can be counted apart.
  EXPECT_NE(screen().find("\r\nDeleting Userfile # 1\r\n"), std::string::npos);
  EXPECT_NE(screen().find("\r\nDeleting Userfile # 4\r\n"), std::string::npos);
  // The guest is listed but stays.
  EXPECT_NE(screen().find("Userfile #3\r\n"), std::string::npos);
  EXPECT_NE(screen().find("\r\nGuest User's Userfile NOT deleted\r\n"), std::string::npos);
  EXPECT_EQ(screen().find("Userfile #2\r\n"), std::string::npos);
}

// Before and After 260101: the 1990s callers are before 2026.
TEST_F(PurgeTest, DatesOfTheLastCenturyComeBeforeThisOnes) {
  // Compared as bare YYMMDD numbers, 991215 and 800101 would come after 260101. The century has to
  // be worked out first, which puts both callers before 2026.
  const struct {
    const char* mode;
    std::vector<std::string> kept;
  } cases[] = {{"B", {" ", " ", "This Year"}}, {"A", {"Nineties One", "Eighties One", " "}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    callers({{"Nineties One", "15 Dec 99"}, {"Eighties One", "01 Jan 80"}, {"This Year", "02 Jan 26"}});
    purge(std::string("D\b\b\b\b\b\b260101\r") + c.mode + "N");
    EXPECT_EQ(names(), c.kept);
  }
}

TEST_F(PurgeTest, TheDateQuestionOffersTheLastCallAndLeavesOnAShortAnswer) {
  callers({{"Old Timer", "15 Dec 91"}});
  const std::string before = read(root / "USERFILE.DAT");
  purge("D\b\b\b\b\b\b1\r");
  EXPECT_NE(screen().find("Search from date (YYMMDD) > 261225"), std::string::npos);
  purge("D\b\b\b\b\b\bab\r\b\b\b\b\b\b7\r");
  EXPECT_NE(screen().find("YYMMDD numeric format only."), std::string::npos);
  s.st.caller_lines[UserLine::LastCallDate] = "";
  console.output.clear();
  purge("D\b\b\b\b\b\b\r\b\b\b\b\b\b1\r");  // empty: not numeric either
  EXPECT_EQ(seen("Search from date (YYMMDD) > 261227"), 2u);
  purge("D\rZ\b\b\b\b\b\b1\r");  // a wrong key for the mode asks for the date again
  EXPECT_EQ(read(root / "USERFILE.DAT"), before);
  EXPECT_FALSE(has("UFORIG.DAT"));
  EXPECT_FALSE(has("SORTUF.FLG"));
}

TEST_F(PurgeTest, EachDeletionConfirmed) {
  // Cy Lee matches by both name and city but is asked about once only. The guest's record is there
  // for the notice, not as a match.
  write_user_file({user_lines("Ann Lee"), blank_lines(), user_lines("Bob Lee"), user_lines("Cy Lee", {{3, "Leeds"}}),
                   user_lines("Dee Lee"), user_lines("Guest User")});
  // A wrong key asks again; D then Y deletes, N keeps; D then No keeps.
  purge(
      "NLee\rY"
      "XDY"
      "N"
      "DN"
      "DA");
  EXPECT_NE(screen().find("\r\nGuest User's Userfile will NOT be deleted\r\n"), std::string::npos);
  EXPECT_NE(screen().find("Delete Ann Lee's Userfile (Y/n)? > Yes"), std::string::npos);
  // An A at the last question counts as not confirmed: Dee Lee stays, while the run goes on and
  // still installs Ann's deletion.
  EXPECT_EQ(names(), (std::vector<std::string>{" ", " ", "Bob Lee", "Cy Lee", "Dee Lee", "Guest User"}));
  // Ann is asked twice because of the wrong key X; Bob, Cy and Dee once each.
  EXPECT_EQ(count_of("[D]elete, [N]ext? > "), 5u);
  EXPECT_EQ(count_of("Invalid command!"), 1u);
  // The blanked record is copied as it was, and not listed.
  EXPECT_EQ(screen().find("Userfile #2\r\n"), std::string::npos);
  // The search text is kept in capitals, however it was typed.
  EXPECT_EQ(s.st.lookup_name, "LEE");
}

TEST_F(PurgeTest, ARecordWithAnEmptyNameLineIsPurgedLikeAnyOther) {
  // Record 1 is blank throughout and is passed over as holding no user. Record 2 lacks only the
  // name; its other lines are filled, and its message level matches the 7 asked for. Ann's level 8
  // keeps her out.
  write_user_file({blank_lines(), user_lines(""), user_lines("Ann Lee", {{9, "8"}})});
  purge("M7\rN");
  EXPECT_EQ(user_file()[1], blank_lines());
  EXPECT_EQ(count_of("Deleting Userfile #"), 1u);
  EXPECT_NE(screen().find("Deleting Userfile # 2"), std::string::npos);
}

TEST_F(PurgeTest, LevelsAndTexts) {
  write_user_file({user_lines("Ann Lee", {{9, "7"}, {10, "3"}}), user_lines("Bob Ray", {{9, "8"}, {10, "1"}}),
                   user_lines("Cy Dale", {{2, "7 Rayburn Rd"}, {9, "9"}, {10, "9"}})});
  // Only the exact level matches: the users at 8 and 9 stay.
  purge("M7\rN");
  EXPECT_NE(screen().find("Searching for Message Level 7\r\n"), std::string::npos);
  EXPECT_EQ(names(), (std::vector<std::string>{" ", "Bob Ray", "Cy Dale"}));
  purge("X1\rN");
  EXPECT_NE(screen().find("Searching for Transfer Level 1\r\n"), std::string::npos);
  EXPECT_EQ(names(), (std::vector<std::string>{" ", " ", "Cy Dale"}));
  // Bob Ray is already blank by now; the match is the start of Rayburn in Cy's address, so part of
  // a word is enough.
  purge("NRay\rN");  // in the address
  EXPECT_EQ(names(), (std::vector<std::string>{" ", " ", " "}));
}

TEST_F(PurgeTest, NothingHappensWhenTheDialogueIsLeft) {
  write_user_file({user_lines("Ann Lee", {{9, "7"}})});
  const std::string before = read(root / "USERFILE.DAT");
  // A match text of blanks alone is no text: it would take every name.
  for (const char* keys : {"M\r", "Mx\r", "N\r", "N \r", "N   \r", "\r", "Q", "M7\rA"}) {
    // In turn: no level, a level that is not a number, no text, blanks only, ENTER or Q at the
    // criterion, and an abort at the confirmation question, which is neither Yes nor No and
    // therefore leaves.
    purge(keys);
    EXPECT_EQ(read(root / "USERFILE.DAT"), before) << keys;
  }
  // Z brings the list of choices a second time, and ENTER then leaves.
  purge("Z\r");  // a wrong criterion shows the choices again
  EXPECT_GE(count_of("[Q]uit To Sysop Menu "), 2u);
  // An install writes this backup before it touches the user file, so its absence shows that none
  // of the dialogues got that far.
  EXPECT_FALSE(has("UFORIG.DAT"));
}

TEST_F(PurgeTest, ARemoteSysopSeesEveryListedLineButThePassword) {
  write_user_file({user_lines("Ann Lee")});
  go_remote();
  purge("NAnn\rN");
  const std::string remote = readable(line.sent);
  for (int k : {1, 2, 7, 9, 21}) {
    const std::string label = s.st.user_field_labels[static_cast<std::size_t>(k)];
    EXPECT_NE(remote.find(label), std::string::npos) << k;
  }
  EXPECT_NE(remote.find("Name      : Ann Lee\r\n"), std::string::npos);
  EXPECT_EQ(remote.find("Password"), std::string::npos);
  EXPECT_EQ(remote.find(s.st.user_field_labels[UserLine::FirstCallDate]), std::string::npos);
  EXPECT_NE(screen().find("Password  : ________\r\n"), std::string::npos);
  for (const std::string* where : {&line.sent, &console.output}) EXPECT_EQ(where->find("SECRET"), std::string::npos);
}

TEST_F(PurgeTest, KeptRecordsAreCopiedByteForByte) {
  // A password kept in the clear by an older file stays as it is (the
  // member's own next save stores it), and so do the bytes after the
  // last line; the deleted record is blanked as ever.
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Ray", {{8, "HIDDEN"}}),
                   user_lines("Cy Dale", {{8, make_stored_password("CYPW")}})});
  std::string before = read(root / "USERFILE.DAT");
  before.replace(USER_RECORD_LENGTH - 4, 4, "tail");
  write(root / "USERFILE.DAT", before);
  purge("NBob\rN");
  const std::string after = read(root / "USERFILE.DAT");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, USER_RECORD_LENGTH), before.substr(0, USER_RECORD_LENGTH));
  EXPECT_EQ(after.substr(2 * USER_RECORD_LENGTH), before.substr(2 * USER_RECORD_LENGTH));
  EXPECT_EQ(user_file()[1], blank_lines());
  EXPECT_EQ(user_file()[0][7], "SECRET");
  EXPECT_TRUE(password_matches("secret", user_file()[0][7]));
}

TEST_F(PurgeTest, ALeftoverCopyFromAnEarlierRunIsNotInstalled) {
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Ray"), user_lines("Cy Dale")});
  const std::string three = read(root / "USERFILE.DAT");
  // Twice three records, longer than the user file about to be purged. Were the old copy written
  // over and not removed first, records 2 to 6 would remain behind the new record 1 and be
  // installed.
  write(root / "UF2.DAT", three + three);  // six records of an older run
  write_user_file({user_lines("Ann Lee")});
  // No record matches, yet the file is still rebuilt and installed.
  purge("NNobody\rN");
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann Lee"}));
}

TEST_F(PurgeTest, AShortLastRecordIsCopiedToo) {
  write_user_file({user_lines("Ann Lee")});
  // Adds 19 bytes after one whole record. The record count is rounded up, so this remainder counts
  // as record 2; rounding down would lose Bob.
  write(root / "USERFILE.DAT", read(root / "USERFILE.DAT") + "Bob Ray\r\n2 Oak St\r\n");
  purge("NNobody\rN");
  const auto after = user_file();
  // Stops the test here if the second record was dropped, since the lines below index it.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1][0], "Bob Ray");
  EXPECT_EQ(after[1][1], "2 Oak St");
}

TEST_F(PurgeTest, TheUserFileStaysWhenTheNewOneCannotBeInstalled) {
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Ray")});
  write(root / "MAIL" / "0002.001", "letter");
  const std::string before = read(root / "USERFILE.DAT");
  // A directory of that name makes the backup fail, and without a backup the user file must not be
  // replaced.
  fs::create_directory(root / "UFORIG.DAT");  // the backup cannot be written
  purge("NBob\rN");
  EXPECT_EQ(read(root / "USERFILE.DAT"), before);
  EXPECT_NE(screen().find("USERFILE.DAT could not be replaced; the new userfile is UF2.DAT."), std::string::npos);
  // The finished copy stays behind under the name the message gives, with Bob already blanked in
  // it.
  EXPECT_EQ(records_of(read(root / "UF2.DAT"))[1], blank_lines());
  EXPECT_EQ(mail_files(), std::vector<std::string>{"0002.001"}) << "Bob is still a member";
  EXPECT_FALSE(has("SORTUF.FLG"));
}

TEST_F(PurgeTest, ARecordWithNoRoomForAStoredPasswordIsKeptAllTheSame) {
  // Ann's password is in the clear and her record has no room for its
  // stored form: the run copies her record as it is and installs the file.
  write_user_file({user_lines("Bob Ray"), user_lines("Ann Lee", {{2, std::string(330, 'x')}, {9, "8"}})});
  write(root / "MAIL" / "0001.001", "letter");
  const std::string before = read(root / "USERFILE.DAT");
  purge("M7\rN");
  const std::string after = read(root / "USERFILE.DAT");
  EXPECT_EQ(read(root / "UFORIG.DAT"), before);
  EXPECT_NE(screen().find("Deleting Userfile # 1"), std::string::npos);
  EXPECT_EQ(screen().find("NOT written"), std::string::npos);
  EXPECT_EQ(user_file()[0], blank_lines());
  EXPECT_EQ(after.substr(USER_RECORD_LENGTH), before.substr(USER_RECORD_LENGTH));
  EXPECT_TRUE(mail_files().empty());
  EXPECT_TRUE(has("SORTUF.FLG"));
}

TEST_F(PurgeTest, ARunEndedBeforeTheInstallTakesNoLetters) {
  // Ann's deletion is confirmed; at Bob's question the sysop presses F10,
  // or nobody answers until the key time-out ends the call.
  s.sysop_key = handle_sysop_key;
  // Both endings leave the run through a ControlTransfer, from inside the question about the
  // second record.
  for (const bool f10 : {true, false}) {
    SCOPED_TRACE(f10 ? "F10" : "key time-out");
    write_user_file({user_lines("Ann Lee"), user_lines("Bob Lee")});
    for (const char* letter : {"0001.001", "0002.001"}) write(root / "MAIL" / letter, "letter");
    const std::string before = read(root / "USERFILE.DAT");
    // Y asks for single confirmations, and D and Y delete Ann. No key is queued for Bob, so his
    // question waits for F10 or the time-out.
    type("NLee\rYDY");
    if (f10) clock.pending.push_back(Key{0, SCAN_F10, KeySource::Local});
    bool ended = false;
    try {
      mass_delete_users(s);
    } catch (const ControlTransfer&) {
      ended = true;
    }
    // Clears whatever is still queued, so that it cannot answer a question of the next pass.
    clock.pending.clear();
    EXPECT_TRUE(ended);
    EXPECT_NE(screen().find("Deleting Userfile # 1"), std::string::npos);
    EXPECT_EQ(read(root / "USERFILE.DAT"), before);
    EXPECT_EQ(mail_files(), (std::vector<std::string>{"0001.001", "0002.001"}));
    EXPECT_FALSE(has("SORTUF.FLG"));
  }
}

TEST_F(PurgeTest, AKillAtAnyStepOfTheInstallLeavesAUserFileThatMatchesTheLetters) {
  struct Killed {};
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Lee"), user_lines("Cy Dale")});
  const std::string before = read(root / "USERFILE.DAT");
  std::string after;
  for (const std::string step : {"UFORIG.DAT written", "USERFILE.DAT replaced", "letters deleted", ""}) {
    SCOPED_TRACE(step);
    write(root / "USERFILE.DAT", before);
    fs::remove(root / "SORTUF.FLG");
    for (const char* letter : {"0001.001", "0002.001", "0003.001"}) write(root / "MAIL" / letter, "letter");
    purge_install_watch = [&](const char* done) {
      if (done == step) throw Killed{};
    };
    type("NLee\rN");
    try {
      mass_delete_users(s);
    } catch (const Killed&) {
    }
    purge_install_watch = nullptr;
    clock.pending.clear();
    const std::string users = read(root / "USERFILE.DAT");
    const bool replaced = users != before;
    EXPECT_EQ(replaced, step != "UFORIG.DAT written");
    if (step.empty()) after = users;
    if (!after.empty()) {
      EXPECT_EQ(users, after);
    }
    EXPECT_EQ(read(root / "UFORIG.DAT"), before);
    const auto letters = mail_files();
    // Letters go only once their owners are gone from the user file; Cy's
    // stay whatever happens.
    if (!replaced) {
      EXPECT_EQ(letters.size(), 3u);
    }
    EXPECT_EQ(letters.back(), "0003.001");
    // Once the purged records are installed the next start re-sorts: their
    // names lead nowhere, and a sign-up that takes a freed number clears
    // its old letters first.
    EXPECT_EQ(has("SORTUF.FLG"), replaced);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{" ", " ", "Cy Dale"}));
  EXPECT_EQ(mail_files(), std::vector<std::string>{"0003.001"});
}

// A match is listed with the caller's fields filtered on the sysop's screen.
TEST_F(PurgeTest, AMatchReachesTheScreenFiltered) {
  write_user_file({user_lines("Ann\x1b]0;owned\x07 Lee", {{3, "Spring\x1b[6n\xB0" "field"}})});
  purge("NLee\rYDN");
  for (const char* request : {"\x1b[6n", "\x1b]0;"}) EXPECT_EQ(screen().find(request), std::string::npos);
  EXPECT_NE(screen().find("Spring\xB0" "field\r\n"), std::string::npos);
  EXPECT_NE(screen().find("Delete Ann Lee's Userfile"), std::string::npos);
}

TEST_F(PurgeTest, TheGuestTheSysopAndTheCallerOnLineAreNeverPurged) {
  // An ordinary caller's call: the sysop pressed his menu key.
  s.st.sysop_session = FALSE_FLAG;
  // The caller on line is a user other than the sysop, so his protection is tested apart from the
  // sysop's.
  s.st.caller_name = "Ann Lee";
  s.st.caller_record_number = 3;
  // All five records match level 7. PAT SYSOP is recognised in capitals too, while Ann Lee Two is
  // deleted: a name protects only when it is the same as a whole, not when it merely begins alike.
  write_user_file({user_lines("Guest User"), user_lines("PAT SYSOP"), user_lines("Ann Lee"), user_lines("Bob Ray"),
                   user_lines("Ann Lee Two")});
  purge("M7\rN");
  EXPECT_EQ(names(), (std::vector<std::string>{"Guest User", "PAT SYSOP", "Ann Lee", " ", " "}));
  for (const char* kept : {"Guest User", "PAT SYSOP", "Ann Lee"})
    EXPECT_NE(screen().find(std::string("\r\n") + kept + "'s Userfile NOT deleted\r\n"), std::string::npos) << kept;
  // Bob Ray and Ann Lee Two. The three protected users are listed as matches but never announced
  // as being deleted.
  EXPECT_EQ(count_of("Deleting Userfile #"), 2u);
}

}  // namespace
}  // namespace tw::testing
