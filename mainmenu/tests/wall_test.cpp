// The suggestion box, the graffiti wall and its log, byte for byte, and
// the system information screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "mainmenu/tests/main_fixture.h"

namespace tw::testing {
namespace {

// Both helpers queue the whole key script before the screen runs, so a script has to hold each
// answer up to the one that leaves the screen. Strings ending in \r are typed lines or a bare
// ENTER; the others are single keys.
class WallTest : public MainTest {
 protected:
  Outcome suggestion(std::initializer_list<const char*> keys) {
    for (const char* k : keys) caller_types(k);
    return run([&] { run_suggestion_box(s); });
  }
  Outcome wall(std::initializer_list<const char*> keys) {
    for (const char* k : keys) caller_types(k);
    return run([&] { run_graffiti_wall(s, menu); });
  }
  // Mirrors the log heading of write_graffiti: a name is padded to 25 characters but never cut.
  // Call it after the run, because write_graffiti refreshes the date and time just before it logs.
  std::string heading(const std::string& name) const {
    std::string h = name;
    if (h.size() < 25) h.resize(25, ' ');
    return h + s.st.today + " @ " + s.st.time_now;
  }
};

TEST_F(WallTest, SuggestionsAreAppendedWithTheirDate) {
  EXPECT_EQ(suggestion({"Y", "More doors please\r", "and a chess game\r", "\r", "S"}).kind, Outcome::Returned);
  // The bare ENTER takes the default answer, which run_suggestion_box sets to yes.
  EXPECT_EQ(suggestion({"\r", "Thanks\r", "\r", "S"}).kind, Outcome::Returned);
  const std::string day = s.st.today;
  // The blank line that closes each entry comes from editor_text: the editor's line count takes in
  // the empty line after the last one typed.
  EXPECT_EQ(slurp("SUGGESTN.BOX"), day + "\r\n\r\nMore doors please\r\nand a chess game\r\n\r\n" + day +
                                       "\r\n\r\nThanks\r\n\r\n");
  EXPECT_NE(saw().find("\r\nWelcome to the Suggestion Box!\r\n\r\nALL your suggestions here are STRICTLY"),
            std::string::npos);
  EXPECT_NE(saw().find("Do you wish to place a suggestion? [Y/n/abort] > "), std::string::npos);
}

TEST_F(WallTest, NoSuggestionStartsMainAgainAtItsMenu) {
  for (const char* answer : {"N", "A"}) {
    // Reset on each pass, so that the second answer has to set ENTRY_MENU itself.
    s.st.entry_code = ENTRY_NONE;
    EXPECT_TRUE(suggestion({answer}).kept("MAIN")) << answer;
    EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
  }
  EXPECT_FALSE(has("SUGGESTN.BOX"));
}

TEST_F(WallTest, AbortedSuggestionWritesNothing) {
  // A and Y abandon the text in the editor, and run_suggestion_box then returns ahead of its
  // append, so the box is not even created.
  EXPECT_EQ(suggestion({"Y", "Never mind\r", "\r", "A", "Y"}).kind, Outcome::Returned);
  EXPECT_FALSE(has("SUGGESTN.BOX"));
}

// A file that cannot be appended to (a directory in its place, as a full
// disk would refuse it): the call goes on. The caller's text stays in the
// editor, and goes in once the sysop has mended the file; a log entry
// that finds no room is told to the sysop alone.
TEST_F(WallTest, AFileThatCannotBeAppendedToKeepsTheTextAndTheCall) {
  struct Case {
    const char* file;
    bool wall;
    const char* told;  // what the caller sees; null: nothing
    // What follows the program name in the ERROR.LOG line; empty where the entry carries no text
    // of its own.
    const char* detail;
  };
  const Case cases[] = {
      {"SUGGESTN.BOX", false, "Suggestion NOT saved. The sysop has been told.", ""},
      {"GRAFITTI.WAL", true, "Graffiti NOT saved. The sysop has been told.", ""},
      {"GRAFWALL.LOG", true, nullptr, " - GRAFWALL.LOG entry not written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The checks below expect exactly one copy of the text and an error log that starts with this
    // case's entry, so nothing of the case before may remain.
    for (const char* f : {"GRAFITTI.WAL", "GRAFWALL.LOG", "SUGGESTN.BOX", "ERROR.LOG"})
      std::filesystem::remove_all(path(f));
    std::filesystem::create_directory(path(c.file));
    forget_output();
    // Run just before the second S is taken: the first save meets the directory and fails, the
    // second creates the file.
    const auto mend = [&] { std::filesystem::remove_all(path(c.file)); };
    caller_types(c.wall ? "S" : "Y");
    caller_types("Kilroy was here\r");
    caller_types("\r");
    caller_types("S");
    // Only the box and the wall bring the caller back to the editor. When GRAFWALL.LOG fails the
    // scribble is already on the wall, so a second S would open a new scribble at the wall's menu.
    if (c.told) caller_types_after(mend, "S");
    if (c.wall) caller_types("M");
    const Outcome o = run([&] { c.wall ? run_graffiti_wall(s, menu) : run_suggestion_box(s); });
    EXPECT_EQ(o.kind, Outcome::Returned) << saw();
    EXPECT_EQ(saw().find("System must reset"), std::string::npos);
    EXPECT_EQ(occurrences(saw(), "save it again or abort it."), c.told ? 1 : 0) << saw();
    if (c.told) {
      EXPECT_EQ(occurrences(saw(), c.told), 1) << saw();
    }
    const std::string log = slurp("ERROR.LOG");
    EXPECT_EQ(log.find("Error - 75 at "), 0u) << log;
    EXPECT_TRUE(log.ends_with(" - John Smith - MAIN" + std::string(c.detail) + "\r\n")) << log;
    // For the GRAFWALL.LOG case this is the wall, which must hold the scribble although its log
    // entry was lost.
    const std::string kept = c.wall ? "GRAFITTI.WAL" : "SUGGESTN.BOX";
    EXPECT_EQ(occurrences(slurp(kept), "Kilroy was here\r\n"), 1) << kept;
    EXPECT_EQ(s.st.editor_lines[1], "");
  }
  // Given up in the editor instead: nothing is written, nothing stays.
  std::filesystem::remove_all(path("SUGGESTN.BOX"));
  std::filesystem::create_directory(path("SUGGESTN.BOX"));
  // The directory stays in place here, so S fails; A and Y then make keep_unsaved_text return
  // false, and the box clears the buffer on its way out.
  EXPECT_EQ(suggestion({"Y", "Never mind\r", "\r", "S", "A", "Y"}).kind, Outcome::Returned);
  EXPECT_TRUE(std::filesystem::is_directory(path("SUGGESTN.BOX")));
  EXPECT_EQ(s.st.editor_lines[1], "");
}

// One scribble with both of its results: the wall takes the editor's lines as counted, while the
// log has a fixed three lines.
struct ScribbleCase {
  const char* name;
  std::vector<const char*> typed;  // the editor's answers, S included
  std::string wall;                // what GRAFITTI.WAL grows by
  std::string log_lines;           // lines 3-5 of the log entry
};

class ScribbleTest : public WallTest, public ::testing::WithParamInterface<ScribbleCase> {};

TEST_P(ScribbleTest, WallAndLog) {
  const ScribbleCase& c = GetParam();
  // An existing line shows that the scribble is added behind it and does not replace the wall.
  put("GRAFITTI.WAL", "Old\r\n");
  // A limit of the caller's own, which the three-line editor has to give back when it ends.
  s.st.editor_line_limit = "60";
  caller_types("S");
  for (const char* t : c.typed) caller_types(t);
  caller_types("M");
  EXPECT_EQ(run([&] { run_graffiti_wall(s, menu); }).kind, Outcome::Returned) << saw();
  EXPECT_EQ(slurp("GRAFITTI.WAL"), "Old\r\n" + c.wall);
  EXPECT_EQ(slurp("GRAFWALL.LOG"), heading("John Smith") + "\r\n\r\n" + c.log_lines + "\r\n");
  EXPECT_EQ(s.st.editor_line_limit, "60");
  EXPECT_EQ(s.three_line_mode, FALSE_FLAG);
  EXPECT_EQ(s.st.editor_lines[1], "") << "the buffer is cleared after the log";
}

// OneLine puts its text and one empty line on the wall, but logs two further lines of one blank
// each. ThreeLines needs no bare ENTER before S, since the editor stops by itself after the third
// line.
const ScribbleCase kScribbles[] = {
    {"OneLine", {"Kilroy was here\r", "\r", "S"}, "Kilroy was here\r\n\r\n", "Kilroy was here\r\n \r\n \r\n"},
    {"TwoLines", {"Roses\r", "Violets\r", "\r", "S"}, "Roses\r\nViolets\r\n\r\n", "Roses\r\nViolets\r\n \r\n"},
    {"ThreeLines", {"One\r", "Two\r", "Three\r", "S"}, "One\r\nTwo\r\nThree\r\n\r\n", "One\r\nTwo\r\nThree\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Scribbles, ScribbleTest, ::testing::ValuesIn(kScribbles), CaseName());

// The name has 30 characters, more than the 25 of the name column, so no padding is added and the
// date follows directly.
TEST_F(WallTest, LongNamesTouchTheDate) {
  s.st.caller_name = "Christopher Alexander Montgome";
  wall({"S", "Hi\r", "\r", "S", "M"});
  EXPECT_EQ(slurp("GRAFWALL.LOG").rfind("Christopher Alexander Montgome" + s.st.today + " @ ", 0), 0u);
}

TEST_F(WallTest, EachScribbleStartsWithAnEmptyEditor) {
  wall({"S", "First one\r", "Second\r", "\r", "S", "S", "Again\r", "\r", "S", "M"});
  EXPECT_EQ(slurp("GRAFITTI.WAL"), "First one\r\nSecond\r\n\r\nAgain\r\n\r\n");
  EXPECT_NE(slurp("GRAFWALL.LOG").find("\r\n\r\nAgain\r\n \r\n \r\n\r\n"), std::string::npos)
      << "no line of the first scribble in the second entry";
}

// The sysop's menu key in the middle of a scribble: whether it hands the
// call over to SYSOP or, without SYSOP.EXE, resumes at MAIN's menu, the
// caller's next text has his usual limit again.
TEST_F(WallTest, AScribbleLeftByTheSysopMenuKeyTakesItsLimitAlong) {
  // The order matters little to the result, but the second pass has to remove the SYSOP.EXE that
  // the first installed.
  for (const bool sysop_menu_there : {true, false}) {
    SCOPED_TRACE(sysop_menu_there ? "handed over" : "resumed at the menu");
    if (sysop_menu_there) install({"SYSOP.EXE"});
    else std::filesystem::remove(path("SYSOP.EXE"));
    s.st.editor_line_limit = "60";
    caller_types("S");
    // The key arrives inside the editor, so the wall is left by a transfer and the rest of
    // write_graffiti is skipped; the limit must come back on that path too.
    sysop_presses(SCAN_F3);
    const Outcome o = run([&] { run_graffiti_wall(s, menu); });
    EXPECT_EQ(o.kind, sysop_menu_there ? Outcome::HandOver : Outcome::ResumeMenu) << saw();
    EXPECT_EQ(s.st.editor_line_limit, "60");
    EXPECT_EQ(s.three_line_mode, FALSE_FLAG);
  }
}

TEST_F(WallTest, AbortedScribbleWritesNothing) {
  wall({"S", "Oops\r", "\r", "A", "Y", "M"});
  EXPECT_FALSE(has("GRAFITTI.WAL"));
  EXPECT_FALSE(has("GRAFWALL.LOG"));
}

TEST_F(WallTest, ViewingAnEmptyWallGoesBackToTheMainMenu) {
  // No M is queued: a missing wall sets back_to_main_menu, and the wall returns without asking
  // again.
  EXPECT_EQ(wall({"V"}).kind, Outcome::Returned);
  EXPECT_NE(saw().find("\r\nNo Graffitti yet!  Maybe you should post something!\r\n"), std::string::npos);
  EXPECT_FALSE(has("GRAFITTI.WAL"));
}

TEST_F(WallTest, ViewShowsTheWallBetweenRules) {
  put("GRAFITTI.WAL", "Kilroy was here\r\n\r\nRoses\r\n");
  EXPECT_EQ(wall({"V", "\r", "M"}).kind, Outcome::Returned);
  const std::string rule(75, '-');
  EXPECT_NE(saw().find("\r\nGraFfitTi waLl\r\n\r\n" + rule + "\r\nKilroy was here\r\n\r\nRoses\r\n" + rule + "\r\n\r\n"),
            std::string::npos)
      << saw();
  // The prompt comes before V, before ENTER and before M.
  EXPECT_EQ(count_of(saw(), "[V]iew, [S]cribble, [M]ain Menu? "), 3);
  EXPECT_EQ(count_of(saw(), "Invalid command or not available."), 1) << "ENTER is no command of the wall";
}

TEST_F(WallTest, ViewDrawsEachLineAColourFromOneToEight) {
  // With the pause on, 200 lines would stop at page breaks for which no key is queued.
  s.st.auto_pause = 0;
  s.st.ansi_mode = 1;
  apply_ansi_setting(s);
  std::string lines;
  // With 200 even draws from eight colours, a given one is missed with a chance of (7/8)^200, far
  // below one in a billion.
  for (int i = 0; i < 200; ++i) lines += "x\r\n";
  put("GRAFITTI.WAL", lines);
  wall({"V", "M"});
  std::set<std::string> drawn;
  const std::string t = saw();
  // Takes what stands between the preceding line end and each x, which is the colour sequence
  // alone.
  for (auto at = t.find("x\r\n"); at != std::string::npos; at = t.find("x\r\n", at + 1))
    drawn.insert(t.substr(t.rfind('\n', at) + 1, at - t.rfind('\n', at) - 1));
  std::set<std::string> expected{""};  // colour 8 is empty
  for (int k = 1; k <= 7; ++k) expected.insert(colour_at(s, k));
  EXPECT_EQ(drawn, expected);
}

TEST_F(WallTest, TitleLetterByLetter) {
  // Colours are looked up through the session, so ANSI has to be on before the expected title is
  // built.
  s.st.ansi_mode = 1;
  apply_ansi_setting(s);
  const Text green = bright_green(s), red = bright_red(s), blue = bright_blue(s), white = bright_white(s),
             magenta = bright_magenta(s), yellow = bright_yellow(s), cyan = bright_cyan(s);
  EXPECT_EQ(graffiti_title(s), green + "G" + red + "r" + blue + "a" + white + "F" + magenta + "f" + yellow + "i" + cyan +
                                   "t" + green + "T" + yellow + "i " + white + "w" + magenta + "a" + green + "L" + cyan +
                                   "l");
}

TEST_F(WallTest, SystemInformationScreen) {
  put("INFO", "About this board\r\n");
  run([&] { show_system_info(s); });
  EXPECT_NE(saw().find("About this board"), std::string::npos);
  // With ANSI on, the display extension makes the name INFO.ANS, and only INFO was put there.
  s.st.ansi_mode = 1;
  apply_ansi_setting(s);
  run([&] { show_system_info(s); });
  EXPECT_NE(saw().find("INFO.ANS\" not found."), std::string::npos) << "no plain fallback for a colour caller";
}

}  // namespace
}  // namespace tw::testing
