// The personal statistics editor: the caller's record after every road
// through the form.
#include <gtest/gtest.h>

#include "core/program.h"
#include "core/state_bytes.h"
#include "mainmenu/tests/main_fixture.h"

namespace tw::testing {
namespace {

// One road through the form: the keys typed, and what the record and the screen must hold
// afterwards. A case that leaves out the last two fields expects no invalid-command message and
// accepts whatever the screen showed.
struct FormCase {
  const char* name;
  std::vector<const char*> answers;
  const char* password;  // the password line 8 matches afterwards
  const char* line23;
  const char* line24;
  const char* shows = "";
  int invalid = 0;  // invalid-command messages
};

class PersonalStatsTest : public MainTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(PersonalStatsTest, RecordAfterTheForm) {
  const FormCase& c = GetParam();
  // The cases that expect an unchanged record spell these two values out, so the test stops here
  // if the fixture's caller starts with others.
  ASSERT_EQ(s.st.caller_lines[UserLine::ApplicationField23], "010170");
  ASSERT_EQ(s.st.caller_lines[UserLine::ComputerType], "Linux PC");
  const Text old_line8 = s.st.caller_lines[UserLine::Password];
  for (const char* a : c.answers) caller_types(a);

  // All keys are queued before the form runs, so a case must hold exactly the answers its road
  // asks for. An outcome other than Returned fails and prints the screen.
  EXPECT_EQ(run([&] { edit_personal_stats(s); }).kind, Outcome::Returned) << saw();

  const auto& L = s.st.caller_lines;
  EXPECT_TRUE(password_matches(c.password, L[UserLine::Password]));
  // A match alone would also accept the same password stored anew. Where the old password must
  // survive, the stored line has to be identical to the one saved before the form.
  if (std::string(c.password) == "SECRET") {
    EXPECT_EQ(L[UserLine::Password], old_line8);
  }
  EXPECT_TRUE(is_stored_password(L[UserLine::Password]));
  EXPECT_EQ(L[UserLine::ApplicationField23], c.line23);
  EXPECT_EQ(L[UserLine::ComputerType], c.line24);
  // An empty text is found at position 0 of any string, so cases without a screen text pass this
  // check.
  EXPECT_NE(saw().find(c.shows), std::string::npos) << saw();
  EXPECT_EQ(count_of(saw(), "Invalid command or not available."), c.invalid);
  // Nothing typed at the password prompt stays in the session state.
  const std::string state = serialize_state(s.st);
  // The three spellings are the text as typed, in capitals, and capitalised the way the form turns
  // hello into Hello. A copy left behind by any of these conversions would be found.
  for (const char* typed : {"newpass", "NEWPASS", "Newpass"}) EXPECT_EQ(state.find(typed), std::string::npos);
}

// Y opens the form, then come password, free field and computer type, each ended by Enter, and one
// key to confirm. FreeField, for example, keeps the password with Enter, enters Hello, keeps Linux
// PC and saves with Y. Ctrl-C on the second or third field goes straight to the confirmation with
// the earlier entries kept, but on the password it leaves the form. Erasing an offered value and
// pressing Enter also leaves, and earlier entries are dropped: ErasedType loses its hello.
const FormCase kForms[] = {
    {"EnterAtTheQuestion", {"\r"}, "SECRET", "010170", "Linux PC"},
    {"AbortAtTheQuestion", {"A"}, "SECRET", "010170", "Linux PC"},
    {"EnterOnEveryField", {"Y", "\r", "\r", "\r", "Y"}, "SECRET", "010170", "Linux PC",
     "Here's what you've entered:\r\n\r\nPassword  : ________\r\nBirthday  : 010170\r\nComputer  : Linux PC\r\n"},
    {"NewPassword", {"Y", "newpass\r", "\r", "\r", "Y"}, "newpass", "010170", "Linux PC", "Password  : _______\r\n"},
    {"FreeField", {"Y", "\r", "hello\r", "\r", "Y"}, "SECRET", "Hello", "Linux PC"},
    {"TypeByNumber", {"Y", "\r", "\r", "3\r", "Y"}, "SECRET", "010170", "Macintosh"},
    {"TypeByName", {"Y", "\r", "\r", "Macintosh\r", "Y"}, "SECRET", "010170", "Macintosh"},
    {"TypeOutOfRange", {"Y", "\r", "\r", "0\r", "4\r", "1\r", "Y"}, "SECRET", "010170", "IBM PC or compatible", "", 2},
    // Capitalised as typed, "Linux Pc" is not the listed "Linux PC" and no number either.
    {"TypeInOtherCase", {"Y", "\r", "\r", "linux pc\r", "2\r", "Y"}, "SECRET", "010170", "Linux PC"},
    {"CtrlCOnTheFreeField", {"Y", "newpass\r", "\x03", "Y"}, "newpass", "010170", "Linux PC", "Password  : _______"},
    {"CtrlCOnTheType", {"Y", "\r", "hello\r", "\x03", "Y"}, "SECRET", "Hello", "Linux PC"},
    {"CtrlCOnThePassword", {"Y", "\x03"}, "SECRET", "010170", "Linux PC"},
    {"ErasedFreeField", {"Y", "\r", "\b\b\b\b\b\b\r"}, "SECRET", "010170", "Linux PC"},
    {"ErasedType", {"Y", "\r", "hello\r", "\b\b\b\b\b\b\b\b\r"}, "SECRET", "010170", "Linux PC"},
    {"ShortPassword", {"Y", "ab\r", "newpass\r", "\r", "\r", "Y"}, "newpass", "010170", "Linux PC",
     "The length of the entered data is too short. (Minimum Length = 4)\r\n"},
    {"ShortFreeField", {"Y", "\r", "abc\r", "hello\r", "\r", "Y"}, "SECRET", "Hello", "Linux PC",
     "(Minimum Length = 5)"},
    {"AbortAtTheConfirmation", {"Y", "newpass\r", "hello\r", "3\r", "A"}, "SECRET", "010170", "Linux PC"},
    // No starts the form again from the record's values, not the rejected ones.
    {"NoStartsAgain", {"Y", "newpass\r", "hello\r", "3\r", "N", "\r", "\r", "\r", "Y"}, "SECRET", "010170",
     "Linux PC"},
};

// The last argument names each test. gtest wants these names unique and free of spaces, which the
// name fields of a new case have to respect.
INSTANTIATE_TEST_SUITE_P(Roads, PersonalStatsTest, ::testing::ValuesIn(kForms), CaseName());

TEST_F(MainTest, NewPasswordThatCannotBeStoredKeepsTheOldOne) {
  // A maker that returns an empty text plays the part of a failed password conversion. It is set
  // without reference to the session, so it is put back before the checks and does not reach tests
  // that run later in the same process.
  replace_password_maker([](const Text&) { return Text(); });
  const Text old_line8 = s.st.caller_lines[UserLine::Password];
  answers({"Y", "newpass\r", "hello\r", "\r", "Y"});
  run([&] { edit_personal_stats(s); });
  replace_password_maker(nullptr);
  EXPECT_EQ(s.st.caller_lines[UserLine::Password], old_line8);
  EXPECT_TRUE(password_matches("SECRET", s.st.caller_lines[UserLine::Password]));
  EXPECT_NE(saw().find("Your password could not be changed; the old one stays.\r\n"), std::string::npos) << saw();
  // The rest of the form goes on as usual.
  EXPECT_EQ(s.st.caller_lines[UserLine::ApplicationField23], "Hello");
}

// Enter on all three fields walks the whole form without changing it, so every prompt and the type
// list appear on the screen that is searched.
TEST_F(MainTest, FormShowsTheNameAndTheTypeList) {
  answers({"Y", "\r", "\r", "\r", "Y"});
  run([&] { edit_personal_stats(s); });
  EXPECT_NE(saw().find("\r\nENTER leaves the field unchanged. Ctrl-C will exit.\r\n\r\nName      : John Smith\r\n"),
            std::string::npos)
      << saw();
  EXPECT_NE(saw().find("\r\nComputer type list:\r\n\r\n    1) IBM PC or compatible\r\n    2) Linux PC\r\n"),
            std::string::npos);
  EXPECT_NE(saw().find("Computer  : Linux PC"), std::string::npos) << "the current type offered";
}

}  // namespace
}  // namespace tw::testing
