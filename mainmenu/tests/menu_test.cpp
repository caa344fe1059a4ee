// The main-menu loop: the command table with its checks, messages and
// hand-overs, the auto-validation, the colour and paging toggles.
#include <gtest/gtest.h>

#include "mainmenu/tests/main_fixture.h"

namespace tw::testing {
namespace {

// The programs the menu can hand over to, created as empty files because the tests look only at
// their existence.
const char* const kAllPrograms[] = {"POSTHALL.EXE", "DOORS.EXE", "READROOM.EXE", "BALLOTS.EXE",
                                    "XFER.EXE",     "DATABASE.EXE", "SYSOP.EXE",  "TARNWAVE.EXE"};

// The defaults describe an ordinary caller with access word 1 and every program present, so a row
// names only what differs.
struct KeyCase {
  const char* name;
  const char* key;
  int access = 1;
  bool installed = true;  // every section program in the board directory
  bool guest = false;
  bool new_caller = false;
  const char* hands_to = "";  // kept-state hand-over, or "" to stay in MAIN
  const char* shows = "";
};

class KeyTest : public MainTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, Command) {
  const KeyCase& c = GetParam();
  if (c.installed)
    for (const char* p : kAllPrograms) install({p});
  if (c.guest) be_guest();
  s.st.access_word = c.access;
  s.st.new_caller = c.new_caller ? TRUE_FLAG : FALSE_FLAG;
  // The code is set and remembered in one step, to be compared after the command has run.
  const int entry = s.st.entry_code = ENTRY_MENU;

  const Outcome o = command(c.key);

  if (*c.hands_to) {
    // A row with a target must leave by a kept-state hand-over; one without must return to the
    // loop, which also catches a hand-over that should have been refused.
    EXPECT_TRUE(o.kept(c.hands_to)) << o.program << "\n" << saw();
  } else {
    EXPECT_EQ(o.kind, Outcome::Returned) << o.program << "\n" << saw();
  }
  EXPECT_NE(saw().find(c.shows), std::string::npos) << saw();
  // The sign-up row is left out because it changes the code on purpose; SignUpSetsItsEntryCode
  // checks the new value.
  if (std::string(c.hands_to) != "TARNWAVE.EXE") {
    EXPECT_EQ(s.st.entry_code, entry) << "only J sets the code";
  }
}

// The line ends are part of the expected text, so the message has to stand on a line of its own.
constexpr const char* kDenied = "\r\nAccess not authorized.\r\n";
constexpr const char* kInvalid = "\r\nInvalid command or not available.\r\n";

// Refusals are tried with the programs installed, so a denial cannot be mistaken for a missing
// file. The guest's sign-up runs with nothing installed and still hands over, which shows that J
// does not depend on an existence test. The message area opens for words 1 and 512 but not for the
// no-time-limit right alone, nor for -1. The sysop menu refuses 1023 as well as -1, before any
// look at the file.
const KeyCase kKeys[] = {
    {"MessageArea", "A", 1, true, false, false, "POSTHALL.EXE"},
    {"MessageAreaLowerCase", "a", 512, true, false, false, "POSTHALL.EXE"},
    {"MessageAreaWithoutBases", "A", RIGHT_NO_TIME_LIMIT, true, false, false, "", kDenied},
    {"MessageAreaForAnApplicant", "A", -1, true, false, false, "", kDenied},
    {"MessageAreaOffline", "A", 1, false, false, false, "", "\r\nSorry, the Message Section is Offline...\r\n"},
    {"Doors", "D", 1, true, false, false, "DOORS.EXE"},
    {"DoorsMissing", "D", 1, false, false, false, "", kInvalid},
    {"TextSection", "T", 1, true, false, false, "READROOM.EXE"},
    {"TextSectionMissing", "T", 1, false, false, false, "", kInvalid},
    {"Ballots", "V", 1, true, false, false, "BALLOTS"},
    {"BallotsMissing", "V", 1, false, false, false, "", kInvalid},
    {"BallotsForANewCaller", "V", 1, true, false, true, "", kDenied},
    {"Transfers", "X", 1, true, false, false, "XFER"},
    {"TransfersLowerCase", "x", 1, true, false, false, "XFER"},
    {"TransfersMissing", "X", 1, false, false, false, "", kInvalid},
    {"Database", "#", 1, true, false, false, "DATABASE.EXE"},
    {"DatabaseMissing", "#", 1, false, false, false, "", kInvalid},
    {"SysopMenu", "^", RIGHT_SYSOP, true, false, false, "SYSOP"},
    {"SysopMenuMissing", "^", RIGHT_SYSOP, false, false, false, "", kInvalid},
    {"SysopMenuForACaller", "^", 1023, true, false, false, "", "\r\nSystem Operators only.\r\n"},
    {"SysopMenuForAnApplicant", "^", -1, true, false, false, "", "\r\nSystem Operators only.\r\n"},
    {"SignUpForTheGuest", "J", 1, false, true, false, "TARNWAVE.EXE"},
    {"SignUpForOthers", "J", 1, true, false, false, "", kInvalid},
    {"EmailForANewCaller", "E", 1, true, false, true, "", kDenied},
    {"MailboxForTheGuest", "M", 1, true, true, false, "", kDenied},
    {"MailboxForACaller", "M", 1, true, false, false, "", "No Email this time."},
    {"PersonalStatsForTheGuest", "P", 1, true, true, false, "", kDenied},
    {"Unknown", "Z", 1, true, false, false, "", kInvalid},
    {"AutoPause", "*", 1, true, false, false, "", "\r\nAuto Pause off.\r\n"},
    {"CallerLog", "C", 1, true, false, false, "", "Caller Log"},
    {"Yesterday", "Y", 1, true, false, false, "", "\r\nnot found.\r\n"},
    {"SystemInfo", "I", 1, true, false, false, "", "INFO\" not found."},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, ::testing::ValuesIn(kKeys), CaseName());

TEST_F(MainTest, SignUpSetsItsEntryCode) {
  be_guest();
  s.st.caller_name = "guest user";  // the guest, whatever the case
  EXPECT_TRUE(command("J").kept("TARNWAVE.EXE"));
  EXPECT_EQ(s.st.entry_code, ENTRY_SIGN_UP);
}

TEST_F(MainTest, AutoPauseTogglesBackAndForth) {
  // Starting from a known 1 makes the first press turn it off and the second turn it on again.
  s.st.auto_pause = 1;
  command("*");
  EXPECT_EQ(s.st.auto_pause, 0);
  command("*");
  EXPECT_EQ(s.st.auto_pause, 1);
  EXPECT_NE(saw().find("\r\nAuto pause on.\r\n"), std::string::npos);
}

// The graffiti wall's door: closed by an N in the level, else the level
// is the lowest access word let in.
struct WallCase {
  const char* name;
  // The level is text, since the setting can hold a word such as "NONE" as well as a number.
  const char* level;
  int access;
  const char* shows;
};

class WallDoorTest : public MainTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallDoorTest, Opens) {
  const WallCase& c = GetParam();
  graffiti_level(s.st) = c.level;
  s.st.access_word = c.access;
  // M leaves the wall's own prompt when the door opens. The refused rows must come back to the
  // loop too, so one expected ending serves all rows.
  EXPECT_EQ(command("W", {"M"}).kind, Outcome::Returned);
  EXPECT_NE(saw().find(c.shows), std::string::npos) << saw();
}

// An access word of 16384 does not open a closed wall. With level 10, 9 is turned away and 10 let
// in, and -1 stays out even at level 0.
const WallCase kWallDoors[] = {
    {"Closed", "NONE", 16384, "\r\nSorry, the Graffitti Wall is Closed....\r\n"},
    {"BelowTheLevel", "10", 9, "\r\nAccess not authorized.\r\n\r\nAsk Tarn Sysop for access...\r\n"},
    {"AtTheLevel", "10", 10, "[V]iew, [S]cribble, [M]ain Menu? "},
    {"ApplicantAtLevelZero", "0", -1, "Ask Tarn Sysop for access..."},
};

INSTANTIATE_TEST_SUITE_P(Levels, WallDoorTest, ::testing::ValuesIn(kWallDoors), CaseName());

// The loop top's auto-validation.
struct ValidationCase {
  const char* name;
  const char* setting;
  const char* level;
  int access_before, access_after;
  bool new_caller;
};

class ValidationTest : public MainTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(ValidationTest, LoopTop) {
  const ValidationCase& c = GetParam();
  auto_validate(s.st) = c.setting;
  auto_validate_level(s.st) = c.level;
  s.st.access_word = c.access_before;
  // A recipient left over from an earlier command must be gone after the loop top, whether or not
  // the caller is validated.
  s.st.mail_recipient = "Someone";
  main_menu_loop_top(s);
  EXPECT_EQ(s.st.access_word, c.access_after);
  EXPECT_EQ(s.st.new_caller != 0, c.new_caller);
  EXPECT_EQ(s.st.mail_recipient, "");
}

// Validation needs the exact setting "YES", an access word of 0 and an acceptable level. Levels -1
// and 16895 are refused, and the caller then keeps 0 and is not marked as new. A caller who
// already has 7 is not lowered to 5.
const ValidationCase kValidations[] = {
    {"Validated", "YES", "5", 0, 5, true},
    {"LowerCaseSettingIsNotYes", "yes", "5", 0, 0, false},
    {"OnlyAnAccessWordOfZero", "YES", "5", 7, 7, false},
    {"NegativeLevelRefused", "YES", "-1", 0, 0, false},
    {"SysopLevelRefused", "YES", "16895", 0, 0, false},
    {"Off", "NO", "5", 0, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Settings, ValidationTest, ::testing::ValuesIn(kValidations), CaseName());

TEST_F(MainTest, AutoValidatedCallerIsANewCallerForTheRestOfTheCall) {
  auto_validate(s.st) = "YES";
  auto_validate_level(s.st) = "5";
  s.st.access_word = 0;
  // With the program present, V can be turned down only because the caller is new, not because the
  // file is missing.
  install({"BALLOTS.EXE"});
  command("E");
  command("V");
  EXPECT_EQ(s.st.access_word, 5);
  // Both commands are denied although the access word is already 5, so the new-caller mark
  // outlasts the pass of the loop that set it.
  EXPECT_EQ(count_of(saw(), "Access not authorized."), 2);
}

TEST_F(MainTest, ColourToggleSwitchesTheMenuScreen) {
  EXPECT_EQ(command("K").kind, Outcome::Returned);
  EXPECT_EQ(s.st.ansi_mode, 1);
  EXPECT_EQ(s.st.display_ext, ".ANS");
  // The line ends directly around the text show that the caller gets this message without colour
  // codes, even though the mode has just been switched on.
  EXPECT_NE(saw().find("\r\nANSI now on.\r\n"), std::string::npos) << "no colour around it";
  // The menu screen is asked for while colour is on, so the .ANS name is looked for; the K that
  // follows switches colour off again.
  command("?", {"K"});
  EXPECT_NE(saw().find("MM.ANS\" not found."), std::string::npos);
  EXPECT_EQ(s.st.ansi_mode, 0);
  EXPECT_NE(saw().find("\r\nANSI now off.\r\n"), std::string::npos);
  // The sysop's screen still gets the colour code with this message.
  EXPECT_NE(sysop_saw().find("\x1b[0;1;36m\r\nANSI now off."), std::string::npos);
  forget_output();
  // Enter asks for the menu screen just as ? does. The earlier output was dropped first, so the
  // name without extension must come from this request.
  command("\r", {"Z"});
  EXPECT_NE(saw().find("\\MM\" not found."), std::string::npos) << saw();
}

TEST_F(MainTest, MenuScreenOfTheGuest) {
  be_guest();
  // The guest's menu has its own file, and only that one exists here, so seeing its text proves
  // which name was opened.
  put("GMM", "Guest menu\r\n");
  command("?", {"Z"});
  EXPECT_NE(saw().find("Guest menu"), std::string::npos);
}

TEST_F(MainTest, PromptCarriesTheTimeLeft) {
  // The fixture allows 60 minutes a day, and 35 already used leave the 25 in the prompt.
  s.st.minutes_before = 35;
  command("Z");
  EXPECT_NE(saw().find("\r\n[25 mins] MAIN MENU > "), std::string::npos) << saw();
}

TEST_F(MainTest, ExhaustedDailyLimitEndsTheCallAtThePrompt) {
  // One minute over the limit of 60 is enough. No key is typed, so the call has to end before the
  // prompt waits for a command.
  s.st.minutes_before = 61;
  EXPECT_TRUE(once().hang_up(HangUpEntry::Goodbye));
  EXPECT_NE(saw().find("Daily time limit exceeded!"), std::string::npos);
}

TEST_F(MainTest, LogOffAsksFirst) {
  EXPECT_TRUE(command("G", {"N"}).hang_up(HangUpEntry::LogoffScreen));
  EXPECT_NE(saw().find("Log off - "), std::string::npos);
  forget_output();
  // Q starts the same log-off as G, and A at its question abandons it and resumes the menu.
  EXPECT_EQ(command("Q", {"A"}).kind, Outcome::ResumeMenu);
}

TEST_F(MainTest, SysopChatKeyAtThePromptRunsTheChat) {
  // F1 opens the chat and F2 closes it, both queued before the prompt runs, so the chat begins and
  // ends within a single pass.
  sysop_presses(SCAN_F1);
  sysop_presses(SCAN_F2);
  EXPECT_EQ(once().kind, Outcome::Returned) << saw();
  EXPECT_EQ(s.st.sysop_chat, FALSE_FLAG);
  // The chat keys must not be taken for a menu command.
  EXPECT_EQ(saw().find("Invalid command"), std::string::npos);
}

}  // namespace
}  // namespace tw::testing
