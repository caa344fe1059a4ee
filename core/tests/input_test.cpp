// Line and key input: options, echo, the sysop's keys and the watch.
#include "core/input.h"

#include <functional>

#include "core/control.h"
#include "core/sysop_keys.h"
#include "core/tests/io_test_support.h"

namespace tw {
namespace {

using testing::IoTest;
using namespace std::string_literals;

// Drives the readers of keys and lines over a fake line, console and clock, then compares the
// reply, the bytes the caller was sent and the session state left behind. Keys are queued on the
// line or console, or scripted for a later second, before the blocking read is called; the clock
// hands the scripted ones over as the read waits. The fixture hooks s.sysop_key so that a function
// key pressed locally ends up in sysop_scans. Many tests run a table of cases through one session,
// so what a case leaves in the state, the queues or the script reaches the next one.
class InputTest : public IoTest {
 protected:
  std::vector<int> sysop_scans;
  InputTest() {
    s.sysop_key = [this](Session&, int scan) { sysop_scans.push_back(scan); };
  }
};

// The file-name case shows mode 4 at work: the leading dot is refused with a bell, a to h fill the
// name, the i brings a dot of its own before it, the typed dot then rings the bell, k completes
// the extension and l is refused. So .abcdefghij.kl gives ABCDEFGH.IJK with three bells.
TEST_F(InputTest, InputModes) {
  struct Case {
    const char* what;
    std::function<void(SessionState&)> set;
    std::string typed;   // by the caller
    std::string reply;
    std::string echoed;  // what the caller's screen received
  } cases[] = {
      {"plain", [](SessionState&) {}, "abc\r", "abc", "abc\r\n"},
      {"masked", [](SessionState& st) { st.input_mode = 1; }, "secret\r", "secret", "______\r\n"},
      {"name;password", [](SessionState& st) { st.input_mode = 2; }, "JOHN;pw\r", "JOHN;pw", "JOHN;__\r\n"},
      {"phone dash", [](SessionState& st) { st.input_mode = 3; }, "5551234\r", "555-1234", "555-1234\r\n"},
      {"file name", [](SessionState& st) { st.input_mode = 4; }, ".abcdefghij.kl\r", "ABCDEFGH.IJK",
       "\aABCDEFGH.IJ\aK\a\r\n"},
      {"file name with dot", [](SessionState& st) { st.input_mode = 4; }, "a.b.\r", "A.B", "A.B\a\r\n"},
      {"upper case", [](SessionState& st) { st.upper_case = TRUE_FLAG; }, "ab1\r", "AB1", "AB1\r\n"},
      {"capitalised", [](SessionState& st) { st.capitalise_words = TRUE_FLAG; }, "jo doe\r", "Jo Doe",
       "Jo Doe\r\n"},
      {"quote", [](SessionState& st) { st.quote_to_apostrophe = TRUE_FLAG; }, "a\"b\r", "a'b", "a'b\r\n"},
      {"refused", [](SessionState& st) { st.refused_set = 1; }, "a;b c\r", "ab c", "a\ab c\r\n"},
      {"file-name set", [](SessionState& st) { st.refused_set = 2; }, "a b#c\r", "abc", "a\ab\ac\r\n"},
      {"maximum", [](SessionState& st) { st.input_max = 2; }, "abc\r", "ab", "ab\a\r\n"},
      {"ctrl-c", [](SessionState&) {}, "ab\x03", "\x03", "ab\r\n"},
      {"backspace", [](SessionState&) {}, "abc\b\x7f" "d\r", "ad", "abc\b \b\b \bd\r\n"},
      {"ctrl-x restarts", [](SessionState&) {}, "ab\x18" "c\r", "c", "ab\b \b\b \bc\r\n"},
      {"escape restarts", [](SessionState&) {}, "ab\x1b" "c\r", "c", "ab\b \b\b \bc\r\n"},
      {"controls ignored", [](SessionState&) {}, "a\x01\x0c\x15\x00" "b\r"s, "ab", "ab\r\n"},
      {"high ignored without colour", [](SessionState&) {}, "a\xe9" "b\r", "ab", "ab\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_output();
    c.set(s.st);
    line.type(c.typed);
    read_input_line(s);
    EXPECT_EQ(s.st.reply, c.reply);
    EXPECT_EQ(line.sent, c.echoed);
    // The options end with the line.
    EXPECT_EQ(s.st.input_mode, 0);
    EXPECT_EQ(s.st.input_max, 0);
    EXPECT_EQ(s.st.refused_set, 0);
    EXPECT_FALSE(s.st.upper_case || s.st.capitalise_words || s.st.quote_to_apostrophe || s.st.one_key_mode);
  }
}

TEST_F(InputTest, PreTypedText) {
  struct Case {
    // mode is input_mode. shown is show_default: with 1 the first ordinary key wipes the preset,
    // so N after YES sends three backspace-blank-backspace groups and then N; with 2 the typed
    // text is added to the preset.
    int mode, shown;
    std::string preset, typed, reply, echoed;
  } cases[] = {
      {0, 1, "YES", "N\r", "N", "YES\b \b\b \b\b \bN\r\n"},  // the first key replaces it
      {0, 1, "YES", "\b\r", "YE", "YES\b \b\r\n"},             // BS edits it
      {0, 2, "word", "s\r", "words", "words\r\n"},             // a carried word stays
      {1, 1, "pw", "\r", "pw", "__\r\n"},                      // never shown in clear
      {2, 1, "ANN;pw", "\r", "ANN;pw", "ANN;__\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset + "/" + c.typed);
    clear_output();
    s.st.input_mode = c.mode;
    s.st.show_default = c.shown;
    s.st.input_default = c.preset;
    line.type(c.typed);
    read_input_line(s);
    EXPECT_EQ(s.st.reply, c.reply);
    EXPECT_EQ(line.sent, c.echoed);
    EXPECT_EQ(s.st.input_default, "");
    EXPECT_EQ(s.st.show_default, 0);
  }
}

// A TAB becomes blanks up to the next column divisible by eight, and from such a column a full
// eight: column 1 takes 7 and reaches 8, column 8 takes 8 and reaches 16. The number of blanks is
// 8 minus the column modulo 8.
TEST_F(InputTest, TabStopsFollowTheLocalCursor) {
  struct Case {
    int column, blanks;
  } cases[] = {{1, 7}, {8, 8}, {9, 7}, {16, 8}};
  for (const auto& c : cases) {
    console.write("\r" + std::string(static_cast<std::size_t>(c.column - 1), 'x'));
    line.type("\tz\r");
    read_input_line(s);
    EXPECT_EQ(s.st.reply, std::string(static_cast<std::size_t>(c.blanks), ' ') + "z") << c.column;
  }
  // No TAB where a maximum is set.
  s.st.input_max = 5;
  line.type("\tz\r");
  read_input_line(s);
  EXPECT_EQ(s.st.reply, "z");
}

// A plain line ends by itself at 69 characters. In the first row 60 letters, a blank and 8 letters
// make 69, so the 8 letters are rubbed out and go to the next line. The word of 24 letters is not
// moved whole: 21 stay and the last 3 are carried.
TEST_F(InputTest, WordWrapCarriesTheUnfinishedWord) {
  struct Case {
    const char* what;
    std::string typed;
    std::string kept, carried;
  } cases[] = {
      {"short word", std::string(60, 'a') + " " + "bcdefghi", std::string(60, 'a') + " ", "bcdefghi"},
      {"long word", std::string(44, 'a') + " " + std::string(24, 'w'), std::string(44, 'a') + " " + std::string(21, 'w'),
       "www"},
      {"blank at 69", std::string(68, 'a') + " ", std::string(68, 'a') + " ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.typed.size(), 69u);
    clear_output();
    // The zz and the CR come after the break, so the first read leaves them waiting and the second
    // read, for which nothing new is typed, finds them there.
    line.type(c.typed + "zz\r");
    read_input_line(s);
    EXPECT_EQ(s.st.reply, c.kept);
    EXPECT_EQ(s.st.input_default, c.carried);
    EXPECT_EQ(s.st.show_default, 2);
    std::string erase;
    for (std::size_t i = 0; i < c.carried.size(); ++i) erase += "\b \b";
    EXPECT_EQ(line.sent, c.typed + erase + "\r\n");
    // The next line starts with the carried word typed.
    clear_output();
    read_input_line(s);
    EXPECT_EQ(s.st.reply, c.carried + "zz");
    EXPECT_EQ(line.sent, c.carried + "zz\r\n");
  }
}

TEST_F(InputTest, ACarriedWordGoesOnlyIntoAnotherLineOfText) {
  struct Case {
    const char* what;
    // Each row sets one of these, which makes the next read something other than a free line of
    // text: a single key, a length limit or a masked entry. The carried word must then be dropped,
    // or it would turn up in a menu answer, a name or a password.
    int one_key, max, mode;
    std::string typed, reply;
  } cases[] = {
      {"menu key", TRUE_FLAG, 0, 0, "q", "Q"},
      {"name", FALSE_FLAG, 25, 0, "Jo\r", "Jo"},
      {"password", FALSE_FLAG, 0, 1, "pw\r", "pw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    line.type(std::string(60, 'a') + " bcdefghi");  // the wrap ends the line
    read_input_line(s);
    // Makes sure that a carried word is really waiting; without one the checks below would prove
    // nothing.
    ASSERT_EQ(s.st.show_default, 2);
    clear_output();
    s.st.one_key_mode = c.one_key;
    s.st.upper_case = c.one_key;
    s.st.input_max = c.max;
    s.st.input_mode = c.mode;
    line.type(c.typed);
    read_input_line(s);
    EXPECT_EQ(s.st.reply, c.reply);
    EXPECT_EQ(line.sent.find("bcdefghi"), std::string::npos);
    // Nor does it wait for a later line of text.
    line.type("z\r");
    read_input_line(s);
    EXPECT_EQ(s.st.reply, "z");
  }
}

TEST_F(InputTest, MaskedInputNeverWraps) {
  for (int mode : {1, 2}) {
    clear_output();
    s.st.input_mode = mode;
    // 80 characters, well past the 69 at which a plain line breaks. The semicolon is there for
    // mode 2, which masks only what follows it; in both modes two p's in a row in the output would
    // mean the secret was shown.
    std::string secret = "x;" + std::string(78, 'p');
    line.type(secret + "\r");
    read_input_line(s);
    EXPECT_EQ(s.st.reply, secret);
    EXPECT_EQ(s.st.input_default, "");
    EXPECT_EQ(s.st.show_default, 0);
    EXPECT_EQ(line.sent.find("pp"), std::string::npos);
  }
}

// A single key answers without CR, in upper case. Backspace, Ctrl-C, Ctrl-X and TAB are passed
// over, so the second row goes on to the question mark, and a bare CR answers with an empty reply.
TEST_F(InputTest, OneKeyMode) {
  struct Case {
    std::string typed;
    std::string reply;
  } cases[] = {{"y", "Y"}, {"\b\x03\x18\t?", "?"}, {"\r", ""}, {"7", "7"}};
  for (const auto& c : cases) {
    line.type(c.typed);
    read_menu_key(s);
    EXPECT_EQ(s.st.reply, c.reply);
    EXPECT_FALSE(s.st.one_key_mode || s.st.upper_case);
  }
  console.press_extended(SCAN_F1);
  read_menu_key(s);
  EXPECT_EQ(sysop_scans, std::vector<int>{SCAN_F1});
}

TEST_F(InputTest, SysopKeysActOnlyFromTheLocalKeyboard) {
  // A caller's NUL and ";" are no F1; nor is NUL + "q" Alt-F10.
  line.type("\0;\0q\r"s);
  read_input_line(s);
  EXPECT_EQ(s.st.reply, ";q");
  EXPECT_TRUE(sysop_scans.empty());

  // Ctrl-U from the caller does nothing; from the sysop it holds until Ctrl-L.
  line.type("\x15" "ab\r");
  read_input_line(s);
  EXPECT_EQ(s.st.reply, "ab");
  EXPECT_FALSE(s.st.force_upper);
  console.type("\x15");
  // In one poll the line's key comes ahead of the console's, as
  // KeysFromBothSidesInOnePollAreBothTaken shows, so the caller's text is sent a second later,
  // when Ctrl-U already holds.
  clock.at(call_seconds() + 1, "ab\r");
  read_input_line(s);
  EXPECT_EQ(s.st.reply, "AB");
  // No second Ctrl-U here: force_upper outlives the line, unlike the options of a read. In the
  // next read a Ctrl-L from the caller's side is enough to end it.
  line.type("cd\r");
  read_input_line(s);
  EXPECT_EQ(s.st.reply, "CD");
  line.type("\x0c" "ef\r");
  read_input_line(s);
  EXPECT_EQ(s.st.reply, "ef");
  EXPECT_FALSE(s.st.force_upper);
}

// The handler writes over the reply, the limit and the answers as a nested prompt would. The
// caller's own values must be back afterwards: ab in upper case is returned as AB, not 999, and
// input_max is 30 again, not 5.
TEST_F(InputTest, FunctionKeyReturnsWithTheLineSoFarAndItsOptionsKept) {
  s.sysop_key = [this](Session& t, int scan) {
    sysop_scans.push_back(scan);
    // A sysop prompt of its own under the caller's.
    t.st.input_max = 5;
    t.st.default_yes = TRUE_FLAG;
    t.st.reply = "999";
    t.st.answer_yes = TRUE_FLAG;
  };
  s.st.upper_case = TRUE_FLAG;
  s.st.input_max = 30;
  line.type("ab");
  clock.extended_at(1, 65);
  read_input_line(s);
  EXPECT_EQ(sysop_scans, std::vector<int>{65});
  EXPECT_EQ(s.st.reply, "AB");
  EXPECT_EQ(s.st.input_max, 30);
  EXPECT_TRUE(s.st.upper_case);
  EXPECT_FALSE(s.st.answer_yes);
  EXPECT_FALSE(s.st.default_yes);
}

// F3's sysop menu (a hand-over) or the menu point taken from inside a
// prompt abandons it: the next line read, here or in the next program,
// starts without the abandoned prompt's options.
TEST_F(InputTest, SysopKeyThatLeavesThePromptTakesItsOptionsAlong) {
  struct Case {
    const char* what;
    std::function<void(Session&)> prompt;
    // Thrown from inside the sysop_key handler, so the transfer passes through the reader on its
    // way out and the prompt's options have to be cleared without the line ever ending.
    std::function<void()> leave;
  };
  const std::vector<Case> cases = {
      {"masked password, F3 hands over",
       [](Session& t) {
         t.st.input_mode = 1;
         t.st.upper_case = TRUE_FLAG;
         t.st.input_max = 12;
         read_input_line(t);
       },
       [] { throw HandOverTransfer("SYSOP", HandoverKind::HANDOVER_KEEP_STATE); }},
      {"one-key menu, the menu point", [](Session& t) { read_menu_key(t); }, [] { throw ResumeMenuTransfer{}; }},
      {"yes/no with its default, F3 hands over",
       [](Session& t) {
         t.st.default_yes = TRUE_FLAG;
         read_yes_no_abort(t);
       },
       [] { throw HandOverTransfer("SYSOP", HandoverKind::HANDOVER_KEEP_STATE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.sysop_key = [&c](Session&, int) { c.leave(); };
    // Scripted times count from the making of the clock and earlier cases have moved it on, so the
    // key is set one second from now.
    clock.extended_at(call_seconds() + 1, 61);
    try {
      c.prompt(s);
      ADD_FAILURE() << "the key did not leave the prompt";
    } catch (const ControlTransfer&) {
    }
    EXPECT_EQ(s.st.input_mode, 0);
    EXPECT_FALSE(s.st.one_key_mode);
    EXPECT_FALSE(s.st.upper_case);
    EXPECT_EQ(s.st.input_max, 0);
    EXPECT_FALSE(s.st.default_yes);
    // The next menu prompt takes one key, shown in clear.
    s.sysop_key = nullptr;
    clear_output();
    clock.at(call_seconds() + 1, "s");
    read_menu_key(s);
    EXPECT_EQ(s.st.reply, "S");
    EXPECT_EQ(line.sent.find('_'), std::string::npos);
  }
}

// The key at second 1 opens a second question inside the first. The sysop's CR at second 2 takes
// its default, yes; the caller's CR at second 3 must still take the outer default, no, although
// the handler set default_yes in between.
TEST_F(InputTest, SysopPromptInsideAYesNoQuestionLeavesItsAnswerBehind) {
  bool inner_yes = false;
  s.sysop_key = [&](Session& t, int) {
    t.st.default_yes = TRUE_FLAG;
    read_yes_no_abort(t);
    inner_yes = t.st.answer_yes;
  };
  s.st.default_yes = FALSE_FLAG;
  clock.extended_at(1, 65);
  clock.at(2, "\r", true);  // the sysop's answer
  clock.at(3, "\r");        // the caller's
  read_yes_no_abort(s);
  EXPECT_TRUE(inner_yes);
  EXPECT_TRUE(s.st.answer_no);
  EXPECT_FALSE(s.st.answer_yes);
}

// ask_line owns its options: whatever ends the line, none of them is
// left for the next prompt, and none left by an interrupted prompt
// reaches it.
TEST_F(InputTest, AskLineLeavesNoOptionBehindHoweverTheLineEnds) {
  const LineOptions masked{.max = 30, .upper = true, .mode = INPUT_MASKED};
  struct Case {
    const char* what;
    std::function<void()> end_the_line;
    bool throws;
  };
  const std::vector<Case> cases = {
      {"a function key", [&] { clock.extended_at(call_seconds() + 1, 65); }, false},
      {"the carrier lost", [&] { line.status = 0; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line.status = MSR_DCD;
    line.type("ab");
    c.end_the_line();
    if (c.throws) {
      EXPECT_THROW(ask_line(s, masked), HangUpTransfer);
    } else {
      EXPECT_EQ(ask_line(s, masked), "AB");
      EXPECT_EQ(sysop_scans.back(), 65);
    }
    EXPECT_EQ(s.st.input_mode, INPUT_PLAIN);
    EXPECT_EQ(s.st.input_max, 0);
    EXPECT_FALSE(s.st.upper_case);
    // The next prompt echoes in clear.
    line.status = MSR_DCD;
    clear_output();
    line.type("cd\r");
    read_input_line(s);
    EXPECT_EQ(line.sent, "cd\r\n");
  }

  // What read_input_line leaves at a function key is no option of ask_line.
  s.st.input_mode = INPUT_MASKED;
  s.st.one_key_mode = TRUE_FLAG;
  s.st.refused_set = REFUSE_NAME_CHARS;
  clear_output();
  line.type("a;b\r");
  // Only capitalise is given, so the three settings above must not show: one-key mode would have
  // stopped after the a, masking would have sent underscores, and the semicolon is kept.
  EXPECT_EQ(ask_line(s, {.capitalise = true}), "A;b");
  EXPECT_EQ(line.sent, "A;b\r\n");
}

TEST_F(InputTest, AskLinePresetTakesThePlaceOfACarriedWord) {
  struct Case {
    const char* what;
    // No value and an empty text differ: the first lets the carried word stand, the second puts
    // nothing in its place, so x alone is the reply.
    std::optional<Text> preset;
    std::string typed, reply, echoed;
  } cases[] = {
      {"no preset: the carried word goes on", std::nullopt, "s\r", "words", "words\r\n"},
      {"a preset replaces it", "YES", "N\r", "N", "YES\b \b\b \b\b \bN\r\n"},
      {"an empty preset too", "", "x\r", "x", "x\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.st.input_default = "word";
    s.st.show_default = 2;
    clear_output();
    line.type(c.typed);
    EXPECT_EQ(ask_line(s, {.preset = c.preset}), c.reply);
    EXPECT_EQ(line.sent, c.echoed);
    EXPECT_EQ(s.st.show_default, 0);
  }
}

TEST_F(InputTest, AskDigitsAnswersOnlyDigits) {
  struct Case {
    std::string typed;
    // Text and not a number, so 007 keeps its zeros. No value stands for an answer with anything
    // but digits, an empty one included, and bad_answer is set in just those cases.
    std::optional<Text> digits;
  } cases[] = {{"007\r", "007"}, {"\r", std::nullopt}, {"12a\r", std::nullopt}, {"1 2\r", std::nullopt},
               {"\x03", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    line.type(c.typed);
    EXPECT_EQ(ask_digits(s), c.digits);
    EXPECT_EQ(s.st.bad_answer != 0, !c.digits);
  }
}

TEST_F(InputTest, KeysFromBothSidesInOnePollAreBothTaken) {
  line.type("a");
  console.type("b");
  clock.at(1, "\r");
  read_input_line(s);
  EXPECT_EQ(s.st.reply, "ab");
}

TEST_F(InputTest, AltF10EndsTheProgram) {
  line.type("ab");
  console.press_extended(SCAN_ALT_F10);
  clear_output();
  EXPECT_THROW(read_input_line(s), ShutdownTransfer);
  EXPECT_NE(console.output.find("\x1b[0;37;40m\r\n"), std::string::npos);
  clock.extended_at(call_seconds() + 1, SCAN_ALT_F10);  // after the reader's flush
  EXPECT_THROW(read_yes_no_abort(s), ShutdownTransfer);
}

TEST_F(InputTest, KeyTimeOutAndLostCarrierEndTheCall) {
  s.st.key_timeout = 360;
  double start = call_seconds();
  clear_output();
  EXPECT_THROW(read_input_line(s), HangUpTransfer);
  // Accepts 360 to 361 seconds, since the reader may notice the time-out a little after the limit
  // has passed.
  EXPECT_NEAR(call_seconds() - start, 360.5, 0.5);
  EXPECT_NE(console.output.find("KEY TIMEOUT\r\n"), std::string::npos);

  // Each key restarts the time-out.
  start = call_seconds();
  // Keys at 300, 600, 900 and 1200 seconds and the CR at 1300 leave gaps of 300 and 100, each
  // under the limit of 360, though the whole line takes far longer.
  for (int t = 300; t <= 1200; t += 300) clock.at(start + t, "a");
  clock.at(start + 1300, "\r");
  read_input_line(s);
  EXPECT_EQ(s.st.reply, "aaaa");

  clear_output();
  start = call_seconds();
  line.status = 0;
  EXPECT_THROW(read_input_line(s), HangUpTransfer);
  EXPECT_LT(call_seconds() - start, 1.5);
  EXPECT_NE(console.output.find("\r\n\r\nLOST CARRIER\r\n"), std::string::npos);
  EXPECT_THROW(read_yes_no_abort(s), HangUpTransfer);
}

TEST_F(InputTest, YesNoAbort) {
  struct Case {
    std::string typed;
    int default_yes;
    // Flags with -1 for true. Abort has no flag of its own: it shows as bad_answer with yes and no
    // both 0.
    int yes, no, abort;
    std::string echoed;
  } cases[] = {
      {"\r", 0, 0, -1, 0, "No\r\n"},   {"\n", 0, 0, -1, 0, "No\r\n"},   {"\r", -1, -1, 0, 0, "Yes\r\n"},
      {"xy", 0, -1, 0, 0, "Yes\r\n"},  {"n", -1, 0, -1, 0, "No\r\n"},   {"A", 0, 0, 0, -1, "Abort\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    clear_output();
    s.st.default_yes = c.default_yes;
    clock.at(call_seconds() + 1, c.typed);  // after the reader's flush
    read_yes_no_abort(s);
    EXPECT_EQ(s.st.answer_yes, c.yes);
    EXPECT_EQ(s.st.answer_no, c.no);
    EXPECT_EQ(s.st.bad_answer, c.abort);
    EXPECT_EQ(line.sent, c.echoed);
    // The default belongs to one question only.
    EXPECT_EQ(s.st.default_yes, 0);
  }
}

// What the caller sent before the question was written is type-ahead and
// goes; what came after it is the answer, however soon it came.
TEST_F(InputTest, YesNoTakesTheAnswerSentRightAfterTheQuestion) {
  struct Case {
    std::string before, after;  // the question written between them
    const char* answer;
  } cases[] = {{"", "Y", "Yes"}, {"y", "n", "No"}, {"xn", "y", "Yes"}, {"n", "", "Abort"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before + "/" + c.after);
    line.type(c.before);
    // Printing the question marks the place in the caller's input that divides type-ahead from
    // answer. In the second row the y before it goes and the n after it answers.
    print_text(s, "Sure (Y/n)? ");
    line.type(c.after);
    // The fallback for the row where nothing follows the question: the n before it is discarded,
    // and this a gives Abort. In the other rows Abort would mean that the real answer was lost.
    clock.at(call_seconds() + 1, "a");  // a second later
    clear_output();
    read_yes_no_abort(s);
    EXPECT_EQ(line.sent, c.answer + "\r\n"s);
    // Where the answer came at once the scripted a is still undelivered; left in, it would drop
    // into the next row.
    line.incoming.clear();
    clock.script.clear();
  }
}

TEST_F(InputTest, DigitsOnly) {
  struct Case {
    std::string reply;
    int bad;
  } cases[] = {{"", -1}, {"0123", 0}, {"12a", -1}, {" 1", -1}, {"-1", -1}};
  for (const auto& c : cases) {
    s.st.reply = c.reply;
    check_digits_only(s);
    EXPECT_EQ(s.st.bad_answer, c.bad) << c.reply;
  }
}

TEST_F(InputTest, EraseInputTextOnBothScreens) {
  s.st.reply = "abc";
  erase_input_text(s);
  EXPECT_EQ(line.sent, "\b \b\b \b\b \b");
  // Three letters take three backspaces, then four blanks and four backspaces: the extra blank
  // covers the cell after the text, where the local cursor block is drawn.
  EXPECT_EQ(console.output, "\b\b\b    \b\b\b\b");
  EXPECT_EQ(s.st.reply, "abc");
}

// Every waiting key goes but the sysop's: F1-F10 and Alt-F10 wait, in the
// order pressed, for the next key wait.
TEST_F(InputTest, FlushDiscardsEveryWaitingKeyButTheSysops) {
  for (auto flush : {flush_input, flush_type_ahead}) {
    line.type("abc");
    print_text(s, "? ");  // the prompt after them
    s.pending_keys.push_back(Key{'e', 0, KeySource::Remote});
    s.pending_keys.push_back(Key{0, SCAN_F7, KeySource::Local});
    console.type("d");
    console.press_extended(SCAN_F9);
    console.press_extended(72);  // an arrow key: no sysop key
    console.press_extended(SCAN_ALT_F10);
    flush(s);
    EXPECT_TRUE(line.incoming.empty());
    EXPECT_TRUE(console.keys.empty());
    std::vector<int> kept;
    for (const Key& k : s.pending_keys) kept.push_back(k.scan);
    // F7 was pending already and so comes before the two still at the console.
    EXPECT_EQ(kept, (std::vector<int>{SCAN_F7, SCAN_F9, SCAN_ALT_F10}));
    s.pending_keys.clear();
  }
}

// A caller who types invalid menu keys without pause: the notice discards
// the type-ahead after each one, and the sysop's key still gets through.
TEST_F(InputTest, SysopKeysGetThroughACallersFloodOfInvalidKeys) {
  for (int scan : {SCAN_F9, 68, SCAN_F1}) {
    SCOPED_TRACE(scan);
    sysop_scans.clear();
    // The limit of five rounds makes a lost key fail the check below rather than loop for ever.
    for (int i = 0; i < 5 && sysop_scans.empty(); ++i) {
      line.type(std::string(500, '~'));
      // Pressed in the second round, when a notice has already flushed once and 500 fresh tildes
      // are waiting, so the key has to survive the flushing around it.
      if (i == 1) console.press_extended(scan);
      read_menu_key(s);
      if (s.st.reply == "~") show_invalid_command(s);
    }
    EXPECT_EQ(sysop_scans, std::vector<int>{scan});
    line.incoming.clear();
  }
}

}  // namespace
}  // namespace tw
