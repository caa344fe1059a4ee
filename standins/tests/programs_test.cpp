// The outside programs' hand-backs: where each sends the caller, with which
// entry code, and that the session state goes along.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/control.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/tests/io_test_support.h"
#include "standins/outside_programs.h"

namespace tw::testing {
namespace {

// How a program body left: by a hand-over to another program, or by hanging up. On a hang-up kind
// holds only a filler value, so tests look at hang_up instead.
struct Left {
  std::string program;  // empty: the hang-up sequence
  HandoverKind kind = HandoverKind::HANDOVER_KEEP_STATE;
  std::optional<HangUpEntry> hang_up;
};

// Runs a program body against a temporary board directory and a scripted clock, console and line.
class OutsideProgramTest : public IoTest {
 protected:
  TempDir board;

  OutsideProgramTest() {
    board_dir(s.st) = board.path;
    // Empty files are enough: the bodies are called in-process and the hand-over is caught, so
    // these names only have to exist.
    for (const char* p : {"MAIN", "PURGEKIT", "ROSTER", "CATALOG", "FILELIST", "ARCPEEK"}) board.write(p, "");
  }

  // Keys arrive one a second, so that none is lost to a flush.
  void keys(const std::vector<std::string>& typed, bool local = false) {
    // Counting from the present clock, not from zero, lets a test queue keys again before each
    // further run. With the clock at 10, two keys arrive at 11 and 12.
    double t = clock.since_start() + 1;
    for (const std::string& k : typed) clock.at(t++, k, local);
  }

  // A program body ends by throwing its transfer, and this turns either kind into a Left for the
  // test to compare. A plain return counts as a failure, but the test goes on with an empty Left.
  Left run(const std::function<void(Session&)>& body) {
    try {
      body(s);
    } catch (const HandOverTransfer& t) {
      return {t.program, t.kind, std::nullopt};
    } catch (const HangUpTransfer& h) {
      return {"", HandoverKind::HANDOVER_KEEP_STATE, h.entry};
    }
    ADD_FAILURE() << "the program returned";
    return {};
  }

  // Searches everything printed since the last clear_output(), so a loop that checks text per case
  // has to clear first or it may match an earlier case.
  bool shown(const std::string& text) const { return console.output.find(text) != std::string::npos; }
};

TEST_F(OutsideProgramTest, SectionsNotOnThisBoardGoBackToTheMainMenuWithTheStateKept) {
  struct Case {
    const char* name;
    std::function<void(Session&)> body;
    const char* says;
  } cases[] = {
      {"DOORS", standins::doors_section, "The DOORS section is not installed on this board."},
      {"DATABASE", standins::database_section, "The DATABASE section is not installed on this board."},
      {"RINGBACK", standins::ringback, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_output();
    // Starts from a different code each time, so the ENTRY_MENU checked below must come from this
    // run and not from the case before.
    s.st.entry_code = ENTRY_HANG_UP;
    Left left = run(c.body);
    EXPECT_EQ(left.program, "MAIN");
    EXPECT_EQ(left.kind, HandoverKind::HANDOVER_KEEP_STATE);
    EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
    EXPECT_EQ(s.st.caller_name, "JOHN DOE");
    if (c.says) {
      EXPECT_TRUE(shown(c.says)) << console.output;
      EXPECT_NE(line.sent.find(c.says), std::string::npos) << "the caller reads it too";
    }
  }
}

TEST_F(OutsideProgramTest, SysopMenuStartsTheSysopToolsAndReturnsToMain) {
  struct Case {
    const char* key;
    const char* program;
  } cases[] = {{"P", "PURGEKIT"}, {"r", "ROSTER"}, {"C", "CATALOG"}, {"F", "FILELIST"}, {"M", "MAIN"}};
  // The keys below come from the line, not the local keyboard, and the sysop's right is what makes
  // the menu accept them.
  s.st.access_word = RIGHT_SYSOP | MESSAGE_BASE_BITS;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // ENTRY_MENU would linger from an earlier run; with 0 here, the M case proves that the menu
    // sets it.
    s.st.entry_code = 0;
    keys({"X", c.key});  // an unknown key first: the menu stays
    Left left = run(standins::sysop_menu);
    EXPECT_EQ(left.program, c.program);
    EXPECT_EQ(left.kind, HandoverKind::HANDOVER_KEEP_STATE);
    if (std::string(c.program) == "MAIN") {
      EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
    }
  }
  EXPECT_TRUE(shown("Invalid command"));
}

TEST_F(OutsideProgramTest, SysopMenuSaysWhenAToolIsMissingAndLogsOff) {
  std::filesystem::remove(board.file("ROSTER"));
  s.st.sysop_session = TRUE_FLAG;
  s.st.local_session = TRUE_FLAG;
  // R only brings the message and leaves the menu waiting, so G is still read and ends the run.
  keys({"R", "G"}, true);
  Left left = run(standins::sysop_menu);
  EXPECT_TRUE(shown("ROSTER is not on this board."));
  // Has to stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(left.hang_up.has_value());
  EXPECT_EQ(*left.hang_up, HangUpEntry::LogoffScreen);
}

TEST_F(OutsideProgramTest, SysopMenuTakesNoKeysFromAnOrdinaryCaller) {
  // The sysop pressed the menu key while an ordinary caller is on line:
  // the caller's R must not start the user editor.
  s.st.access_word = 1;
  // Were the caller's R accepted, the run would end in ROSTER a moment later; reaching MAIN shows
  // that it was passed over and that the local M was obeyed.
  clock.at(clock.since_start() + 1, "R");
  clock.at(clock.since_start() + 3, "M", true);
  Left left = run(standins::sysop_menu);
  EXPECT_EQ(left.program, "MAIN");
  EXPECT_EQ(s.st.entry_code, ENTRY_MENU);

  // A caller holding the sysop's right drives it from the line.
  s.st.access_word = RIGHT_SYSOP;
  keys({"R"});
  EXPECT_EQ(run(standins::sysop_menu).program, "ROSTER");
}

TEST_F(OutsideProgramTest, SysopKeysAtTheSysopMenuPromptAgainWithoutTheMenu) {
  // F1 at the one-key prompt asks for a chat, which starts there and then;
  // F2 outside a chat gives way to the prompt; neither redraws the menu.
  s.sysop_key = handle_sysop_key;
  s.st.sysop_session = TRUE_FLAG;
  s.st.local_session = TRUE_FLAG;
  chat_log_switch(s.st) = "NO";
  // F1 at second 1 opens the chat, the typed line at 2 goes into it, and the first F2 at 3 closes
  // it. The second F2 at 4 finds no chat, and M at 5 leaves the menu.
  clock.extended_at(clock.since_start() + 1, SCAN_F1);
  clock.at(clock.since_start() + 2, "hello\r", true);
  clock.extended_at(clock.since_start() + 3, SCAN_F2);
  clock.extended_at(clock.since_start() + 4, SCAN_F2);
  clock.at(clock.since_start() + 5, "M", true);
  Left left = run(standins::sysop_menu);
  EXPECT_EQ(left.program, "MAIN");
  EXPECT_TRUE(shown("SYSOP NAME ONLINE:"));
  EXPECT_TRUE(shown("SYSOP NAME OFFLINE."));
  EXPECT_FALSE(s.st.sysop_chat);
  std::size_t menus = 0;
  // Each search resumes one character past the last hit, so every heading counts once; a redrawn
  // menu would make the count 2.
  for (std::size_t at = 0; (at = console.output.find("Sysop Menu", at)) != std::string::npos; ++at) ++menus;
  EXPECT_EQ(menus, 1u) << console.output;
}

// Adds three sections, with five records in the third that cover a public file, private uploads
// for someone else and for the caller, a free record and a held upload.
class TransferSectionTest : public OutsideProgramTest {
 protected:
  TransferSectionTest() {
    s.st.section_count = 3;
    for (int sec = 1; sec <= 3; ++sec) {
      std::string dir = board.file(std::string("SEC") + static_cast<char>('@' + sec));
      std::filesystem::create_directory(dir);
      // Sections count from 1, and '@' + 1 is 'A', so section 3 is SECC with the key C.
      s.st.section_dirs[static_cast<std::size_t>(sec)] = dir;
      s.st.section_names[static_cast<std::size_t>(sec)] = std::string("Files ") + static_cast<char>('@' + sec);
    }
    // Section n is opened by bit n - 1, so the value 5 leaves out section B, whose bit is 2.
    s.st.transfer_access = 1 | 4;  // sections A and C
    add(3, {"FILES.ZIP", "1200", "01 Mar 94", "SOMEONE", "3", "Public files", "  ", "  "});
    add(3, {"SECRET.ZIP", "900", "02 Mar 94", "SOMEONE", "0", "!!ANOTHER CALLER", "  ", "  "});
    add(3, {"MINE.ZIP", "800", "03 Mar 94", "SYSOP NAME", "0", "!!John Doe", "Your ZIPped Mail", "  "});
    add(3, {" ", "", "", "", "", "", "", ""});
    add(3, {"HELD.ZIP", "700", "04 Mar 94", "SOMEONE", "0", "!held", "  ", "  "});
  }

  // The transfer file opened is that of current_section, so it is set for the write and put back
  // to 0, leaving no section chosen when a test starts. Records are appended, and each named one
  // also gets a small disk file.
  void add(int section, const std::vector<std::string>& lines) {
    s.st.current_section = section;
    files::RecordFile f = open_xfer_file(s);
    TransferRecord r;
    r.lines = lines;
    write_transfer_record(s, f, f.count() + 1, r);
    if (lines[0] != " ") board.write(std::string("SEC") + static_cast<char>('@' + section) + "/" + lines[0], "PK");
    s.st.current_section = 0;
  }
};

TEST_F(TransferSectionTest, ACallerLooksIntoAnArchiveOfAnOpenSection) {
  // One run takes all the refusals first: B is closed, and the next two names are turned down at
  // the prompt, so only MINE.ZIP can end it.
  keys({"B", "C", "SECRET.ZIP\r", "HELD.ZIP\r", "MINE.ZIP\r"});
  Left left = run(standins::transfer_section);
  EXPECT_EQ(left.program, "ARCPEEK");
  EXPECT_EQ(left.kind, HandoverKind::HANDOVER_KEEP_STATE);
  EXPECT_EQ(archive_path(s.st), s.st.section_dirs[3] + "\\MINE.ZIP");
  EXPECT_EQ(s.st.transfer_lines[1], "MINE.ZIP");
  EXPECT_EQ(s.st.transfer_lines[6], "!!John Doe");
  EXPECT_EQ(s.st.current_section, 3);

  EXPECT_TRUE(shown("(A) Files A"));
  EXPECT_FALSE(shown("(B) Files B"));
  EXPECT_TRUE(shown("Invalid command")) << "section B is closed to the caller";
  // The listing shows the public file and the caller's own private one.
  EXPECT_TRUE(shown("1   FILES.ZIP       1200 01 Mar 94   3 Public files"));
  // The row keeps its record number 3 although record 2 is hidden.
  EXPECT_TRUE(shown("3   MINE.ZIP"));
  // The trailing blanks matter: the refusal also prints this name, but with a quote after it, so
  // only a listing row can match.
  EXPECT_FALSE(shown("SECRET.ZIP   ")) << "another caller's private upload is not listed";
  EXPECT_FALSE(shown("HELD.ZIP   "));
  // Nor can it be named.
  EXPECT_TRUE(shown("\"SECRET.ZIP\" File not found"));
  EXPECT_TRUE(shown("\"HELD.ZIP\" File not found"));
}

TEST_F(TransferSectionTest, BackFromTheArchiveViewerTheCallerQuitsToMain) {
  for (int code : {ENTRY_DOWNLOAD_DONE, ENTRY_DOWNLOAD_ABORTED}) {
    s.st.entry_code = code;
    keys({"", "Q"});
    Left left = run(standins::transfer_section);
    EXPECT_EQ(left.program, "MAIN");
    EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
  }
}

TEST_F(TransferSectionTest, ACallerWhoseTimeIsUpIsLoggedOffAtTheSectionPrompt) {
  s.st.minutes_before = 61;  // the day's 60 minutes were used on an earlier call
  keys({"C", "MINE.ZIP\r"});
  Left left = run(standins::transfer_section);
  // An optional without a value never equals Goodbye, so a hand-over to ARCPEEK would fail here
  // too.
  EXPECT_EQ(left.hang_up, HangUpEntry::Goodbye);
  EXPECT_TRUE(shown("Daily time limit exceeded!"));
  EXPECT_FALSE(shown("Transfer section")) << "no prompt after the limit";
}

TEST_F(TransferSectionTest, ACallerWithoutSectionsIsTurnedAway) {
  for (int access : {0, -1}) {
    SCOPED_TRACE(access);
    clear_output();
    // In the -1 case the section bits are open, so the refusal must come from access_word alone;
    // in the 0 case both are zero.
    s.st.transfer_access = access == 0 ? 0 : 5;
    s.st.access_word = access;  // -1: an application awaiting validation
    Left left = run(standins::transfer_section);
    EXPECT_EQ(left.program, "MAIN");
    EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
    EXPECT_TRUE(shown("Access not authorized."));
  }
}

}  // namespace
}  // namespace tw::testing
