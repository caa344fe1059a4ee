// The fallback prompt (no TEXTMENU.DAT) and the usage log TMUSE.LOG: its
// two layouts, the lines it keeps and the ones it drops.
#include <gtest/gtest.h>

#include <regex>

#include "platform/tests/full_disk.h"
#include "texts/tests/readroom_fixture.h"

namespace tw::testing {
namespace {

// "27 Dec 26" padded to 12, then "hh:mm am" or "hh:mm pm".
const std::string kDateAndTime = "27 Dec 26   [01][0-9]:[0-5][0-9] [ap]m";

std::string log_line(int n) {
  // Each line carries its own number, so a test can tell which old lines survived. The padding to
  // 40 characters keeps it out of reach of the rule that drops old lines of 30 or fewer.
  std::string l = "OLDLOG" + std::to_string(n);
  l.resize(40, '.');
  return l;
}

class UsageLogTest : public ReadroomTest {
 protected:
  void old_log(const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    put("TMUSE.LOG", bytes);
  }
  std::vector<std::string> log() const { return lines_of("TMUSE.LOG"); }
};

struct MenuLayoutCase {
  const char* name;
  const char* menu_line;
  const char* caller;
  // Spaces count here: the file column, three blanks and the caller's name padded to 23 must match
  // exactly.
  const char* expected;  // a pattern for the line, before the date
};

class MenuLayoutTest : public UsageLogTest, public ::testing::WithParamInterface<MenuLayoutCase> {};

TEST_P(MenuLayoutTest, MenuReadLineHasItsColumns) {
  const MenuLayoutCase& c = GetParam();
  s.st.caller_name = c.caller;
  // The file column is eight characters from offset 3 of the menu line, so " B TRANSFERS   Guide"
  // gives "TRANSFER". A line of three characters or fewer gives an empty column, and a short
  // column is not padded: " C XY" logs "XY" and the three blanks.
  log_menu_read(s, c.menu_line);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_TRUE(std::regex_match(log()[0], std::regex(std::string(c.expected) + kDateAndTime))) << log()[0];
}

const MenuLayoutCase kMenuLayouts[] = {
    {"FileColumn", " A RULES     1K   The rules", "John Smith", "RULES      John Smith             "},
    {"LongFileColumn", " B TRANSFERS   Guide", "John Smith", "TRANSFER   John Smith             "},
    {"ShortLine", " C XY", "John Smith", "XY   John Smith             "},
    {"LineOfThree", " D ", "John Smith", "   John Smith             "},
    {"NameOf25", " A RULES", "Bartholomew Fitzgerald Jr", "RULES   Bartholomew Fitzgerald Jr"},
};
INSTANTIATE_TEST_SUITE_P(Layouts, MenuLayoutTest, ::testing::ValuesIn(kMenuLayouts), CaseName());

TEST_F(UsageLogTest, PromptReadLineHasItsColumns) {
  s.st.reply = "readme";
  log_prompt_read(s);
  s.st.caller_name = "A Caller With A Long Name";
  s.st.reply = "ABCDEFGH.TXT";
  log_prompt_read(s);
  ASSERT_EQ(log().size(), 2u);
  // The newest line comes first, so the second read is at index 0. Padding never cuts: the
  // 12-character file name overfills its 11 columns and the 25-character caller name its 20, and
  // they run into what follows.
  EXPECT_TRUE(std::regex_match(log()[0], std::regex("ABCDEFGH.TXTA Caller With A Long Name" + kDateAndTime)))
      << log()[0];
  // Both fields are short here: README is filled up to 11 columns and John Smith to 20. The reply
  // was in small letters; the log has it in capitals.
  EXPECT_TRUE(std::regex_match(log()[1], std::regex("README     John Smith          " + kDateAndTime))) << log()[1];
}

TEST_F(UsageLogTest, FullLogDropsItsOldestLine) {
  std::vector<std::string> old;
  for (int n = 1; n <= 501; ++n) old.push_back(log_line(n));
  old_log(old);
  log_menu_read(s, " A RULES");
  const auto now = log();
  ASSERT_EQ(now.size(), 501u);
  EXPECT_EQ(now[0].rfind("RULES   ", 0), 0u);
  EXPECT_EQ(now[1], log_line(1));
  EXPECT_EQ(now[500], log_line(500));
  for (const auto& l : s.st.editor_lines) ASSERT_EQ(l, "") << "the buffer is erased afterwards";
}

TEST_F(UsageLogTest, ShortOldLinesGoAndAnEmptyOneEndsTheLog) {
  const std::string thirty(30, 's'), thirty_one(31, 'k');
  // The 30-character line is dropped and the 31-character one stays, which pins the limit. The
  // empty line ends the reading, so the line after it is lost although it is long enough.
  old_log({log_line(1), thirty, thirty_one, "", log_line(2)});
  log_prompt_read(s);
  // The new line is compared with itself, so this checks only the old lines and their order.
  EXPECT_EQ(log(), (std::vector<std::string>{log()[0], log_line(1), thirty_one}));
}

TEST_F(UsageLogTest, NoLogYetStartsOne) {
  log_menu_read(s, " A RULES");
  EXPECT_EQ(log().size(), 1u);
  EXPECT_EQ(slurp("TMUSE.LOG").substr(slurp("TMUSE.LOG").size() - 2), "\r\n");
}

// ---- the fallback prompt --------------------------------------------------

class TextPromptTest : public UsageLogTest {};

TEST_F(TextPromptTest, MissingMenuFileGoesToThePromptWithoutAMessage) {
  // The prompt repeats until something leaves it; here M does, by handing over to MAIN.EXE. The
  // entry code is set before that hand-over.
  EXPECT_TRUE(keys({"M\r"}).kept("MAIN.EXE"));
  EXPECT_EQ(saw(), "\r\n[60 mins] TEXT MENU > M\r\n") << "nothing but the prompt";
  EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
}

TEST_F(TextPromptTest, MAndQGoBackToMain) {
  for (const char* key : {"M\r", "q\r"}) {
    // Cleared for each key, or the value left by M would let Q pass without setting it.
    s.st.entry_code = 0;
    EXPECT_TRUE(keys({key}).kept("MAIN.EXE")) << key;
    EXPECT_EQ(s.st.entry_code, ENTRY_MENU) << key;
  }
}

TEST_F(TextPromptTest, TypedNameWithOnlyATxtFileIsShownAndLogged) {
  text("README.TXT", "Body of README.TXT\r\n");
  // The closing M is what gets the run out of the repeating prompt.
  keys({"readme\r", "M\r"});
  const std::string out = saw();
  const auto heading = out.find("\r\n" + std::string(31, ' ') + "Read Text File\r\n\r\n" + std::string(19, ' ') +
                                "Press SPACE to ABORT - Auto Pause off.\r\n");
  ASSERT_NE(heading, std::string::npos) << out;
  // The search starts at the heading, so the body must come after it.
  EXPECT_NE(out.find("Body of README.TXT", heading), std::string::npos);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].rfind("README     John Smith", 0), 0u) << log()[0];
}

// No room to rewrite the usage log: the caller reads his text all the
// same and stays at the prompt, the old log stays whole, and each read
// that went unlogged is one line in ERROR.LOG for the sysop alone.
TEST_F(TextPromptTest, AReadOnAFullDiskIsShownAndTheCallGoesOn) {
  FullDisk disk(path("FULL"));
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  const std::string old = log_line(1) + "\r\n" + log_line(2) + "\r\n";
  disk.put("TMUSE.LOG", old);
  disk.put("ERROR.LOG", "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n");  // with room in its block
  disk.put("MAIN.EXE", "");
  board_dir(s.st) = path("FULL");
  text("README.TXT", "Body of README.TXT\r\n");
  // Filled last, because the files put on the disk above need room themselves.
  disk.fill();
  EXPECT_TRUE(keys({"readme\r", "readme\r", "M\r"}).kept("MAIN.EXE"));
  const std::string out = saw();
  EXPECT_EQ(count_of(out, "Body of README.TXT"), 2) << out;
  EXPECT_EQ(out.find("sysop"), std::string::npos) << out;
  EXPECT_EQ(slurp("TMUSE.LOG"), old);
  const std::string errors = slurp("ERROR.LOG");
  // The line already there and one for each of the two failed log writes.
  EXPECT_EQ(count_of(errors, "\r\n"), 3) << errors;
  EXPECT_EQ(count_of(errors, "Error - 61 at "), 2) << errors;
  EXPECT_TRUE(errors.ends_with(" - John Smith - READROOM - TMUSE.LOG not written\r\n")) << errors;
}

TEST_F(TextPromptTest, ColourCallerGetsTheAnsiVersion) {
  colour_caller();
  text("NEWS", "Body of NEWS\r\n");
  text("NEWS.ANS", "Body of NEWS.ANS\r\n");
  keys({"news\r", "M\r"});
  // "Body of NEWS" alone would match either version, so the search includes the extension.
  EXPECT_NE(saw().find("Body of NEWS.ANS"), std::string::npos);
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(TextPromptTest, NameInNoVersionShowsTheHeadingThenNotFound) {
  keys({"nope\r", "M\r"});
  const std::string out = saw();
  const auto heading = out.find("Read Text File");
  ASSERT_NE(heading, std::string::npos);
  // The lookup reports the last name it tried, which is the .ANS one when no version exists.
  EXPECT_NE(out.find(text_path("NOPE.ANS") + " not found.\r\n", heading), std::string::npos) << out;
  EXPECT_FALSE(has("TMUSE.LOG"));
}

TEST_F(TextPromptTest, PlainCallerWithOnlyTheAnsiVersionIsTurnedAway) {
  text("ART.ANS");
  keys({"art\r", "M\r"});
  EXPECT_NE(saw().find("\r\nSorry, this file is viewable ONLY in ANSI....\r\n"), std::string::npos);
  // The lookup ends as ANSI only, and read_text returns before it records anything.
  EXPECT_FALSE(has("TMUSE.LOG"));
}

TEST_F(TextPromptTest, EmptyNameShowsTheHelpScreen) {
  put("TM", "Help for the text prompt\r\n");
  // The file-name input refuses "?" itself, so that line is empty too.
  keys({"\r", "?\r", "M\r"});
  EXPECT_EQ(count_of(saw(), "Help for the text prompt"), 2) << saw();
}

TEST_F(TextPromptTest, MissingHelpScreenIsReportedByTheDisplayReader) {
  keys({"\r", "M\r"});
  // This wording, with the path in quotes, comes from show_text_file; report_missing_text prints
  // the name without quotes.
  EXPECT_NE(saw().find("\"" + upper_case_text(dir) + "\\TM\" not found."), std::string::npos) << saw();
}

TEST_F(TextPromptTest, NoExtensionCanBeTypedAndTheRefusedSetComesBack) {
  const std::string refused = s.st.refused_chars[2];
  text("README", "Body of README\r\n");
  text("READ.ME", "Body of READ.ME\r\n");
  keys({"read.me\r", "M\r"});
  // The refused full stop is left out of the name, so READ.ME becomes README and that text is
  // shown.
  EXPECT_NE(saw().find("TEXT MENU > READ\aME\r\n"), std::string::npos) << "the full stop rings the bell";
  EXPECT_NE(saw().find("Body of README"), std::string::npos) << saw();
  EXPECT_EQ(saw().find("Body of READ.ME"), std::string::npos);
  EXPECT_EQ(s.st.refused_chars[2], refused);
}

TEST_F(TextPromptTest, NineLettersGetTheAutomaticFullStop) {
  text("ABCDEFGH.I");
  keys({"abcdefghi\r", "M\r"});
  ASSERT_EQ(log().size(), 1u);
  // The ten characters of ABCDEFGH.I leave one blank in the 11-column field.
  EXPECT_EQ(log()[0].rfind("ABCDEFGH.I John Smith", 0), 0u) << log()[0];
}

TEST_F(TextPromptTest, ChatAtThePromptIsNoFileName) {
  sysop_presses(SCAN_F1);
  caller_types("hello sysop\r");
  sysop_presses(SCAN_F2);
  EXPECT_TRUE(keys({"M\r"}).kept("MAIN.EXE"));
  const std::string out = saw();
  EXPECT_NE(out.find("Tarn Sysop ONLINE: "), std::string::npos) << out;
  EXPECT_EQ(out.find("not found"), std::string::npos) << out;
  // Once before the chat and once after it, since a sysop key during the input discards the reply
  // and returns to the prompt.
  EXPECT_EQ(count_of(out, "TEXT MENU > "), 2);
}

TEST_F(TextPromptTest, CtrlCCancelsTheName) {
  keys({"abc\x03", "M\r"});
  // The heading is printed only once a name is accepted, so its absence shows that "abc" was
  // dropped.
  EXPECT_EQ(saw().find("Read Text File"), std::string::npos) << saw();
}

TEST_F(TextPromptTest, DailyTimeUsedUpEndsTheCall) {
  s.st.minutes_before = 61;
  // One pass is enough, as the time is checked before the prompt's tag and no key is needed.
  EXPECT_TRUE(run_to_end([&] { run_text_prompt_once(s); }).hang_up(HangUpEntry::Goodbye));
}

}  // namespace
}  // namespace tw::testing
