// Caller and local output: the bytes each side receives.
#include "core/output.h"

#include "core/input.h"
#include "core/tests/io_test_support.h"

namespace tw {
namespace {

using testing::IoTest;
using namespace std::string_literals;

// Compares the exact bytes that printing, the bell, screen clearing, the status line, the online
// clock and the notices put on the local console and on the caller's line, and the strings that
// the colour setting builds. The session starts remote, with carrier and without colour; go_local,
// use_colour or a changed line status alters that before the call under test. Both fakes gather
// output until clear_output, which therefore stands between checks. The last test needs no session
// and runs plain strings through the two screen filters.
const std::string ESC = "\x1b[";

// The line adds an LF of its own after a CR, so an embedded LF sent as it is would move the caller
// down twice; a NUL takes its place. An LF without a CR is replaced too, so x and y reach the
// caller with only a NUL between them.
TEST_F(IoTest, PrintLineSendsEmbeddedLfAsNulAndEndsWithCrAlone) {
  print_line(s, "AB\r\nCD");
  EXPECT_EQ(console.output, "AB\r\nCD\r\n");        // two lines locally
  EXPECT_EQ(line.sent, "AB\r\n\0CD\r\n"s);          // CR, the line's LF, then NUL
  clear_output();
  print_text(s, "x\ny");
  EXPECT_EQ(console.output, "x\ny");
  EXPECT_EQ(line.sent, "x\0y"s);
}

TEST_F(IoTest, LocalSessionSendsNothingAtAllToTheLine) {
  go_local();
  print_line(s, "hello");
  print_text(s, "there");
  ring_bell(s);
  clear_screen(s);
  show_invalid_command(s);
  show_abort_hint(s);
  EXPECT_EQ(line.sent, "");
  // In a local session the bell sounds at the console instead, and the one beep is ring_bell's:
  // the notice for an invalid command adds none.
  EXPECT_EQ(console.beeps, 1);
  EXPECT_NE(console.output.find("hello\r\nthere"), std::string::npos);
}

TEST_F(IoTest, BellGoesToTheCallerOnlyWhenRemote) {
  ring_bell(s);
  EXPECT_EQ(line.sent, "\a");
  EXPECT_EQ(console.beeps, 0);
  EXPECT_EQ(console.output, "");
}

TEST_F(IoTest, ClearScreenSendsFormFeedAndTenNulsOnlyWithCarrier) {
  clear_screen(s);
  EXPECT_EQ(console.output, ESC + "2;1H" + ESC + "0;1;36;40m" + ESC + "2J\r\n");
  // The CR brings the line's LF, the second LF is crlf's own, then come the form feed and the
  // NULs.
  EXPECT_EQ(line.sent, "\r\n\n\f" + std::string(10, '\0'));  // crlf unchanged: the line doubles its LF

  clear_output();
  line.status = 0;  // carrier gone
  clear_screen(s);
  EXPECT_EQ(line.sent, "");

  clear_output();
  line.status = MSR_DCD;
  s.st.status_line_shown = TRUE_FLAG;
  clear_screen(s);
  // Clearing wipes row 1 as well, so a status line that was shown has to be drawn again. The move
  // to row 1 proves it, since clearing alone goes to row 2.
  EXPECT_NE(console.output.find(ESC + "1;1H"), std::string::npos);  // redrawn
}

TEST_F(IoTest, StatusLineCases) {
  default_city(s.st) = "Springfield";
  struct Case {
    std::string name, city, state, area, phone;
    int chat;
    // Always 80 characters or cut to 80. The first text has 43, so 40 minus 43 / 2 gives 19 blanks
    // on the left and the remaining 18 go to the right. Without an area code the phone field
    // stands alone, with no dash.
    std::string expect;
  } cases[] = {
      {"JOHN DOE", "Paris", "TX", "555", "1234", 0,
       std::string(19, ' ') + "JOHN DOE : Paris, TX : 555-1234 : 27 Dec 26" + std::string(18, ' ')},
      {"", "Springfield", "IL", "", "Keyboard", 0,
       std::string(16, ' ') + "Unknown : Springfield, IL : Keyboard : 27 Dec 26" + std::string(16, ' ')},
      {"ANN", "C", "S", "", "1", 1, std::string(24, ' ') + "!CHAT! ANN : C, S : 1 : 27 Dec 26" + std::string(23, ' ')},
      // A record's fields as the file holds them: nothing in them answers.
      {"EVE\x1b]0;x\x07", "Ro\x1b[6nme", "IT\x1b" "c", "", "1\x1b[0;3J", 0,
       std::string(25, ' ') + "EVE : Rome, IT : 1 : 27 Dec 26" + std::string(25, ' ')},
      {std::string(70, 'N'), "City", "ST", "", "1", 0,
       (std::string(70, 'N') + " : City, ST : 1 : 27 Dec 26").substr(0, 80)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_output();
    s.st.caller_name = c.name;
    s.st.caller_lines[UserLine::City] = c.city;
    s.st.caller_lines[UserLine::State] = c.state;
    s.st.caller_lines[UserLine::AreaCode] = c.area;
    s.st.caller_lines[UserLine::PhoneNumber] = c.phone;
    s.st.chat_requested = c.chat;
    show_status_line(s);
    ASSERT_LE(c.expect.size(), 80u);
    // The cursor is saved first and restored last, so drawing row 1 does not disturb the place
    // where the session is writing.
    EXPECT_EQ(console.output, ESC + "s" + ESC + "1;1H" + ESC + "0;30;47m" + ESC + "1;1H" + c.expect + ESC +
                                  "0;1;36;40m" + ESC + "u");
    EXPECT_EQ(s.st.scratch_text, c.expect);
    EXPECT_TRUE(s.st.status_line_shown);
    EXPECT_EQ(line.sent, "");
  }
  EXPECT_EQ(s.st.work_text, "");  // no pad on a full line
  s.st.caller_name = "";
  show_status_line(s);
  // Showing the line changes the state: an empty caller_name is replaced by Unknown, not just
  // displayed so.
  EXPECT_EQ(s.st.caller_name, "Unknown");
}

TEST_F(IoTest, OnlineClockTexts) {
  struct Case {
    double seconds;
    int ansi;
    // Minutes are not carried into hours: 425 seconds give 7:05 and 7500 give 125:00. after is the
    // colour set once the clock is drawn, and it depends on ansi_mode, which is set here without
    // apply_ansi_setting.
    std::string shown, after;
  } cases[] = {{425, 0, "7:05", "0;1;36;40m"}, {7500, 1, "125:00", "0;1;37;40m"}, {59, 0, "0:59", "0;1;36;40m"}};
  for (const auto& c : cases) {
    start_call_clock(s);
    clock.advance(c.seconds);
    s.st.ansi_mode = c.ansi;
    clear_output();
    show_online_clock(s);
    EXPECT_EQ(console.output, ESC + "s" + ESC + "1;73H" + ESC + "0;7;37;40m" + c.shown + ESC + c.after + ESC + "u");
    EXPECT_EQ(s.st.online_seconds, static_cast<int>(c.seconds));
  }
  EXPECT_EQ(s.st.clock_minutes, "0");
  EXPECT_EQ(s.st.clock_seconds, "59");
}

TEST_F(IoTest, AnsiSettingBothWays) {
  use_colour();
  EXPECT_EQ(colour(s.st, Colour::BrightBlack), ESC + "0;1;30;40m");
  EXPECT_EQ(colour(s.st, Colour::BrightWhite), ESC + "0;1;37;40m");
  EXPECT_EQ(colour(s.st, Colour::NormalBlack), ESC + "0;30;40m");
  EXPECT_EQ(colour(s.st, Colour::NormalWhite), ESC + "0;37;40m");
  for (int k : {8, 9, 18}) EXPECT_EQ(s.st.colours[static_cast<std::size_t>(k)], "");
  EXPECT_EQ(s.st.display_ext, ".ANS");
  EXPECT_EQ(s.st.rule_char, "\xC4");
  EXPECT_EQ(s.st.local_cursor, ESC + "0;1;37;40m\xDB\b");
  // The first blank wipes the cursor block and steps back; the next three bytes rub out the
  // character before it, and then the block is drawn again in its new place.
  EXPECT_EQ(s.st.backspace_local, " \b\b \b" + s.st.local_cursor);
  EXPECT_EQ(s.st.correct_prompt, "\r\n" + ESC + "0;1;32;40mCorrect (Y/n/abort)? " + ESC + "0;1;36;40m> ");
  EXPECT_EQ(s.st.no_yes_suffix, ESC + "0;1;31;40m (N/y)? " + ESC + "0;1;37;40m> ");

  s.st.ansi_mode = 0;
  // Changing ansi_mode alone does not rebuild the stored strings; this call does, and it must
  // empty the colours left from before.
  apply_ansi_setting(s);
  for (const auto& c : s.st.colours) EXPECT_EQ(c, "");
  EXPECT_EQ(s.st.display_ext, "");
  EXPECT_EQ(s.st.rule_char, "-");
  EXPECT_EQ(s.st.local_cursor, "\xDB\b");
  EXPECT_EQ(s.st.backspace_remote, "\b \b");
  EXPECT_EQ(s.st.correct_prompt, "\r\nCorrect (Y/n/abort)? > ");
  EXPECT_EQ(s.st.yes_no_suffix, " (Y/n)? > ");
  EXPECT_EQ(s.st.aborted_text, "\r\n\r\n- ABORTED -");
  EXPECT_EQ(s.st.name_too_text, "\r\nThe name you entered is too ");
  EXPECT_EQ(s.st.too_short_text, "The length of the entered data is too ");
  set_message_header_labels(s);
  EXPECT_EQ(s.st.header_labels[0], "To  : ");
  use_colour();
  set_message_header_labels(s);
  EXPECT_EQ(s.st.header_labels[3], ESC + "0;1;36;40mDate: " + ESC + "0;1;37;40m");
}

TEST_F(IoTest, CentreIndent) {
  struct Case {
    std::size_t length;
    // 40 minus half the length, the half rounded down, and not below 0: 11 gives 35, 79 gives 1
    // and 120 gives 0.
    int pad;
  } cases[] = {{0, 40}, {10, 35}, {11, 35}, {79, 1}, {80, 0}, {120, 0}};
  for (const auto& c : cases) {
    s.st.scratch_text = std::string(c.length, 'x');
    compute_centre_indent(s);
    EXPECT_EQ(s.st.centre_pad, c.pad) << c.length;
  }
}

TEST_F(IoTest, AbortHintFollowsThePagingChoice) {
  struct Case {
    // Zero alone means off; 7 and -1 count as on just as 1 does.
    int auto_pause;
    std::string tail;
  } cases[] = {{0, "Auto Pause off."}, {1, "Auto pause on."}, {7, "Auto pause on."}, {-1, "Auto pause on."}};
  for (const auto& c : cases) {
    clear_output();
    s.st.auto_pause = c.auto_pause;
    show_abort_hint(s);
    EXPECT_EQ(console.output, std::string(19, ' ') + "Press SPACE to ABORT - " + c.tail + "\r\n");
  }
}

TEST_F(IoTest, InvalidCommandDiscardsWaitingInput) {
  use_colour();
  line.type("xyz");
  console.type("q");
  show_invalid_command(s);
  // The notice opens with CR LF, whose LF goes out as NUL.
  EXPECT_EQ(line.sent, "\r\n\0"s + ESC + "0;1;31;40mInvalid command\r\n");
  EXPECT_TRUE(line.incoming.empty());
  EXPECT_TRUE(console.keys.empty());
}

// Each case through both levels: what reaches a terminal from a caller's
// text and from the sysop's art.
TEST(ScreenFilterLevels, TakeOutWhatAnswersAndKeepTheArt) {
  const struct {
    const char* what;
    // from_callers is the stricter result: it also loses hidden cursors, scroll regions, inserted
    // lines, character sets and the erasing of scroll-back, which in_art keeps. Requests that make
    // a terminal reply go from both. A line feed inside a sequence ends it and is kept, so ESC [
    // 6, LF, n leaves LF and a plain n, while an OSC without an end swallows the rest of the text.
    // The bytes 9B and 9D stay as CP437 glyphs and start no sequence.
    std::string in, from_callers, in_art;
  } cases[] = {
      {"colour, movement, erasing", "\x1b[0;1;31;40mA\x1b[2;5HB\x1b[3CC\x1b[sD\x1b[uE\x1b[2J\x1b[K",
       "\x1b[0;1;31;40mA\x1b[2;5HB\x1b[3CC\x1b[sD\x1b[uE\x1b[2J\x1b[K",
       "\x1b[0;1;31;40mA\x1b[2;5HB\x1b[3CC\x1b[sD\x1b[uE\x1b[2J\x1b[K"},
      {"CP437 and plain controls", "\xc9\xcd\xbb\x9b\x9d\xff\tx\x08\a", "\xc9\xcd\xbb\x9b\x9d\xff\tx\x08\a",
       "\xc9\xcd\xbb\x9b\x9d\xff\tx\x08\a"},
      {"club, note and sun glyphs", "a\x05\x0e\x0f" "b", "ab", "a\x05\x0e\x0f" "b"},
      {"cursor hidden, wrap on", "a\x1b[?25l\x1b[?7hb\x1b[?25h", "ab", "a\x1b[?25l\x1b[?7hb\x1b[?25h"},
      {"lines and characters inserted, deleted", "a\x1b[2L\x1b[M\x1b[3@\x1b[P" "b", "ab",
       "a\x1b[2L\x1b[M\x1b[3@\x1b[P" "b"},
      {"scroll region and scrolling", "a\x1b[5;20r\x1b[r\x1b[2S\x1b[T" "b", "ab", "a\x1b[5;20r\x1b[r\x1b[2S\x1b[T" "b"},
      {"scroll-back erased", "a\x1b[3J\x1b[0;3J\x1b[3;0J\x1b[03J\x1b[2J" "b", "a\x1b[2J" "b",
       "a\x1b[3J\x1b[0;3J\x1b[3;0J\x1b[03J\x1b[2J" "b"},
      {"cursor position report", "a\x1b[6n\x1b[5n\x1b[?6n" "b", "ab", "ab"},
      {"identification requests", "a\x1b[c\x1b[0c\x1b[>c\x1b[>0c\x1b[=c\x1bZ" "b", "ab", "ab"},
      {"window title by BEL", "a\x1b]0;owned\x07" "b", "ab", "ab"},
      {"window title by ST", "a\x1b]2;owned\x1b\\b", "ab", "ab"},
      {"clipboard by OSC 52", "a\x1b]52;c;cm0gLXJmIH4=\x07" "b", "ab", "ab"},
      {"an OSC never ended", "a\x1b]0;owned", "a", "a"},
      {"an OSC broken off by another sequence", "a\x1b]0;x\x1b[6n" "b", "ab", "ab"},
      {"DCS request", "a\x1bP$qm\x1b\\b", "ab", "ab"},
      {"DCS key programming", "a\x1bP0;1|17/6C73\x1b\\b", "ab", "ab"},
      {"APC, PM and SOS", "a\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\b", "ab", "ab"},
      {"full and soft reset", "a\x1b" "c\x1b[!p\x1b[62;1\"p" "b", "ab", "ab"},
      {"window operations and reports", "a\x1b[21t\x1b[8;1;1t\x1b[x\x1b[?1$p\x1b[>q" "b", "ab", "ab"},
      {"mouse, focus and paste reports", "a\x1b[?1000h\x1b[?25;1006h\x1b[?1004h\x1b[?2004h" "b", "ab", "ab"},
      {"keyboard lock, local echo, Enter mode", "a\x1b[2h\x1b[12l\x1b[20h" "b", "ab", "ab"},
      {"keyboard modes", "a\x1b[>4;2m\x1b[>1u\x1b[?u" "b", "ab", "ab"},
      {"character sets", "a\x1b(0\x1b)B" "b", "ab", "a\x1b(0\x1b)B" "b"},
      {"another coding system", "a\x1b%G" "b", "ab", "ab"},
      {"a sequence cut short", "a\x1b[31", "a", "a"},
      {"a lone ESC at the end", "a\x1b", "a", "a"},
      {"a request broken by a line feed", "a\x1b[6\nn", "a\nn", "a\nn"},
      {"a request broken by an ESC", "a\x1b[6\x1b[cn", "an", "an"},
      {"an escape broken by a line feed", "a\x1b\nc", "a\nc", "a\nc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screen_safe_text(c.in), c.from_callers) << c.what;
    EXPECT_EQ(display_safe_text(c.in), c.in_art) << c.what;
  }
}

}  // namespace
}  // namespace tw
