// The text menu: the first entry and the listing, letters and slots in the
// main menu and a sub-menu, the read counter and the rewrite with its
// backup, the versions of a text, and the keys that lead nowhere.
#include <gtest/gtest.h>

#include "platform/tests/full_disk.h"
#include "texts/tests/readroom_fixture.h"

namespace tw::testing {
namespace {

// As wide as the part of a menu line the listing shows (MENU_SHOWN_WIDTH, 75). A caller without
// colour gets dashes, so the colour test can tell the two kinds of rule apart by looking for this
// string.
const std::string kRule(75, '-');

// Builds menu files whose line numbers can be read back from their contents, so a test can tell
// which line was chosen, counted or lost.
class TextMenuTest : public ReadroomTest {
 protected:
  // A menu file of `count` lines whose line n (from 3 on) names the file
  // "LINE<n>".
  void numbered_menu(const std::string& name, int count) const {
    std::vector<std::string> items;
    for (int n = 3; n <= count; ++n) items.push_back(item('?', "LINE" + std::to_string(n)));
    menu_file(name, items);
  }
  std::vector<std::string> lines(const std::string& name) const { return lines_of(name); }
  // The read count at the end of a menu line (0 when it has none).
  static long long count_of_line(const std::string& l) {
    // Index 70 is column 71, where the count's digits begin (MENU_COUNT_COLUMN). The length test
    // is needed because substr throws when its start lies beyond the end, and a fresh menu line is
    // far shorter than that.
    return l.size() > 70 ? text_value(l.substr(70)) : 0;
  }
};

TEST_F(TextMenuTest, FirstEntryShowsOnlyTheFooterAndEnterListsTheMenu) {
  menu_file("TEXTMENU.DAT", {item('A', "RULES", "Board rules"), item('B', "NEWS", "News")});
  const Outcome o = keys({"\r", "M"});
  EXPECT_TRUE(o.kept("MAIN.EXE"));
  EXPECT_EQ(s.st.entry_code, ENTRY_MENU);

  const std::string out = saw();
  // Everything sent before the first prompt. If the prompt is missing, find gives npos and the
  // whole output is compared, so the check below fails instead of passing by accident.
  const std::string first = out.substr(0, out.find("Select File By Letter > "));
  EXPECT_EQ(first, "\r\nM for Main Menu\r\n\r\n[60 mins] ");
  // The column heading is 31 characters up to "Description" and 39 blanks, 70 in all, so "Reads"
  // fills columns 71 to 75, directly above the counts and flush with the end of the rule.
  const std::string listing = "\r\n" + kRule + "\r\nTarn Wave BBS Text Files\r\n" + kRule +
                              "\r\nSel File     Size   Description" + std::string(39, ' ') + "Reads\r\n" + kRule +
                              "\r\n" + item('A', "RULES", "Board rules") + "\r\n" + item('B', "NEWS", "News") +
                              "\r\n" + kRule + "\r\n\r\nM for Main Menu\r\n\r\n";
  EXPECT_NE(out.find(listing), std::string::npos) << out;
  // The two heading lines lie before the first item slot (3) and must not reach the caller.
  EXPECT_EQ(out.find("Heading line"), std::string::npos);
  EXPECT_EQ(count_of(out, "Text Files"), 1) << "listed once, on ENTER only";
}

TEST_F(TextMenuTest, ColourListingRulesWithTheLineCharacter) {
  colour_caller();
  menu_file("TEXTMENU.DAT", {item('A', "RULES")});
  keys({"?", "M"});
  EXPECT_NE(saw().find(std::string(75, '\xC4')), std::string::npos);
  EXPECT_EQ(saw().find(kRule), std::string::npos);
}

// ---- letters and slots ----------------------------------------------------

struct SlotCase {
  const char* name;
  bool in_sub_menu;
  const char* letter;
  int line;  // the menu line the letter selects
};

// Runs one letter per case against a main menu of 21 lines and a sub-menu of 22, and checks both
// the text shown and the line counted.
class SlotTest : public TextMenuTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotTest, LetterSelectsItsLineAndItsText) {
  const SlotCase& c = GetParam();
  std::vector<std::string> main_items;
  for (int n = 3; n <= 21; ++n) main_items.push_back(item('?', "MAIN" + std::to_string(n)));
  main_items[3] = sub_menu('D', "Guides");  // line 6, letter D
  menu_file("TEXTMENU.DAT", main_items);
  numbered_menu("D.DAT", 22);
  // A text in a sub-menu is named by the sub-menu's letter followed by its own: D and then N reads
  // "DN", while N in the main menu reads "N".
  const std::string stem = c.in_sub_menu ? std::string("D") + c.letter : c.letter;
  text(stem, "Body of " + stem + "\r\n");
  const std::string menu_name = c.in_sub_menu ? "D.DAT" : "TEXTMENU.DAT";
  const std::vector<std::string> before = lines(menu_name);

  // Must be queued before keys(), which adds its own answers and then runs the program at once.
  if (c.in_sub_menu) caller_types("D");
  EXPECT_TRUE(keys({c.letter, "M"}).kept("MAIN.EXE"));

  EXPECT_NE(saw().find("Body of " + stem), std::string::npos) << saw();
  // The whole file is compared, not just the chosen line, so a rewrite that shifts lines at an
  // empty reserved slot or counts the wrong one shows up.
  const std::vector<std::string> after = lines(menu_name);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t n = 1; n <= after.size(); ++n) {
    if (static_cast<int>(n) == c.line)
      EXPECT_EQ(after[n - 1], counted_menu_line(before[n - 1]));
    else
      EXPECT_EQ(after[n - 1], before[n - 1]) << "line " << n;
  }
}

const SlotCase kSlots[] = {
    {"MainA", false, "A", 3},  {"MainL", false, "L", 14}, {"MainN", false, "N", 15},
    {"MainS", false, "S", 20}, {"MainT", false, "T", 21},  // T is an ordinary item here
    {"SubA", true, "A", 3},    {"SubN", true, "N", 15},    {"SubS", true, "S", 20},
    {"SubU", true, "U", 21},   {"SubV", true, "V", 22},
};
INSTANTIATE_TEST_SUITE_P(Letters, SlotTest, ::testing::ValuesIn(kSlots), CaseName());

TEST_F(TextMenuTest, SubMenuListsUnderItsTitleAndTGoesBackToTheTextMainMenu) {
  menu_file("TEXTMENU.DAT", {item('A', "RULES"), sub_menu('B', "Guides and How-tos")});
  menu_file("B.DAT", {item('A', "TRANSFER")});
  // There is no text "BA", so the A typed after T can show a body only if the program has really
  // left sub-menu B.
  text("A", "Body of A\r\n");
  keys({"B", "\r", "T", "A", "M"});
  const std::string out = saw();
  EXPECT_NE(out.find("\r\nT for Text Main Menu---M for Main Menu\r\n"), std::string::npos);
  EXPECT_NE(out.find("Guides and How-tos Text Files"), std::string::npos);
  EXPECT_NE(out.find(item('A', "TRANSFER")), std::string::npos);
  // Back in the main menu, A is the main menu's item again.
  EXPECT_NE(out.find("Body of A"), std::string::npos) << out;
  EXPECT_EQ(count_of_line(lines("TEXTMENU.DAT")[2]), 1);
  EXPECT_EQ(count_of_line(lines("B.DAT")[2]), 0);
}

// Sub-menus go one level deep: the second A looks for the text "AA" although its line says
// SUBMENU, and the read is counted in A.DAT like any other.
TEST_F(TextMenuTest, SubMenuLineInsideASubMenuIsAnOrdinaryItem) {
  menu_file("TEXTMENU.DAT", {sub_menu('A', "Guides")});
  menu_file("A.DAT", {sub_menu('A', "Deeper")});
  text("AA", "Body of AA\r\n");
  keys({"A", "A", "M"});
  EXPECT_NE(saw().find("Body of AA"), std::string::npos) << saw();
  EXPECT_EQ(count_of_line(lines("A.DAT")[2]), 1);
}

TEST_F(TextMenuTest, MissingSubMenuFileShowsInvalidAndReturnsToTheMainMenu) {
  menu_file("TEXTMENU.DAT", {sub_menu('A', "Guides"), item('B', "RULES")});
  text("B", "Body of B\r\n");
  keys({"A", "B", "M"});
  const std::string out = saw();
  const auto invalid = out.find("\r\nInvalid command or not available.\r\n");
  ASSERT_NE(invalid, std::string::npos) << out;
  EXPECT_EQ(out.find("T for Text Main Menu"), std::string::npos);
  // The search starts at the refusal, so it proves that the B typed afterwards was taken as a main
  // menu item, not as one of the sub-menu that failed to open.
  EXPECT_NE(out.find("Body of B", invalid), std::string::npos);
}

TEST_F(TextMenuTest, KeysOffTheMenuAreRefusedAndTheMenuListed) {
  numbered_menu("TEXTMENU.DAT", 10);  // items A to H
  // Eight items fill slots 3 to 10. Z (slot 28) and I (slot 11) are letters without a line, and
  // "1" is no letter at all, which makes letter_slot give 0; all three end in the same refusal.
  keys({"Z", "I", "1", "H", "M"});
  const std::string out = saw();
  // The rule is part of the searched string, so each of the three refusals must be followed
  // directly by a listing.
  EXPECT_EQ(count_of(out, "\r\nSorry, that item is not on the menu!\r\n\r\n" + kRule), 3) << out;
  // H is on the menu, but its text is not there: nothing is counted.
  EXPECT_NE(out.find(text_path("H.ANS") + " not found."), std::string::npos) << out;
  EXPECT_FALSE(has("TMUSE.LOG"));
}

// ---- the read counter and the rewrite --------------------------------------

TEST(CountedMenuLine, PadsToTheCountColumnAndRaisesTheCount) {
  const std::string forty(40, 'x');
  // 40 characters and 28 blanks make the 68 of the text, a blank fills column 69, and the count is
  // printed with a leading blank in column 70, which puts its first digit in column 71, where the
  // next read looks for it.
  EXPECT_EQ(counted_menu_line(forty), forty + std::string(28, ' ') + " " + " 1");
  const std::string text68 = std::string(68, 'y');
  EXPECT_EQ(counted_menu_line(text68 + "  41"), text68 + "  42");
  // The count grows to the right and is not cut to a fixed width: five digits end in column 75,
  // the last one the listing shows.
  EXPECT_EQ(counted_menu_line(text68 + "  9999"), text68 + "  10000");
  // Only the digits from column 71 are the count.
  EXPECT_EQ(counted_menu_line(text68 + " 75"), text68 + "  6");
  // Text running past column 68 is cut; no digits from column 71 count 0.
  EXPECT_EQ(counted_menu_line(std::string(80, 'z')), std::string(68, 'z') + "  1");
  EXPECT_EQ(counted_menu_line(""), std::string(68, ' ') + "  1");
}

TEST_F(TextMenuTest, ReadsKeepEveryLineAndTheFirstBackup) {
  numbered_menu("TEXTMENU.DAT", 25);
  const std::string original = slurp("TEXTMENU.DAT");
  text("S");
  // Line 20 is slot 21, letter S.
  keys({"S", "S", "M"});
  const std::vector<std::string> after = lines("TEXTMENU.DAT");
  ASSERT_EQ(after.size(), 25u);
  // The expected lines come from the backup, which is checked against the original bytes as well.
  // The ASSERT has to precede the dereferences below, since the file may be missing.
  auto before = files::read_lines(path("TEXTMENU.OLD"));
  ASSERT_TRUE(before);
  EXPECT_EQ(slurp("TEXTMENU.OLD"), original) << "the backup holds the file before the first read";
  for (std::size_t n = 1; n <= 25; ++n) {
    if (n == 20)
      EXPECT_EQ(after[n - 1], counted_menu_line(counted_menu_line((*before)[n - 1])));
    else
      EXPECT_EQ(after[n - 1], (*before)[n - 1]);
  }
  EXPECT_EQ(count_of_line(after[19]), 2);
}

TEST_F(TextMenuTest, MenuLongerThanItsSlotsLosesNoLine) {
  // Ten lines more than MENU_SLOTS. Letters reach no further than slot 28, so the last lines can
  // be lost only by the read or the rewrite, which is what the comparison below looks for.
  numbered_menu("TEXTMENU.DAT", 60);
  const std::vector<std::string> before = lines("TEXTMENU.DAT");
  text("A");
  keys({"\r", "A", "M"});
  EXPECT_NE(saw().find(item('?', "LINE60")), std::string::npos) << "listed, though it cannot be chosen";
  const std::vector<std::string> after = lines("TEXTMENU.DAT");
  ASSERT_EQ(after.size(), 60u);
  EXPECT_EQ(after[2], counted_menu_line(before[2]));
  for (std::size_t n = 4; n <= 60; ++n) EXPECT_EQ(after[n - 1], before[n - 1]) << "line " << n;
}

// With auto_pause on, reading 40 lines into the slots must not count as 40 lines shown: until a
// listing is asked for, the caller sees just the footer and the prompt.
TEST_F(TextMenuTest, ALongMenuNotListedAsksForNoMorePrompt) {
  s.st.auto_pause = 1;
  numbered_menu("TEXTMENU.DAT", 40);
  keys({"M"});
  EXPECT_EQ(saw().find("More (Y/n)?"), std::string::npos) << saw();
}

TEST_F(TextMenuTest, ALongListingPausesAtTheMorePrompt) {
  s.st.auto_pause = 1;
  numbered_menu("TEXTMENU.DAT", 40);
  keys({"\r", " ", "M"});
  EXPECT_EQ(count_of(saw(), "More (Y/n)?"), 1) << saw();
  EXPECT_NE(saw().find(item('?', "LINE40")), std::string::npos);
}

// ---- the versions of a text --------------------------------------------------

struct VersionCase {
  const char* name;
  bool colour;
  std::vector<const char*> present;
  // A value starting with "not found " is turned into the full message by the test, because the
  // text directory's path is known only at run time.
  const char* shows;  // a body, a message or a not-found name
  // Stands for all the traces of a read together: the raised count, the log, the backup of the
  // menu file and the heading above the text. They appear together or not at all.
  bool counted;
};

class VersionTest : public TextMenuTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, TheCallersVersionIsShownAndCounted) {
  const VersionCase& c = GetParam();
  if (c.colour) colour_caller();
  menu_file("TEXTMENU.DAT", {item('A', "RULES")});
  for (const char* f : c.present) text(f, std::string("Body of ") + f + "\r\n");
  keys({"A", "M"});
  std::string shows = c.shows;
  // "not found " is 10 characters long, so substr(10) leaves the file name: "not found A.ANS"
  // becomes the path of A.ANS followed by " not found.".
  if (shows.find("not found") == 0) shows = text_path(shows.substr(10)) + " not found.";
  EXPECT_NE(saw().find(shows), std::string::npos) << saw();
  EXPECT_EQ(count_of_line(lines("TEXTMENU.DAT")[2]), c.counted ? 1 : 0);
  EXPECT_EQ(has("TMUSE.LOG"), c.counted);
  EXPECT_EQ(has("TEXTMENU.OLD"), c.counted);
  EXPECT_EQ(saw().find("Read Text File") != std::string::npos, c.counted);
}

// Without colour the order is A, A.TXT, A.ANS, the last just to tell "ANSI only" from "missing";
// with colour it is A.ANS, A.TXT, and a bare A is not tried. The not-found rows name the last
// version tried. The "\r" in the first row keeps "Body of A" from matching "Body of A.TXT" too.
const VersionCase kVersions[] = {
    {"PlainGetsPlain", false, {"A", "A.ANS", "A.TXT"}, "Body of A\r", true},
    {"PlainGetsTxt", false, {"A.TXT", "A.ANS"}, "Body of A.TXT", true},
    {"PlainAnsiOnly", false, {"A.ANS"}, "\r\nSorry, this file is viewable ONLY in ANSI....\r\n", false},
    {"PlainNone", false, {}, "not found A.ANS", false},
    {"ColourGetsAnsi", true, {"A", "A.ANS", "A.TXT"}, "Body of A.ANS", true},
    {"ColourGetsTxt", true, {"A.TXT"}, "Body of A.TXT", true},
    {"ColourNeverPlain", true, {"A"}, "not found A.TXT", false},
};
INSTANTIATE_TEST_SUITE_P(Texts, VersionTest, ::testing::ValuesIn(kVersions), CaseName());

TEST_F(TextMenuTest, TextThatCannotBeOpenedIsNeitherCountedNorLogged) {
  menu_file("TEXTMENU.DAT", {item('A', "RULES")});
  // A directory under the text's name exists but does not open as a text. This is the Unreadable
  // case of TextLookup, which must leave no more traces than a missing text.
  std::filesystem::create_directories(dir + "/TEXTS/A");
  keys({"A", "M"});
  EXPECT_NE(saw().find("not found."), std::string::npos) << saw();
  EXPECT_EQ(count_of_line(lines("TEXTMENU.DAT")[2]), 0);
  EXPECT_FALSE(has("TMUSE.LOG"));
}

// A usage log that cannot be rewritten (a directory in its place) costs
// the read nothing: the text is shown and counted, the sysop gets one
// line, and the caller stays at the menu.
TEST_F(TextMenuTest, AReadThatCannotBeLoggedIsStillCounted) {
  menu_file("TEXTMENU.DAT", {item('A', "RULES")});
  text("A", "Body of A\r\n");
  std::filesystem::create_directory(path("TMUSE.LOG"));
  EXPECT_TRUE(keys({"A", "M"}).kept("MAIN.EXE"));
  EXPECT_NE(saw().find("Body of A"), std::string::npos) << saw();
  EXPECT_EQ(count_of_line(lines("TEXTMENU.DAT")[2]), 1);
  const std::string errors = slurp("ERROR.LOG");
  EXPECT_EQ(count_of(errors, "\r\n"), 1) << errors;
  // Only the end of the line is compared, because what comes before the caller's name is not fixed
  // by the test.
  EXPECT_TRUE(errors.ends_with(" - John Smith - READROOM - TMUSE.LOG not written\r\n")) << errors;
}

// A read on a full disk: the count finds no room, so the menu file stays
// as it was, the sysop gets a line, and the caller reads on.
TEST_F(TextMenuTest, ACountOnAFullDiskKeepsTheMenuAndTheCall) {
  FullDisk disk(path("FULL"));
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  menu_file("FULL/TEXTMENU.DAT", {item('A', "RULES")});
  const std::string menu = slurp("FULL/TEXTMENU.DAT");
  disk.put("ERROR.LOG", "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n");  // with room in its block
  disk.put("TMUSE.LOG", "");
  disk.put("MAIN.EXE", "");
  // Only the board directory moves to the small disk. The text directory keeps the path set by the
  // fixture, so the text itself can still be read, and MAIN.EXE had to be put on the small disk
  // for the way back to be found.
  board_dir(s.st) = path("FULL");
  text("A", "Body of A\r\n");
  // Has to come after all files are in place, since nothing more fits on the disk from here on.
  disk.fill();
  EXPECT_TRUE(keys({"A", "M"}).kept("MAIN.EXE"));
  EXPECT_NE(saw().find("Body of A"), std::string::npos) << saw();
  EXPECT_EQ(slurp("TEXTMENU.DAT"), menu);
  const std::string errors = slurp("ERROR.LOG");
  EXPECT_NE(errors.find(" - John Smith - READROOM - TEXTMENU.DAT not written\r\n"), std::string::npos) << errors;
}

// ---- leaving, the time limit, the sysop ------------------------------------------

TEST_F(TextMenuTest, WithoutMainTheMenuKeyIsRefused) {
  std::filesystem::remove(path("MAIN.EXE"));
  menu_file("TEXTMENU.DAT", {item('A', "RULES")});
  // After the refusal the menu prompts again and no answer is left, so the call ends by the key
  // time-out instead of a hand-over.
  const Outcome o = keys({"M"});
  EXPECT_TRUE(o.hang_up(HangUpEntry::ModemHangUp)) << "the caller sat at the prompt until the key time-out";
  EXPECT_NE(saw().find("\r\nInvalid command or not available.\r\n"), std::string::npos);
}

TEST_F(TextMenuTest, DailyTimeUsedUpEndsTheCall) {
  menu_file("TEXTMENU.DAT", {item('A', "RULES")});
  // One minute more than the 60 the caller has. No key is queued: the call must end before any
  // answer is needed.
  s.st.minutes_before = 61;
  EXPECT_TRUE(run_readroom().hang_up(HangUpEntry::Goodbye));
  EXPECT_NE(saw().find("Daily time limit exceeded!"), std::string::npos);
}

TEST_F(TextMenuTest, ChatKeyAtThePromptChatsAndPromptsAgain) {
  menu_file("TEXTMENU.DAT", {item('A', "RULES")});
  // The keys and the chat line are queued in the order they are used: F1 opens the chat, the
  // caller's line belongs to it, and F2 ends it before M is typed at the menu.
  sysop_presses(SCAN_F1);
  caller_types("hello sysop\r");
  sysop_presses(SCAN_F2);
  const Outcome o = keys({"M"});
  EXPECT_TRUE(o.kept("MAIN.EXE"));
  const std::string out = saw();
  const auto online = out.find("Tarn Sysop ONLINE: ");
  ASSERT_NE(online, std::string::npos) << out;
  EXPECT_NE(out.find("Select File By Letter", online), std::string::npos);
  // The chat line must not be left over as the reply to the menu prompt, where it would be refused
  // as an item; read_noting_sysop_keys reports the function key so that the menu can drop it.
  EXPECT_EQ(out.find("Sorry, that item"), std::string::npos);
  EXPECT_EQ(s.st.sysop_chat, FALSE_FLAG);
}

TEST_F(TextMenuTest, AccessChangeKeyAtThePromptChoosesNothing) {
  menu_file("TEXTMENU.DAT", {item('A', "RULES")});
  text("A", "Body of A\r\n");
  sysop_presses(SCAN_F7);
  sysop_types("A");  // abort the access change: its answer is no menu key
  keys({"M"});
  // The sysop's "A" is also a valid menu key with a text behind it, so a reply left over from the
  // access change would show that text.
  EXPECT_EQ(saw().find("Body of A"), std::string::npos) << saw();
  // Nor may the interrupted prompt count as ENTER or as a wrong key, both of which would list the
  // menu.
  EXPECT_EQ(saw().find("Text Files"), std::string::npos);
}

}  // namespace
}  // namespace tw::testing
