// The sysop's booth commands: the directory listing through the lister,
// loading a file into the line editor and saving it, and the vote-file
// adjustment after an issue was deleted or added.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "vote/tests/booth_fixture.h"

namespace tw::testing {

// Runs the D, L and U commands as a sysop in a scratch board directory, then checks the screen
// text, the files left on disk and the remembered file name. SysopTest raises the caller's access
// and moves the process into that directory, because the lister and its TEMP file work on the
// current one. Keys are queued before a command runs, so answers_used() shows that the prompts
// asked for every key and no fewer. AdjustTest adds a vote file with two voters and keeps its
// bytes, which tests that back out or fail compare against.
const std::string kInvalid = "Invalid command or not available.";
const std::string kRule(75, '-');

class SysopTest : public BoothTest {
 protected:
  // D, L and U are refused without the sysop right, so it is set before each test.
  void SetUp() override {
    be_sysop();
    // The listing goes to TEMP in the current directory: the board's.
    old_cwd = std::filesystem::current_path();
    // The current directory belongs to the whole process, so the old one is saved first; without
    // that TearDown could not put it back and later tests would start in this scratch directory.
    std::filesystem::current_path(dir);
  }
  // TearDown runs before the fixture's destructors, so the process has left the board directory by
  // the time the base classes clean up.
  void TearDown() override { std::filesystem::current_path(old_cwd); }

  // A lister that says which one it is and the words it was given.
  void put_lister(const std::string& name) {
    // The script prints each argument in its own brackets, which makes the word splitting visible:
    // "*.DAT /W" passed as one word would show one pair instead of two. It also creates RAN in the
    // current directory, so a missing RAN proves that no lister was started.
    put(name, "#!/bin/sh\nprintf '%s lister' " + name + "\nfor a; do printf ' [%s]' \"$a\"; done\necho\ntouch RAN\n");
    ::chmod(path(name).c_str(), 0755);
  }
  // What the lister shows for these words, each name in the board directory.
  std::string listed(const std::string& lister, std::initializer_list<std::string> words) const {
    std::string out = lister + " lister";
    // A word starting with a slash is a switch and stays as it is; any other word gets the board
    // directory in front. For DIR with *.DAT and /W the result is "DIR lister [dir\*.DAT] [/W]",
    // where dir is the scratch directory.
    for (const auto& w : words) out += " [" + (w[0] == '/' ? w : dir + "\\" + w) + "]";
    return out + "\r\n";
  }
  Outcome sysop_command(std::initializer_list<const char*> keys) { return command(keys); }

  std::filesystem::path old_cwd;
};

// ---- D ----------------------------------------------------------------------

TEST_F(SysopTest, DirectoryOffersThePreviousFilespec) {
  put_lister("DIR");
  sysop_command({"D", "\r"});
  EXPECT_NE(std::string::npos, saw().find("\r\nEnter filespec > *.*"));
  EXPECT_NE(std::string::npos, saw().find(listed("DIR", {"*.*"})));
  // TEMP holds the listing only while it is being shown and must not stay behind.
  EXPECT_FALSE(has("TEMP"));
  EXPECT_EQ("*.*", s.st.file_name);

  forget_output();
  // The typed answer takes the place of the offered *.* and is upper-cased. It is also remembered,
  // so Enter at the next D offers "*.DAT /W".
  sysop_command({"D", "*.dat /w\r"});
  EXPECT_NE(std::string::npos, saw().find(listed("DIR", {"*.DAT", "/W"}))) << saw();
  forget_output();
  sysop_command({"D", "\r"});
  EXPECT_NE(std::string::npos, saw().find("Enter filespec > *.DAT /W"));
  EXPECT_TRUE(answers_used());
}

// A slash starts a new word even without a blank before it, and switches alone get *.* as their
// name. A drive, a directory or ".." is refused, and so is /ETC, since a slash followed by several
// letters is taken as a path and not as a switch.
TEST_F(SysopTest, TheFilespecIsSplitIntoNamesAndSwitchesInTheBoardDirectory) {
  put_lister("DIR");
  struct Case {
    std::string typed;
    std::string shown;  // "" : refused
  };
  const Case cases[] = {
      {"*.DAT /W", listed("DIR", {"*.DAT", "/W"})},
      {"*.DAT/W/P", listed("DIR", {"*.DAT", "/W", "/P"})},
      {"  /W  ", listed("DIR", {"*.*", "/W"})},
      {"A:\\VOTES", ""},
      {"..\\*.*", ""},
      {"\\*.*", ""},
      {"..", ""},
      {"MSGS\\*.*", ""},
      {"C:*.*", ""},
      {"/ETC", ""},
      {"*.DAT /ETC/P", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    forget_output();
    ::unlink(path("RAN").c_str());
    // An accepted case leaves its own filespec and a RAN file behind, so both are reset here;
    // otherwise a refused case that follows would be judged by the traces of the one before.
    s.st.file_name = "*.*";
    // The string built here lives until the end of the whole statement, so the pointer stays valid
    // while the command reads it.
    sysop_command({"D", "\x18", (c.typed + "\r").c_str()});
    if (c.shown.empty()) {
      EXPECT_NE(std::string::npos, saw().find("\"" + c.typed + "\" is not in the board directory.\r\n")) << saw();
      EXPECT_FALSE(has("RAN"));
      EXPECT_EQ("*.*", s.st.file_name);
    } else {
      EXPECT_NE(std::string::npos, saw().find(c.shown)) << saw();
      // The answer is remembered as typed, outer blanks included: "  /W  " is kept whole although
      // the lister only got *.* and /W.
      EXPECT_EQ(c.typed, s.st.file_name);
    }
  }
  EXPECT_TRUE(answers_used());
}

TEST_F(SysopTest, AColourCallerGetsTheOutsideLister) {
  put_lister("DIR");
  // Both listers are installed, so the name in the output tells which one was picked for the
  // caller with ANSI switched on.
  put_lister("DR");
  s.st.ansi_mode = 1;
  apply_ansi_setting(s);
  sysop_command({"D", "\r"});
  EXPECT_NE(std::string::npos, saw().find(listed("DR", {"*.*"})));
}

TEST_F(SysopTest, AfterAVoteTheDefaultIsTheVoteFile) {
  put_lister("DIR");
  put_booth({issue("1  Pizza  All Users")});
  sysop_command({"V", "1", "2", "Y"});
  forget_output();
  sysop_command({"D", "\r"});
  // The vote leaves the full name of USERVOTE.DAT as the remembered file. Enter must accept it
  // although it contains backslashes, and the listing must show the directory once, not twice.
  EXPECT_NE(std::string::npos, saw().find("Enter filespec > " + dir + "\\USERVOTE.DAT"));
  EXPECT_NE(std::string::npos, saw().find(listed("DIR", {"USERVOTE.DAT"})));
}

TEST_F(SysopTest, PipesAndRedirectionsAreNoFilespec) {
  put_lister("DIR");
  s.st.file_name = "*.*";
  // The last answer is Ctrl-C. Like the shell characters, it must start no lister and leave the
  // remembered filespec alone.
  for (const char* answer : {"x|y\r", "<in\r", "a>b\r", "\x03"}) {
    forget_output();
    sysop_command({"D", answer});
    EXPECT_FALSE(has("RAN")) << answer;
    EXPECT_EQ("*.*", s.st.file_name) << answer;
  }
}

TEST_F(SysopTest, AMissingListerSaysSoInTheListing) {
  sysop_command({"D", "\r"});
  EXPECT_NE(std::string::npos, saw().find("Bad command or file name"));
  // TEMP is removed even when the lister could not be run.
  EXPECT_FALSE(has("TEMP"));
}

// ---- L ----------------------------------------------------------------------

TEST_F(SysopTest, LoadTakes500LinesOf75ColumnsAndSavesEmptyLinesAsBlanks) {
  // The file sits exactly on both limits, with 500 lines and a second line of 75 characters. Its
  // third line is empty, to show what saving does to it.
  std::vector<std::string> lines;
  for (int i = 1; i <= 500; ++i) lines.push_back("line " + std::to_string(i));
  lines[1] = std::string(75, 'w');
  lines[2] = "";
  put("BALLOTS.DAT", crlf_lines(lines));
  // Enter takes the offered BALLOTS.DAT, S saves, and E leaves the adjustment menu that follows a
  // save.
  const Outcome o = sysop_command({"L", "\r", "S", "E"});
  EXPECT_EQ(Outcome::Returned, o.kind);
  EXPECT_TRUE(answers_used());
  const std::string name = upper_case_text(dir + "\\BALLOTS.DAT");
  EXPECT_NE(std::string::npos, saw().find("\r\nLoad file > " + dir + "\\BALLOTS.DAT"));
  EXPECT_NE(std::string::npos, saw().find("\r\nLoading \"" + name + "\" 500 lines loaded.\r\n"));
  EXPECT_NE(std::string::npos, saw().find("\r\nSaving " + name + "...  " + name + " saved.\r\n"));
  EXPECT_NE(std::string::npos, saw().find("\r\nDid you:\r\n"));

  // The empty line comes back as a single blank; all other lines must return unchanged, so only
  // this entry is altered before comparing.
  lines[2] = " ";
  EXPECT_EQ(lines, lines_of("BALLOTS.DAT"));
  EXPECT_EQ(name, s.st.file_name);
  // The editor's lines count from 1, so this is the first line: the buffer is emptied once the
  // file is saved.
  EXPECT_EQ("", s.st.editor_lines[1]);
}

// One line too many and one column too many are each enough for a refusal. The check comes before
// the load, so the editor never opens, no further key is asked for, and the file keeps its bytes.
TEST_F(SysopTest, LoadRefusesAFileItWouldCutShort) {
  std::vector<std::string> long_file(501, "line");
  const std::vector<std::string> wide_line = {"first", std::string(76, 'w')};
  for (const auto& lines : {long_file, wide_line}) {
    put("BALLOTS.DAT", crlf_lines(lines));
    forget_output();
    EXPECT_EQ(Outcome::Returned, sysop_command({"L", "\r"}).kind);
    EXPECT_NE(std::string::npos,
              saw().find("\"" + upper_case_text(dir + "\\BALLOTS.DAT") +
                         "\" is too big to edit: 500 lines of 75 characters at most.\r\n"))
        << saw();
    EXPECT_EQ(std::string::npos, saw().find("Loading"));
    EXPECT_EQ(crlf_lines(lines), slurp("BALLOTS.DAT"));
  }
  EXPECT_TRUE(answers_used());
}

TEST_F(SysopTest, LoadTakesOnlyPlainNamesInTheBoardDirectory) {
  // The message file really exists, so the refusal of the two MSGS names cannot come from a file
  // that is not there.
  std::filesystem::create_directory(path("MSGS"));
  put("MSGS/1.MSG", "a message\r\n");
  for (const char* name : {"..\\WAVECFG.DAT", "\\ETC\\PASSWD", "/ETC/PASSWD", "C:\\BOARD\\BALLOTS.DAT",
                           "A:NOTES.TXT", "MSGS\\1.MSG", "MSGS/1.MSG", ".."}) {
    SCOPED_TRACE(name);
    forget_output();
    EXPECT_EQ(Outcome::Returned, sysop_command({"L", "\x18", name, "\r"}).kind);
    EXPECT_NE(std::string::npos, saw().find("\"" + upper_case_text(name) + "\" is not in the board directory.\r\n"))
        << saw();
    EXPECT_EQ(std::string::npos, saw().find("Loading"));
  }
  EXPECT_EQ("a message\r\n", slurp("MSGS/1.MSG"));
  EXPECT_TRUE(answers_used());
}

TEST_F(SysopTest, AbortingTheEditorLeavesTheFileAndSkipsTheAdjustment) {
  put_booth({issue("1  Pizza  All Users")});
  const std::string before = slurp("BALLOTS.DAT");
  // The keys make a deletion in the editor and confirm it before aborting. BALLOTS.DAT keeping its
  // bytes shows that edits reach the disk only through a save.
  sysop_command({"L", "\r", "D", "1\r", "1\r", "Y", "A", "Y"});
  EXPECT_TRUE(answers_used());
  EXPECT_EQ(before, slurp("BALLOTS.DAT"));
  EXPECT_EQ(std::string::npos, saw().find("Did you:"));
  EXPECT_EQ(std::string::npos, saw().find("saved."));
}

TEST_F(SysopTest, AnyFileCanBeEditedAndTheAdjustmentIsOfferedAllTheSame) {
  put("NOTES.TXT", "first\r\nsecond\r\n");
  // Ctrl-X clears the offered name before the sysop types his own.
  sysop_command({"L", "\x18", "notes.txt\r", "R", "2\r", "changed\r", "S", "X", "E"});
  EXPECT_TRUE(answers_used());
  EXPECT_EQ("first\r\nchanged\r\n", slurp("NOTES.TXT"));
  EXPECT_NE(std::string::npos, saw().find(" 2 lines loaded."));
  // The X after the save is an invalid key at the adjustment menu, which asks again and then takes
  // E. The menu appears although NOTES.TXT is no booth file.
  EXPECT_NE(std::string::npos, saw().find("\r\n" + kInvalid + "\r\n\r\nDid you:"));
}

TEST_F(SysopTest, LoadingAMissingFileNamesIt) {
  put_booth({issue("1  Pizza  All Users")});
  // A directory of the typed name counts as not found, just like a name that does not exist.
  std::filesystem::create_directory(path("ADIR"));
  for (const char* name : {"nothere.txt", "adir"}) {
    forget_output();
    sysop_command({"L", "\x18", name, "\r"});
    EXPECT_NE(std::string::npos, saw().find("\r\n\"" + upper_case_text(name) + "\" not found.")) << name;
    EXPECT_EQ(std::string::npos, saw().find("Loading"));
  }
  // A cleared answer, or one that begins with a blank, ends the command without any message, even
  // when letters follow the blank.
  for (const char* reply : {"\x18\r", "\x18 notes\r"}) {
    forget_output();
    EXPECT_EQ(Outcome::Returned, sysop_command({"L", reply}).kind);
    EXPECT_EQ(std::string::npos, saw().find("not found"));
    EXPECT_EQ(std::string::npos, saw().find("Loading"));
  }
  EXPECT_TRUE(answers_used());
}

// ---- U ----------------------------------------------------------------------

class AdjustTest : public SysopTest {
 protected:
  void SetUp() override {
    SysopTest::SetUp();
    // John has a vote other than 0 in all nine places, so a shift in either direction shows in
    // every place, the last included. Ann has two votes and seven zeros.
    put_votes({voter("John Smith", {1, 2, 3, 4, 1, 2, 3, 4, 1}), voter("Ann Lee", {4, 3})});
    votes_before = slurp("USERVOTE.DAT");
  }
  std::vector<std::string> adjusted(std::initializer_list<std::vector<std::string>> voters) const {
    std::vector<std::string> lines;
    for (const auto& v : voters) lines.insert(lines.end(), v.begin(), v.end());
    return lines;
  }
  std::string votes_before;
};

TEST_F(AdjustTest, DeletingAnIssueListsTheOriginalFileAndMovesLaterVotesUp) {
  // VBORIG.DAT still has the three issues and BALLOTS.DAT only two. Issue 2 can therefore only be
  // listed from VBORIG.DAT, which is where a delete has to look.
  put_booth({issue("1  Pizza  All Users"), issue("2  Removed  All Users"), issue("3  Kept  All Users")}, "VBORIG.DAT");
  put_booth({issue("1  Pizza  All Users"), issue("3  Kept  All Users")});
  sysop_command({"U", "D", "2", "Y"});
  EXPECT_TRUE(answers_used());
  EXPECT_NE(std::string::npos,
            saw().find("\r\nDid you:\r\n\r\n[A]dd an Issue and it's responses?\r\n[D]elete an Issue and it's "
                       "responses?\r\n[E]xit to Voting Booth Menu (abort)\r\n\r\nSelect one > "));
  EXPECT_NE(std::string::npos,
            saw().find(kRule + "\r\n1  Pizza  All Users\r\n" + kRule + "\r\n2  Removed  All Users\r\n" + kRule +
                       "\r\n3  Kept  All Users\r\n" + kRule + "\r\n\r\n\r\nWhich one did you delete? [A=abort] > "));
  EXPECT_NE(std::string::npos, saw().find("\r\nYou chose:\r\n\r\n2  Removed  All Users\r\n\r\n\r\nPLEASE CONFIRM! "
                                          "[Y/n/abort] > "));
  EXPECT_NE(std::string::npos, saw().find("\r\nAll Done!"));
  // John's second vote goes and the seven after it move up one place: 1,2,3,4,1,2,3,4,1 becomes
  // 1,3,4,1,2,3,4,1, with a 0 filling the ninth. Ann's 4,3 becomes 4,0.
  const auto expected = adjusted({voter("John Smith", {1, 3, 4, 1, 2, 3, 4, 1, 0}), voter("Ann Lee", {4})});
  EXPECT_EQ(expected, lines_of("USERVOTE.DAT"));
  EXPECT_EQ(expected, lines_of("UV2.DAT"));
}

TEST_F(AdjustTest, AddingAnIssueListsTheNewFileFromOneEveryTime) {
  put_booth({issue("1  Pizza  All Users"), issue("2  Added  All Users"), issue("3  Kept  All Users")});
  // No at the confirmation lists again, numbered from 1 as before.
  sysop_command({"U", "A", "3", "N", "2", "Y"});
  EXPECT_TRUE(answers_used());
  EXPECT_EQ(2, count_of(saw(), kRule + "\r\n1  Pizza  All Users\r\n"));
  EXPECT_NE(std::string::npos, saw().find("You chose:\r\n\r\n3  Kept  All Users\r\n"));
  EXPECT_NE(std::string::npos, saw().find("You chose:\r\n\r\n2  Added  All Users\r\n"));
  // A 0 goes into place 2 and the later votes move down, so John's ninth vote, a 1, drops off the
  // end. Ann's 4,3 becomes 4,0,3.
  EXPECT_EQ(adjusted({voter("John Smith", {1, 0, 2, 3, 4, 1, 2, 3, 4}), voter("Ann Lee", {4, 0, 3})}),
            lines_of("USERVOTE.DAT"));
}

TEST_F(AdjustTest, AddingIssueNineDropsTheOldNinthVote) {
  put_booth({issue("1  Pizza  All Users")});
  sysop_command({"U", "A", "9", "\r"});                                // Enter confirms
  EXPECT_NE(std::string::npos, saw().find("You chose:\r\n\r\n\r\n"));  // nothing checks the digit
  // With the ninth place inserted nothing has to move: John's last 1 is replaced by 0, and Ann's
  // line was 0 already.
  EXPECT_EQ(adjusted({voter("John Smith", {1, 2, 3, 4, 1, 2, 3, 4, 0}), voter("Ann Lee", {4, 3})}),
            lines_of("USERVOTE.DAT"));
}

// Backs out at each of the three questions in turn: the menu, the choice of the issue and the
// confirmation. An invalid key at the first two asks the same question again.
TEST_F(AdjustTest, BackingOutLeavesTheVoteFile) {
  put_booth({issue("1  Pizza  All Users")});
  sysop_command({"U", "Z", "E"});
  EXPECT_EQ(2, count_of(saw(), "Did you:"));
  EXPECT_NE(std::string::npos, saw().find("Select one > Z\r\n\r\n" + kInvalid));
  sysop_command({"U", "A", "X", "A"});
  EXPECT_EQ(2, count_of(saw(), "Which one did you add?"));
  sysop_command({"U", "A", "1", "A"});
  EXPECT_TRUE(answers_used());
  EXPECT_EQ(votes_before, slurp("USERVOTE.DAT"));
  // UV2.DAT appears only when an adjustment is carried out, so its absence shows that none was
  // begun.
  EXPECT_FALSE(has("UV2.DAT"));
}

struct MissingCase {
  const char* name;
  const char* adjustment;
  const char* missing;
};

class AdjustWithoutAFile : public AdjustTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(AdjustWithoutAFile, RecoversToTheBoothPrompt) {
  put_booth({issue("1  Pizza  All Users")});
  put_booth({issue("1  Pizza  All Users")}, "VBORIG.DAT");
  // Both booth files are written first, so the file removed here is the only one the adjustment
  // lacks.
  std::filesystem::remove(path(GetParam().missing));
  const Outcome o = sysop_command({"U", GetParam().adjustment, "1", "Y"});
  // The failed open ends in the error trap, which logs error 52 and resumes at the menu rather
  // than returning to the booth normally.
  EXPECT_EQ(Outcome::ResumeMenu, o.kind);
  EXPECT_NE(std::string::npos, saw().find("\r\nBad file name/# error. MAIN MENU recover"));
  EXPECT_NE(std::string::npos, slurp("ERROR.LOG").find("Error - 52 at "));
  // When the vote file itself is the missing one there are no bytes left to compare.
  if (std::string(GetParam().missing) != "USERVOTE.DAT") {
    EXPECT_EQ(votes_before, slurp("USERVOTE.DAT"));
  }
  EXPECT_FALSE(has("UV2.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Files, AdjustWithoutAFile,
                         ::testing::Values(MissingCase{"DeleteWithoutOriginal", "D", "VBORIG.DAT"},
                                           MissingCase{"AddWithoutBoothFile", "A", "BALLOTS.DAT"},
                                           MissingCase{"AddWithoutVoteFile", "A", "USERVOTE.DAT"}),
                         CaseName{});

}  // namespace tw::testing
