// Paged output and display files.
#include "core/display.h"

#include <fstream>
#include <iterator>

#include "core/control.h"
#include "core/tests/io_test_support.h"

namespace tw {
namespace {

using testing::IoTest;
using testing::TempDir;
using namespace std::string_literals;

// Adds a prompt counter to IoTest, which supplies the session s, the fake line and console, and
// the clock. Waits run on that clock, so a test measures them as differences of call_seconds().
class DisplayTest : public IoTest {
 protected:
  // Counts prompts ever sent, including those since erased, because erasing only appends
  // backspaces to line.sent. The step of one past each hit keeps find from returning the same
  // position for ever.
  int more_prompts() const {
    int n = 0;
    for (std::size_t at = 0; (at = line.sent.find("More?", at)) != std::string::npos; ++at) ++n;
    return n;
  }
};

TEST_F(DisplayTest, NoMorePromptWithoutAutoPause) {
  s.st.auto_pause = 0;
  s.st.line_count = 1;
  for (int i = 0; i < 200; ++i) check_page_break(s);
  EXPECT_EQ(more_prompts(), 0);
  EXPECT_EQ(call_seconds(), 0);
}

TEST_F(DisplayTest, MorePromptAfterTheTwentyFirstLineAndErasedAfterwards) {
  s.st.auto_pause = 1;
  s.st.line_count = 1;
  // The key is queued before any line is counted. The twenty calls that do not prompt leave it
  // waiting, and the prompt on call 21 takes it; with no key the prompt would last its full 120
  // seconds.
  line.type("\r");
  for (int i = 0; i < 20; ++i) check_page_break(s);
  EXPECT_EQ(more_prompts(), 0);
  check_page_break(s);
  EXPECT_EQ(more_prompts(), 1);
  EXPECT_EQ(s.st.line_count, 1);
  // Five backspace_remote for the five characters of the prompt.
  std::string erase;
  // A character is erased by stepping back, overwriting it with a space and stepping back again,
  // so five characters cost fifteen bytes.
  for (int i = 0; i < 5; ++i) erase += "\b \b";
  EXPECT_EQ(line.sent, "More?" + erase);
  EXPECT_TRUE(line.incoming.empty());  // the key is consumed
}

// The rows describe a wait in two halves. In the first minute only certain keys end it: x at 10
// seconds and q at 59 are swallowed and the prompt runs to 120. After a minute even x ends it, as
// the row at 61 shows.
TEST_F(DisplayTest, MorePromptKeysAndLimits) {
  struct Case {
    std::string key;
    double at;     // seconds after the prompt
    int ends_at;   // seconds the prompt waited
  } cases[] = {
      {"", 0, 120},      {"x", 10, 120},   {"x", 61, 61},    {" ", 10, 10},     {"a", 5, 5},
      {"A", 5, 5},       {"\x03", 5, 5},   {"\x11", 5, 5},   {"\r", 5, 5},      {"\n", 5, 5},
      {"q", 59, 120},
  };
  s.st.auto_pause = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE("key " + c.key + " at " + std::to_string(c.at));
    // The clock runs on from case to case, so each key is scheduled relative to this case's own
    // start.
    double start = call_seconds();
    if (!c.key.empty()) clock.at(start + c.at, c.key);
    // One short of the page length, so that a single check reaches the prompt.
    s.st.line_count = s.st.page_length - 1;
    check_page_break(s);
    // The cast truncates, so half a second is added to round to the nearest second: 119.9 counts
    // as 120.
    EXPECT_EQ(static_cast<int>(call_seconds() - start + 0.5), c.ends_at);
    EXPECT_EQ(s.st.output_aborted, 0);  // the key that ends the wait does nothing else
    EXPECT_TRUE(line.incoming.empty());
    line.incoming.clear();
    clock.script.clear();
  }
}

TEST_F(DisplayTest, MorePromptEndsTheCallWithoutCarrier) {
  s.st.auto_pause = 1;
  s.st.line_count = s.st.page_length;
  // With no status bits set there is no carrier, and the prompt must leave by exception instead of
  // waiting for a key that cannot come.
  line.status = 0;
  EXPECT_THROW(check_page_break(s), HangUpTransfer);
}

// Space, a and Ctrl-C abort whether or not skipping is allowed; CR, N and Ctrl-Y skip to the next
// message, and the CR row with next_allowed 0 shows that without permission the key is ignored.
TEST_F(DisplayTest, OutputKeys) {
  struct Case {
    std::string key;
    int next_allowed;
    int aborted, next_pressed;
    std::string shown;  // to the caller
  } cases[] = {
      {" ", 0, 1, 0, "\r\n\n\r\n\n- ABORTED -\r\n"},
      {"a", 1, 1, 0, "\r\n\n\r\n\n- ABORTED -\r\n"},
      {"\x03", 0, 1, 0, "\r\n\n\r\n\n- ABORTED -\r\n"},
      {"\r", 0, 0, 0, ""},
      {"\r", 1, 0, 1, "\r\n\n\r\n\n- next message -\r\n"},
      {"N", 1, 0, 1, "\r\n\n\r\n\n- next message -\r\n"},
      {"\x19", 1, 0, 1, "\r\n\n\r\n\n- next message -\r\n"},
      {"x", 1, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    clear_output();
    // Any count but 0 would do; it makes the reset after an abort or a skip visible.
    s.st.line_count = 7;
    s.st.next_message_allowed = c.next_allowed;
    // Whatever follows the key is dropped: none of it reaches the next prompt.
    line.type(c.key + " Q");
    // The space in the tail would itself abort if it were acted on, so the rows that expect
    // aborted 0 also prove that only the first key of a burst counts.
    check_output_keys(s);
    EXPECT_TRUE(line.incoming.empty());
    EXPECT_EQ(s.st.output_aborted, c.aborted);
    EXPECT_EQ(s.st.next_message_pressed, c.next_pressed);
    EXPECT_EQ(line.sent, c.shown);
    if (c.aborted || c.next_pressed) {
      EXPECT_EQ(s.st.line_count, 0);
    }
    // The permission is good for one skip and has to be granted again for the next message.
    if (c.next_pressed) {
      EXPECT_EQ(s.st.next_message_allowed, 0);
    }
  }
}

TEST_F(DisplayTest, PauseKeyWaitsUpToAMinuteForAnyKey) {
  struct Case {
    std::string pause_key;
    double key_at;  // 0: no key
    int waited;
  } cases[] = {{"s", 0, 60}, {"S", 30, 30}, {"*", 2, 2}, {"\x13", 0, 60}};
  for (const auto& c : cases) {
    double start = call_seconds();
    line.type(c.pause_key);
    // The pause key is already waiting when the check begins; this one arrives during the pause
    // and ends it early, at 2 seconds in the "*" row. Without it the pause gives up after 60.
    if (c.key_at) clock.at(start + c.key_at, "x");
    check_output_keys(s);
    EXPECT_EQ(static_cast<int>(call_seconds() - start + 0.5), c.waited) << c.pause_key;
    EXPECT_EQ(s.st.output_aborted, 0);
    EXPECT_TRUE(line.incoming.empty());
  }
}

TEST_F(DisplayTest, KeysFromBothSidesInOnePollAreBothHandled) {
  // The caller's stray key and the sysop's abort arrive together.
  line.type("x");
  console.type(" ");
  // The caller's x means nothing here, so a check that stopped at the first key found would miss
  // the abort and leave the flag at 0.
  check_output_keys(s);
  EXPECT_EQ(s.st.output_aborted, 1);
}

// The sysop's keys are acted on at the more-prompt and during a pause,
// among the caller's keys, and end neither wait.
TEST_F(DisplayTest, SysopKeysActAtTheMorePromptAndInAPause) {
  std::vector<int> scans;
  s.sysop_key = [&](Session&, int scan) { scans.push_back(scan); };
  s.st.auto_pause = 1;
  double start = call_seconds();
  // The caller's x keys surround the sysop's key at second 2. None of them may end the prompt, so
  // the wait must last until the CR at second 10.
  for (int t = 1; t <= 4; ++t) clock.at(start + t, "x");
  clock.extended_at(start + 2, 67);
  clock.at(start + 10, "\r");
  s.st.line_count = s.st.page_length - 1;
  check_page_break(s);
  EXPECT_EQ(scans, std::vector<int>{67});
  EXPECT_NEAR(call_seconds() - start, 10, 0.5);

  scans.clear();
  start = call_seconds();
  line.type("s");
  // A pause ends on any ordinary key, but the extended key at second 2 is only handed to
  // sysop_key; the x at second 5 ends the pause.
  clock.extended_at(start + 2, 65);
  clock.at(start + 5, "x");
  check_output_keys(s);
  EXPECT_EQ(scans, std::vector<int>{65});
  EXPECT_NEAR(call_seconds() - start, 5, 0.5);
  EXPECT_EQ(s.st.output_aborted, 0);

  // This scan code does end the wait, by throwing out of the prompt.
  clock.extended_at(call_seconds() + 1, SCAN_ALT_F10);
  s.st.line_count = s.st.page_length - 1;
  EXPECT_THROW(check_page_break(s), ShutdownTransfer);
}

class DisplayFileTest : public DisplayTest {
 protected:
  TempDir dir;
  // The display call rewrites file_name in upper case, so the path is built afresh for each
  // showing.
  void show(const std::string& name) {
    s.st.file_name = dir.path + "/" + name;
    show_text_file(s);
  }
  // Gives the name the session should hold after a showing. The directory part is raised too, and
  // only ASCII letters change: 'm' (109) becomes 'M' (77).
  std::string upper_path(const std::string& name) const {
    std::string p = dir.path + "/" + name;
    for (char& ch : p)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return p;
  }
};

TEST_F(DisplayFileTest, ShowsEveryLineUnchangedOnBothSides) {
  dir.write("MENU", "one\r\ntwo\nthree\r\n");
  show("menu");  // given in lower case
  EXPECT_EQ(s.st.output_aborted, 0);
  EXPECT_EQ(s.st.last_error, 0);
  EXPECT_EQ(s.st.file_name, upper_path("menu"));
  EXPECT_EQ(line.sent, "\r\none\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(console.output, "\r\none\r\ntwo\r\nthree\r\n");
}

// Binary mode keeps control bytes and line ends as stored. A file that cannot be opened yields an
// empty string, which the test's search for the sequences it needs then catches.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(BOARD_SOURCE_DIR) + "/core/tests/fixtures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sysop's art: cursor hidden, wrap on, a line inserted, a scroll, and
// the club, note and sun glyphs (bytes 5, 14, 15) among its CP437 boxes.
TEST_F(DisplayFileTest, TheSysopsArtReachesBothSidesByteForByte) {
  const std::string art = fixture("SUNSET.ANS");
  for (const char* used : {"\x1b[?25l", "\x1b[?7h", "\x1b[L", "\x1b[S", "\x05", "\x0e", "\x0f"})
    ASSERT_NE(art.find(used), std::string::npos) << "the fixture uses " << used;
  dir.write("SUNSET.ANS", art);
  show("SUNSET.ANS");
  EXPECT_EQ(line.sent, "\r\n" + art);
  EXPECT_EQ(console.output, "\r\n" + art);
}

TEST_F(DisplayFileTest, WhatAnswersOrTakesOverIsTakenOutOfEveryFile) {
  // The cursor query, title string, device query and terminal reset must go, while the cursor
  // hiding, byte 5 and the erase sequence stay. The literal is split before the "c" because the
  // hex escape would otherwise take it as another digit.
  dir.write("MENU", "Hi\x1b[6n\x1b]0;owned\x07\x1b[c\x1b" "c\x1b[?25l\x05\x1b[0;3J!\r\n");
  show("menu");
  EXPECT_EQ(line.sent, "\r\nHi\x1b[?25l\x05\x1b[0;3J!\r\n");
  EXPECT_EQ(console.output, "\r\nHi\x1b[?25l\x05\x1b[0;3J!\r\n");

  // A file of callers' text (a post, the caller log) gets the whole filter.
  clear_output();
  s.st.file_name = dir.file("menu");
  show_caller_text_file(s);
  EXPECT_EQ(line.sent, "\r\nHi!\r\n");
  EXPECT_EQ(console.output, "\r\nHi!\r\n");
}

TEST_F(DisplayFileTest, UnopenableFilesAreReportedAsNotFound) {
  dir.write("MENU", "plain text\r\n");
  // A directory of that name exists but is no readable text, and it must give the same error as a
  // missing file.
  std::filesystem::create_directory(dir.file("BULLETIN"));
  use_colour();
  const std::string c6 = colour(s.st, Colour::BrightCyan);
  for (std::string name : {"missing", "menu.ans", "bulletin"}) {
    SCOPED_TRACE(name);
    clear_output();
    show(name);
    EXPECT_EQ(s.st.output_aborted, TRUE_FLAG);
    EXPECT_EQ(s.st.last_error, 53);
    EXPECT_EQ(line.sent, c6 + "\r\n\"" + upper_path(name) + "\" File not found\r\n");
  }
  EXPECT_EQ(console.output.find("plain text"), std::string::npos);  // no fallback to the plain file
}

TEST_F(DisplayFileTest, AbortKeyStopsAfterTheCurrentLineAndShowsTheNoticeOnce) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir.write("LONG", text);
  // The caller presses the space bar while line 3 is being sent.
  struct AbortingLine : FakeSerialLine {
    void write(std::string_view bytes) override {
      FakeSerialLine::write(bytes);
      if (bytes == "line 3\r") type(" ");
    }
  } aborting;
  Session t{clock, console, aborting};
  // The new session shares the clock and console but has state of its own, so the fixture's
  // settings are copied in.
  t.st = s.st;
  t.st.file_name = dir.path + "/long";
  show_text_file(t);
  EXPECT_EQ(t.st.output_aborted, 1);
  EXPECT_NE(aborting.sent.find("line 3"), std::string::npos);
  EXPECT_EQ(aborting.sent.find("line 4"), std::string::npos);
  std::size_t first = aborting.sent.find("- ABORTED -");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(aborting.sent.find("- ABORTED -", first + 1), std::string::npos);
}

TEST_F(DisplayFileTest, NextMessageKeySkipsTheCurrentLineOnlyWhenAllowed) {
  dir.write("MSG", "first\r\nsecond\r\n");
  line.type("\r");
  show("msg");
  EXPECT_NE(line.sent.find("first"), std::string::npos);  // CR did nothing

  clear_output();
  s.st.next_message_allowed = TRUE_FLAG;
  // The key is waiting before the display starts, so it is seen in time to keep even the first
  // line from going out.
  line.type("\r");
  show("msg");
  EXPECT_EQ(line.sent.find("first"), std::string::npos);
  EXPECT_NE(line.sent.find("- next message -"), std::string::npos);
}

// A caller who types without pause while a screen is shown: every line's
// key check discards what was typed, and the sysop's keys still act.
TEST_F(DisplayFileTest, SysopKeysActDuringADisplayWhateverTheCallerTypes) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir.write("LONG", text);
  // This line never runs dry: a key check that read until nothing was waiting would never return.
  struct FloodedLine : FakeSerialLine {
    int read_byte() override { return 'x'; }
    int bytes_waiting() override { return 1; }
  } flooded;
  Session t{clock, console, flooded};
  t.st = s.st;
  std::vector<int> scans;
  t.sysop_key = [&](Session&, int scan) { scans.push_back(scan); };
  for (int scan : {67, 65, 68}) {
    SCOPED_TRACE(scan);
    scans.clear();
    flooded.sent.clear();
    console.press_extended(scan);
    t.st.file_name = dir.path + "/long";
    show_text_file(t);
    EXPECT_EQ(scans, std::vector<int>{scan});
    EXPECT_NE(flooded.sent.find("line 40"), std::string::npos);  // no caller's key stopped it
  }
  console.press_extended(SCAN_ALT_F10);
  EXPECT_THROW(show_text_file(t), ShutdownTransfer);
}

TEST_F(DisplayFileTest, LostCarrierWhileSendingEndsTheCall) {
  dir.write("MENU", "one\r\n");
  line.status = 0;
  s.st.file_name = dir.path + "/menu";
  // The file is far shorter than a page, so the loss must be noticed while sending, not at a
  // more-prompt.
  EXPECT_THROW(show_text_file(s), HangUpTransfer);
}

}  // namespace
}  // namespace tw
