// Adding a user into the first free record with the configured defaults,
// and deleting the current user with the letters of that mailbox only.
#include <gtest/gtest.h>

#include "core/config_items.h"
#include "sysop/roster/roster.h"
#include "sysop/roster/tests/user_board.h"

namespace tw::testing {
namespace {

std::string enters(int n) { return std::string(static_cast<std::size_t>(n), '\r'); }

// Fields 1 to 10 of a new user, then the defaults of 11 to 22 taken.
const std::string kNewUser = "new user\r1 Elm St\rDayton\roh\r45402\r937\r5551234\rsecret\r15\r3\r" + enters(12);

class AddDeleteTest : public UserBoard {
 protected:
  void add(const std::string& keys) {
    type(keys);
    run(add_user);
  }
  void remove(int record, const std::string& keys) {
    s.st.scan_record_number = record;
    type(keys);
    run(delete_user);
  }
};

TEST_F(AddDeleteTest, ANewUserGoesIntoTheFirstFreeRecord) {
  std::vector<Lines> users;
  for (int k = 1; k <= 8; ++k) users.push_back(user_lines("User Number" + std::to_string(k)));
  users[6] = blank_lines();  // record 7 deleted
  users[7][0] = "Bo";        // record 8: a name this short is free too
  write_user_file(users);
  // Letters a stopped purge left for record 7's former holder.
  for (const char* letter : {"0007.001", "0007.002", "0006.001"}) write(root / "MAIL" / letter, "letter");
  s.st.scan_record_number = 3;
  add(kNewUser + "1999\r" + "2\rY");
  EXPECT_NE(screen().find("Searching for an empty file... \r\n\r\nAdding user # 7\r\n"), std::string::npos);
  EXPECT_NE(screen().find("Adding New User to userfiles... \r\n"), std::string::npos);
  const auto after = user_file();
  ASSERT_EQ(after.size(), 8u);
  const Lines& u = after[6];
  const Lines expected_start = {"New User", "1 Elm St", "Dayton", "OH", "45402", "937", "555-1234"};
  EXPECT_EQ(Lines(u.begin(), u.begin() + 7), expected_start);
  EXPECT_TRUE(password_matches("SECRET", u[7]));
  EXPECT_EQ(u[8], "15");
  EXPECT_EQ(u[9], "3");
  // The configured defaults and today's date.
  const Lines defaults = {"N/A", "27 Dec 26", "0", "0",  "0",         "0",    "0",
                          "0",   "1",         "0", "45", "27 Dec 26", "1999", "Linux PC"};
  EXPECT_EQ(Lines(u.begin() + 10, u.begin() + 24), defaults);
  EXPECT_EQ(Lines(u.begin() + 24, u.end()), Lines(13, "0"));
  EXPECT_TRUE(has("SORTUF.FLG"));
  EXPECT_EQ(mail_files(), std::vector<std::string>{"0006.001"});
  // The new user is not the current record.
  EXPECT_EQ(s.st.scan_record_number, 3);
  EXPECT_EQ(out().find("secret"), std::string::npos);
}

TEST_F(AddDeleteTest, ANameAlreadyTakenIsRefusedAsAtTheSignUp) {
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Ray  ")});
  // A member in other capitals or typed with a blank after the name, one
  // whose name line ends in blanks, the sysop and the guest, then a free
  // name.
  add("ann lee\rann lee \rbob ray\rpat sysop\rguest caller\r" + kNewUser + "1999\r2\rY");
  for (const char* name : {"Ann Lee", "Ann Lee ", "Bob Ray", "Pat Sysop", "Guest Caller"})
    EXPECT_NE(screen().find(std::string(name) + " is already in the userfile."), std::string::npos) << name;
  const auto after = user_file();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0][0], "Ann Lee");
  EXPECT_EQ(after[2][0], "New User");
}

TEST_F(AddDeleteTest, AFullFileGrowsByOneRecord) {
  write_user_file({user_lines("Ann Lee")});
  // Typed over: the ratio and the time limit.
  add("new user\r1 Elm St\rDayton\roh\r45402\r937\r5551234\rsecret\r15\r3\r" + std::string("2\r") + enters(9) +
      "90\r\r1999\rAmiga\rY");
  const auto after = user_file();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1][10], "2");
  EXPECT_EQ(after[1][20], "90");
  EXPECT_EQ(after[1][23], "Amiga");
}

TEST_F(AddDeleteTest, TheComputerTypeIsAskedUntilItNamesOne) {
  add(kNewUser + "1999\r" + "0\r" + "pc\r" + "4\r" + "3\rY");
  EXPECT_EQ(count_of("Invalid command!"), 2u);
  EXPECT_EQ(count_of("Enter number that best describes users computer..."), 4u);
  EXPECT_EQ(user_file()[0][23], "Amiga");
}

TEST_F(AddDeleteTest, AnAddIsAbandonedOrAskedAgain) {
  write_user_file({user_lines("Ann Lee")});
  const std::string before = read(root / "USERFILE.DAT");
  for (const std::string& keys : {std::string("new user\r\r"),  // an empty address
                                  kNewUser + "\r",              // no birthday
                                  std::string("\x03"), kNewUser + "1999\r1\rA"}) {
    add(keys);
    EXPECT_EQ(read(root / "USERFILE.DAT"), before);
  }
  EXPECT_FALSE(has("SORTUF.FLG"));
  // A short name is asked again; No at the end starts the add afresh.
  console.output.clear();
  add("bo\r" + kNewUser + "1999\r1\rN" + kNewUser + "1999\r1\rY");
  EXPECT_NE(screen().find("The length of the entered data is too short. (Minimum Length = 5)"), std::string::npos);
  EXPECT_EQ(count_of("Adding user # 2"), 2u);
  EXPECT_EQ(user_file().size(), 2u);
}

TEST_F(AddDeleteTest, DeletingBlanksTheRecordAndRemovesThatMailboxOnly) {
  std::vector<Lines> users;
  for (int k = 1; k <= 12; ++k) users.push_back(user_lines("User Number" + std::to_string(k)));
  write_user_file(users);
  for (const char* letter : {"0012.001", "0012.002", "0120.001", "1200.001", "0001.001"})
    write(root / "MAIL" / letter, "letter");
  remove(12, "Y");
  EXPECT_NE(screen().find("Delete User Number12's Userfile (Y/n)? > Yes\r\n\r\nDeleting Userfile # 12\r\n"),
            std::string::npos);
  EXPECT_EQ(mail_files(), (std::vector<std::string>{"0001.001", "0120.001", "1200.001"}));
  const std::string bytes = read(root / "USERFILE.DAT");
  std::string blanked;
  for (int k = 0; k < 40; ++k) blanked += " \r\n";
  blanked.resize(512, ' ');
  EXPECT_EQ(bytes.substr(11 * 512), blanked);
  EXPECT_EQ(user_file()[10][0], "User Number11");
  EXPECT_TRUE(has("SORTUF.FLG"));
  // The blanked record stays the current one.
  EXPECT_EQ(s.st.scan_record_number, 12);
  EXPECT_EQ(s.st.work_record[UserLine::UserName], " ");
}

// A kill the moment a record is written (an add, an edit or a delete)
// finds the re-sort flag already made: the next start rebuilds the key.
TEST_F(AddDeleteTest, AKillAfterTheRecordIsWrittenFindsTheReSortFlagMade) {
  struct Killed {};
  struct Case {
    const char* what;
    void (*routine)(Session&);
    std::string keys;
  } cases[] = {{"add", add_user, kNewUser + "1999\r2\rY"},
               {"edit", edit_user_record, "Ann Leigh\r" + enters(23) + "Y"},
               {"delete", delete_user, "Y"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_user_file({user_lines("Ann Lee"), user_lines("Bob Ray")});
    fs::remove(root / "SORTUF.FLG");
    s.st.scan_record_number = 1;
    type(c.keys);
    bool killed = false;
    user_record_write_watch = [](std::int64_t) { throw Killed{}; };
    try {
      c.routine(s);
    } catch (const Killed&) {
      killed = true;
    }
    user_record_write_watch = nullptr;
    clock.pending.clear();
    EXPECT_TRUE(killed);
    EXPECT_TRUE(has("SORTUF.FLG"));
  }
}

TEST_F(AddDeleteTest, NoDeleteWithoutConfirmationOrCurrentRecord) {
  write_user_file({user_lines("Ann Lee")});
  write(root / "MAIL" / "0001.001", "letter");
  const std::string before = read(root / "USERFILE.DAT");
  remove(1, "N");
  remove(1, "A");
  remove(0, "");
  remove(2, "");
  EXPECT_EQ(count_of("Find & display userfile first."), 2u);
  EXPECT_EQ(read(root / "USERFILE.DAT"), before);
  EXPECT_EQ(mail_files(), (std::vector<std::string>{"0001.001"}));
  EXPECT_FALSE(has("SORTUF.FLG"));
}

}  // namespace
}  // namespace tw::testing
