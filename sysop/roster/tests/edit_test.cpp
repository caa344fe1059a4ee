// ROSTER's record edit: the fields offered with their present values, the
// fixed-up lines 11 and 23, the password typed masked and saved in stored
// form, Ctrl-C to the confirmation, the abandoned edit, the re-sort flag
// and the access change for the caller on line.
#include <gtest/gtest.h>

#include "core/config_items.h"
#include "sysop/roster/roster.h"
#include "sysop/roster/tests/user_board.h"

namespace tw::testing {
namespace {

// Runs the record edit on typed keys and checks the saved user file, the screen and the files left
// beside it. The key strings are counted by field: an ENTER takes the value offered, so enters(7)
// leads up to field 8, the password, and enters(24) plus Y goes through the whole form and
// confirms it. The edit() helper names the current record in the shared session, queues the keys
// and runs edit_user_record. A field that is refused is asked again, so it uses up one more answer
// than the count of fields suggests.
std::string enters(int n) { return std::string(static_cast<std::size_t>(n), '\r'); }

class EditTest : public UserBoard {
 protected:
  void edit(int record, const std::string& keys) {
    s.st.scan_record_number = record;
    type(keys);
    run(edit_user_record);
  }
};

TEST_F(EditTest, EnterEverywhereRewritesTheRecordWithItsFixedUpLines) {
  struct Case {
    std::string level, line23, line11_after, line23_after;
  } cases[] = {
      {"16382", "0", "5", "1"},
      {"16383", "", "N/A", "1"},
      {"32767", "0101", "N/A", "0101"},
  };
  for (const auto& c : cases) {
    const Lines before = user_lines("Ann Lee", {{9, c.level}, {11, "5"}, {23, c.line23}});
    write_user_file({before});
    // Without this the flag made in the round before would satisfy the check at the end of this
    // one.
    fs::remove(root / "SORTUF.FLG");
    edit(1, enters(24) + "Y");
    ASSERT_EQ(user_file().size(), 1u);
    Lines after = user_file()[0];
    EXPECT_EQ(after[10], c.line11_after) << c.level;
    EXPECT_EQ(after[22], c.line23_after) << c.level;
    // The password kept in the clear by an older file is saved in stored form.
    EXPECT_TRUE(is_stored_password(after[7]));
    EXPECT_TRUE(password_matches("secret", after[7]));
    Lines expected = before;
    // The stored form was checked by password_matches above, so it is taken over here; the
    // comparison then covers all the other lines.
    expected[7] = after[7];
    expected[10] = c.line11_after;
    expected[22] = c.line23_after;
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(has("SORTUF.FLG"));
  }
  EXPECT_NE(screen().find("Edit Userfile # 1- ENTER leaves the field unchanged. Ctrl-C will exit.\r\n"),
            std::string::npos);
  EXPECT_NE(screen().find("Resaving Ann Lee's edited userfile... \r\n"), std::string::npos);
  EXPECT_EQ(screen().find("Want to change user's access now?"), std::string::npos);  // switched off
  EXPECT_EQ(screen().find("SECRET"), std::string::npos);
}

TEST_F(EditTest, ANameAnotherRecordHoldsIsRefusedAndTheOwnNameKept) {
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Ray")});
  // "bob ray" is refused and asked again; the record keeps a new spelling
  // of its own name.
  edit(1, "bob ray\rANN LEE\r" + enters(23) + "Y");
  // The name was typed in small letters and is shown with capitals, as the field's input changed
  // it. The refusal stays on field 1, so ANN LEE answers the same field and 23 ENTERs cover fields
  // 2 to 24.
  EXPECT_NE(screen().find("Bob Ray is already in the userfile."), std::string::npos);
  EXPECT_EQ(user_file()[0][0], "ANN LEE");
  EXPECT_EQ(user_file()[1][0], "Bob Ray");
}

TEST_F(EditTest, CtrlCGoesToTheConfirmationWithTheChangesSoFar) {
  write_user_file({user_lines("Ann Lee")});
  // Typing replaces the value offered. Ctrl-C comes at field 3 and needs no ENTER; the Y already
  // answers the confirmation.
  edit(1, "Ann Smith\r2 Oak St\r\x03Y");
  const Lines after = user_file()[0];
  EXPECT_EQ(after[0], "Ann Smith");
  EXPECT_EQ(after[1], "2 Oak St");
  EXPECT_EQ(after[2], "Springfield");
  // First and last occurrence being the same means the label was printed no more than once, so
  // field 4 was not asked.
  EXPECT_EQ(screen().find("State     : "), screen().rfind("State     : "));  // only in the view
  EXPECT_NE(screen().find("Correct (Y/n/abort)? "), std::string::npos);
}

TEST_F(EditTest, AnEmptyAnswerOrAbortLeavesTheRecordAsItWas) {
  Lines u = user_lines("Ann Lee", {{6, ""}});
  write_user_file({u});
  const std::string before = read(root / "USERFILE.DAT");
  // The last literal is in two pieces because in one piece the A would be read as a further hex
  // digit of the escape.
  for (const std::string& keys : {enters(4) + "\b\b\b\b\b\r",  // field 5 erased
                                  enters(6),                   // field 6 holds nothing
                                  std::string("\x03"
                                              "A")}) {  // Abort at the confirmation
    edit(1, keys);
    EXPECT_EQ(read(root / "USERFILE.DAT"), before);
    EXPECT_FALSE(has("SORTUF.FLG"));
  }
}

TEST_F(EditTest, NoAtTheConfirmationStartsAgainFromTheEditedValues) {
  write_user_file({user_lines("Ann Lee")});
  // The N goes back to field 1 without reading the record again, so the 24 ENTERs accept Ann
  // Smith, not the name still in the file.
  edit(1, "Ann Smith\r\x03N" + enters(24) + "Y");
  EXPECT_EQ(user_file()[0][0], "Ann Smith");
  EXPECT_EQ(count_of("Edit Userfile # 1- "), 2u);
  EXPECT_NE(screen().find("Name      : Ann Smith"), std::string::npos);
}

TEST_F(EditTest, ANewPasswordIsTypedMaskedAndSavedInStoredForm) {
  write_user_file({user_lines("Ann Lee", {{8, make_stored_password("OLDPASS")}})});
  // Field 8 takes two answers, as the two letters fall short of the minimum of 4; 16 ENTERs then
  // cover fields 9 to 24.
  edit(1, enters(7) + "ab\rnewpass\r" + enters(16) + "Y");
  EXPECT_NE(screen().find("The length of the entered data is too short. (Minimum Length = 4)"), std::string::npos);
  const Text line8 = user_file()[0][7];
  EXPECT_TRUE(password_matches("NEWPASS", line8));
  EXPECT_FALSE(password_matches("OLDPASS", line8));
  EXPECT_NE(screen().find("Password  : _______"), std::string::npos);
  for (const char* typed : {"newpass", "Newpass", "NEWPASS", "$y$"})
    EXPECT_EQ(out().find(typed), std::string::npos) << typed;
  // Leaving out the first letter lets one search find both newpass and Newpass.
  EXPECT_EQ(s.st.reply.find("ewpass"), std::string::npos);

  // ENTER on the password keeps the stored one.
  edit(1, enters(24) + "Y");
  EXPECT_EQ(user_file()[0][7], line8);
}

TEST_F(EditTest, ANewPasswordThatCannotBeStoredKeepsTheOldOne) {
  const Text old_line8 = make_stored_password("OLDPASS");
  write_user_file({user_lines("Ann Lee", {{8, old_line8}})});
  replace_password_maker([](const Text&) { return Text(); });
  // A password that cannot be stored is not asked again in an edit, so the 16 ENTERs still start
  // at field 9.
  edit(1, enters(7) + "newpass\r" + enters(16) + "Y");
  replace_password_maker(nullptr);
  EXPECT_EQ(user_file()[0][7], old_line8);
  EXPECT_NE(screen().find("The password could not be stored; the old one stays."), std::string::npos);
}

TEST_F(EditTest, TheComputerTypeIsANameAsListedOrItsNumber) {
  write_user_file({user_lines("Ann Lee", {{24, "Unlisted"}})});
  // Not listed, not a number, out of range: asked again; then by number.
  edit(1, enters(23) + "\r" + "\b\b\b\b\b\b\b\bibm pc\r" + "0\r" + "2\rY");
  EXPECT_EQ(user_file()[0][23], "Linux PC");
  EXPECT_EQ(count_of("Invalid command!"), 1u);
  // The list is shown before each of the four answers: Unlisted, ibm pc, 0 and 2. Only the 0
  // brings the invalid-command text; the first two are asked again without it.
  EXPECT_EQ(count_of("Enter number that best describes users computer..."), 4u);
  edit(1, enters(23) + "Amiga\rY");
  EXPECT_EQ(user_file()[0][23], "Amiga");
}

TEST_F(EditTest, WithoutComputerTypesTheLastFieldIsNotAsked) {
  s.st.computer_type_count = 0;
  write_user_file({user_lines("Ann Lee", {{24, "Amiga"}})});
  // The form ends at field 23 here, so the Y after 23 ENTERs is the confirmation.
  edit(1, enters(23) + "Y");
  EXPECT_EQ(user_file()[0][23], "Amiga");
  EXPECT_NE(screen().find("Correct (Y/n/abort)? > Yes"), std::string::npos);
  EXPECT_EQ(count_of("Enter number that best describes users computer..."), 0u);
  // The add and the search by type have nothing to ask either.
  s.st.work_record[UserLine::ComputerType] = "Amiga";
  type("New User\r1 Elm St\rDayton\roh\r45402\r937\r5551234\rsecret\r15\r3\r" + enters(12) + "1999\rY");
  run(add_user);
  ASSERT_EQ(user_file().size(), 2u);
  EXPECT_EQ(user_file()[1][23], "");
  type("C\r");
  run(find_users);
  EXPECT_EQ(count_of("Invalid command!"), 1u);
  EXPECT_EQ(count_of("Select Search Criteria > "), 2u);
}

TEST_F(EditTest, TheAccessChangeIsOfferedWhenTheBoardAllowsIt) {
  online_update_switch(s.st) = "YES";
  write_user_file({user_lines("Ann Lee", {{9, "7"}})});
  // The backspace removes the 7 on offer. After the 15 ENTERs for fields 10 to 24, Y confirms the
  // record and N declines the access change.
  edit(1, enters(8) + "\b99\r" + enters(15) + "YN");
  EXPECT_NE(screen().find("Want to change user's access now?  (N/y)? "), std::string::npos);
  EXPECT_FALSE(has("UFUPGRAD.DAT"));
  EXPECT_EQ(user_file()[0][8], "99");

  // Yes writes the change even though Ann Lee is not on line.
  edit(1, enters(24) + "YY");
  const std::string upgrade = read(root / "UFUPGRAD.DAT");
  const auto lines = record_lines(upgrade, 28);
  EXPECT_EQ(std::count(upgrade.begin(), upgrade.end(), '\n'), 27);
  EXPECT_EQ(lines[0], "Ann Lee");
  EXPECT_EQ(lines[8], "99");
  EXPECT_TRUE(is_stored_password(lines[7]));
  EXPECT_EQ(upgrade.find("SECRET"), std::string::npos);
}

TEST_F(EditTest, TheSaveGivesASysopWithoutTimeLimitThreeHours) {
  write_user_file({user_lines("Ann Lee")});
  s.st.time_limit = 600;
  s.st.access_word = 1;
  edit(1, enters(24) + "Y");
  EXPECT_EQ(s.st.time_limit, 600);
  // The limit is still 600 from the edit above, so only the changed access word can account for
  // the 180 minutes.
  s.st.access_word = RIGHT_NO_TIME_LIMIT;
  edit(1, enters(24) + "Y");
  EXPECT_EQ(s.st.time_limit, 180);
}

TEST_F(EditTest, NothingToEditOutsideTheFile) {
  write_user_file({user_lines("Ann Lee")});
  // With one record in the file, 0 and 2 lie just outside either end. No keys are queued, as the
  // edit has to return before its first question.
  for (int n : {0, 2}) {
    console.output.clear();
    edit(n, "");
    EXPECT_EQ(screen(), "\r\nFind & display userfile first.\r\n") << n;
  }
}

}  // namespace
}  // namespace tw::testing
