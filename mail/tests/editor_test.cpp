/*
 * Drives the line editor with scripted key presses and checks the buffer it leaves, the prompts it
 * shows and the abort flag. A test queues its whole key string first, and the fixture hands over
 * one key each time the editor waits for input. Entry starts with typing into a fresh buffer, or
 * at the command prompt over text loaded beforehand. A run fails if keys are left over or run out,
 * so each string also proves which questions were asked.
 */
#include "mail/editor.h"

#include "mail/tests/mail_fixture.h"

namespace tw::testing {
namespace {

class Editor : public MailBoard {
 protected:
  void edit(const std::string& keys) {
    type(keys);
    run(run_line_editor);
  }
  // Text loaded beforehand, then the command prompt (BALLOTS' entry).
  void edit_loaded(int lines, const std::string& keys) {
    // Index 0 is left alone, and the count is the next free line: 3 loaded lines fill 1 to 3 and
    // set it to 4.
    for (int i = 1; i <= lines; ++i) s.st.editor_lines[static_cast<size_t>(i)] = "line " + std::to_string(i);
    s.editor_line_count = lines + 1;
    s.st.editor_max_lines = 500;
    type(keys);
    run(run_line_editor_loaded);
  }
  std::vector<std::string> text() const {
    std::vector<std::string> t;
    // Stops at the first empty line, so text behind a gap goes unseen; tests that care about it
    // look at editor_lines directly.
    for (size_t i = 1; i <= 500 && !s.st.editor_lines[i].empty(); ++i) t.push_back(s.st.editor_lines[i]);
    return t;
  }
  size_t pos(const std::string& what) const { return out().find(what); }
};

using Lines = std::vector<std::string>;

TEST(EditorPrompt, LineNumberIsLeftAlignedInThreeColumns) {
  EXPECT_EQ(editor_line_prompt(1), "1  : ");
  EXPECT_EQ(editor_line_prompt(10), "10 : ");
  EXPECT_EQ(editor_line_prompt(100), "100: ");
}

struct LimitCase {
  const char* what;
  int access;
  bool local;
  bool three_lines;
  int limit;
};

TEST_F(Editor, LineLimitWarningsAndNoMoreRoom) {
  const LimitCase cases[] = {
      {"plain caller", 1, false, false, 60},
      {"long-editor right", RIGHT_LONG_EDITOR | 1, false, false, 500},
      {"local keyboard", 1, true, false, 500},
      {"three-line mode wins", RIGHT_LONG_EDITOR, true, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    console.output.clear();
    s.st.editor_line_limit = "60";
    s.st.access_word = c.access;
    s.st.local_session = c.local ? TRUE_FLAG : FALSE_FLAG;
    s.three_line_mode = c.three_lines;
    std::string keys;
    // No bare Return follows the last line: reaching the limit leads to the command prompt by
    // itself, so C and S are read as commands.
    for (int i = 1; i <= c.limit; ++i) keys += "w" + std::to_string(i) + "\r";
    edit(keys + "CS");
    EXPECT_EQ(text().size(), static_cast<size_t>(c.limit));
    EXPECT_NE(pos(std::to_string(c.limit) + " line input limit. (RETURN) alone to end."), std::string::npos);
    const size_t warning = pos("--- 10 Lines Remaining ---");
    // A limit of 3 never has ten lines left to warn about. With 60, the warning must stand after
    // prompt 50 and before prompt 51.
    if (c.three_lines) {
      EXPECT_EQ(warning, std::string::npos);
    } else {
      EXPECT_GT(warning, pos(editor_line_prompt(c.limit - 10)));
      EXPECT_LT(warning, pos(editor_line_prompt(c.limit - 9)));
      EXPECT_EQ(count_of("--- 10 Lines Remaining ---"), 1u);
    }
    // Once when the limit line is typed, once more for C.
    EXPECT_EQ(count_of("--- No More Room ---"), 2u);
    EXPECT_EQ(pos(editor_line_prompt(c.limit + 1)), std::string::npos);
  }
}

TEST_F(Editor, EmptyFirstLineSavesAnEmptyText) {
  edit("\rS");
  EXPECT_TRUE(text().empty());
  EXPECT_EQ(s.st.output_aborted, 0);
}

TEST_F(Editor, FreshEntryClearsWhatTheBufferHeld) {
  s.st.editor_lines[7] = "left over";
  s.st.editor_lines[500] = "left over";
  edit("new\r\rS");
  EXPECT_EQ(text(), Lines{"new"});
  EXPECT_EQ(s.st.editor_lines[7], "");
  EXPECT_EQ(s.st.editor_lines[500], "");
}

TEST_F(Editor, CtrlCEndsTheLineWithoutStoringIt) {
  edit("hello\rabc\x03S");
  EXPECT_EQ(text(), Lines{"hello"});
  for (const auto& l : s.st.editor_lines) EXPECT_EQ(l.find('\x03'), std::string::npos);
}

TEST_F(Editor, AbortAsksAndEmptiesTheBuffer) {
  // N goes back to the command prompt, so S is still needed to leave; after Y the editor ends at
  // once and reads no more.
  edit("kept\r\rANS");
  EXPECT_EQ(text(), Lines{"kept"});
  EXPECT_EQ(s.st.output_aborted, 0);
  edit("gone\r\rAY");
  EXPECT_NE(s.st.output_aborted, 0);
  for (const auto& l : s.st.editor_lines) EXPECT_EQ(l, "");
}

TEST_F(Editor, DeleteRangeShowsLinesAndRenumbers) {
  edit("a\rb\rc\rd\re\r\rD2\r3\rYC\rS");
  EXPECT_EQ(text(), (Lines{"a", "d", "e"}));
  EXPECT_NE(pos("DELETE these lines"), std::string::npos);
  EXPECT_NE(pos("2 line deleted."), std::string::npos);
  // C goes on after the shortened text.
  EXPECT_NE(out().find(editor_line_prompt(4), pos("2 line deleted.")), std::string::npos);
}

TEST_F(Editor, DeleteOneLineOfAFullBuffer) {
  edit_loaded(500, "D1\r1\rYS");
  EXPECT_NE(pos("DELETE this line"), std::string::npos);
  ASSERT_EQ(text().size(), 499u);
  EXPECT_EQ(s.st.editor_lines[1], "line 2");
  EXPECT_EQ(s.st.editor_lines[499], "line 500");
  EXPECT_EQ(s.st.editor_lines[500], "");
}

TEST_F(Editor, DeleteIgnoresBadRangesAndNo) {
  // The range 3 to 2 runs backwards and 9 lies past the text, so neither reaches the question, and
  // after 9 no second number is read. Only 2 to 2 is asked about, and N declines it.
  edit_loaded(3, "D3\r2\rD2\r2\rND9\rS");
  EXPECT_EQ(text(), (Lines{"line 1", "line 2", "line 3"}));
  EXPECT_EQ(count_of("DELETE this line"), 1u);
}

TEST_F(Editor, SearchAndReplaceOneOccurrencePerPass) {
  // Each pair of answers changes the first match still present, so two cats take two passes. The
  // replacement is asked for even when the search text is missing, hence the x after zebra; a bare
  // Return leaves the edit.
  edit("the cat and the cat\r\rE1\rcat\rdog\rcat\rdog\rzebra\rx\r\rS");
  EXPECT_EQ(text(), Lines{"the dog and the dog"});
  EXPECT_EQ(count_of("Search text not found!"), 1u);
}

TEST_F(Editor, ReplacementIsCutAt73) {
  // The 60 x's and 16 new letters would make 76 characters; the cut at 73 leaves room for 13, a to
  // m.
  edit(std::string(60, 'x') + "ab\r\rE1\rab\rabcdefghijklmnop\r\rS");
  EXPECT_EQ(text(), Lines{std::string(60, 'x') + "abcdefghijklm"});
}

TEST_F(Editor, InsertBeforeTheFirstLine) {
  edit("one\rtwo\r\rI1\rYzero\rhalf\r\rS");
  EXPECT_EQ(text(), (Lines{"zero", "half", "one", "two"}));
  // Above line 1 the empty line.
  EXPECT_NE(pos("\r\n\r\n\r\none\r\n"), std::string::npos);
  EXPECT_NE(pos("INSERT line(s) BETWEEN these lines"), std::string::npos);
}

TEST_F(Editor, InsertIsRefusedWhenLine500HoldsText) {
  edit_loaded(500, "I5\rS");
  EXPECT_EQ(pos("INSERT line(s) BETWEEN"), std::string::npos);
  EXPECT_EQ(text().size(), 500u);
}

TEST_F(Editor, InsertStopsAtTheLimitAndKeepsTheWrappedWord) {
  s.st.access_word = 1;
  s.three_line_mode = TRUE_FLAG;
  // The second inserted line fills the limit; its wrapped word stays on it.
  const std::string long_line = std::string(60, 'a') + " wrapword";
  // The long line has 60 + 1 + 8 = 69 characters and its last one triggers the wrap, so S comes
  // without a Return before it and is read as a command.
  edit("one\r\rI1\rYzero\r" + long_line + "S");
  EXPECT_EQ(text(), (Lines{"zero", long_line, "one"}));
  EXPECT_EQ(s.st.show_default, 0);
  EXPECT_EQ(s.st.input_default, "");
}

struct ListCase {
  const char* reply;
  bool lists;
};

TEST_F(Editor, ListFromALine) {
  const ListCase cases[] = {
      {"\r", true}, {"2\r", true}, {"0\r", false}, {"501\r", false}, {"1A\r", false}, {"4\r", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    console.output.clear();
    edit_loaded(3, std::string("L") + c.reply + "S");
    EXPECT_EQ(pos("line 3") != std::string::npos, c.lists);
    if (c.lists) {
      EXPECT_NE(pos(editor_line_prompt(2) + "line 2"), std::string::npos);
    }
  }
  console.output.clear();
  edit_loaded(3, "L2\rS");
  EXPECT_EQ(pos("line 1"), std::string::npos);
}

TEST_F(Editor, ShowTextWithoutNumbers) {
  edit_loaded(2, "PS");
  EXPECT_NE(pos("line 1"), std::string::npos);
  EXPECT_EQ(pos(editor_line_prompt(1)), std::string::npos);
}

TEST_F(Editor, RewriteOrAbortTheRewrite) {
  edit_loaded(2, "R2\r\rR1\rgamma\rS");
  EXPECT_NE(pos("- ABORTED -"), std::string::npos);
  EXPECT_NE(pos("Line 2 currently reads: "), std::string::npos);
  EXPECT_NE(pos("Line 1 rewritten."), std::string::npos);
  EXPECT_EQ(text(), (Lines{"gamma", "line 2"}));
}

// When no further line is read, the word that word wrap carried must go
// back onto its line and not be offered to the next prompt.
TEST_F(Editor, WrappedWordIsKeptWhenNoLineFollows) {
  const std::string long_line = std::string(60, 'a') + " wrapword";
  edit_loaded(2, "R2\r" + long_line + "S");
  EXPECT_EQ(text(), (Lines{"line 1", long_line}));
  EXPECT_EQ(s.st.input_default, "");

  // Here the third line fills the three-line limit, so again no prompt follows that could take the
  // word.
  s.st.access_word = 1;
  s.three_line_mode = TRUE_FLAG;
  edit("x\ry\r" + long_line + "S");
  EXPECT_EQ(text(), (Lines{"x", "y", long_line}));
  EXPECT_EQ(s.st.show_default, 0);
}

TEST_F(Editor, WrappedWordStartsTheNextTypedLine) {
  edit(std::string(60, 'a') + " wrapword12\r\rS");
  EXPECT_EQ(text(), (Lines{std::string(60, 'a') + " ", "wrapword12"}));
}

TEST_F(Editor, PromptCommands) {
  write(root / "EDM", "Editor help screen\r\n");
  edit("x\r\r\rO*S");
  EXPECT_NE(pos("Editor help screen"), std::string::npos);
  EXPECT_NE(pos("Invalid command!"), std::string::npos);  // O outside a reply
  EXPECT_EQ(s.st.auto_pause, 1);
  EXPECT_NE(pos("Auto pause on."), std::string::npos);
}

TEST_F(Editor, OShowsTheLetterBeingAnswered) {
  put_letter(1, 1, "Mary Jones", "Lunch", "Shall we meet at noon?");
  s.st.mail_reply_mode = TRUE_FLAG;
  s.replied_mail_file = letter_path(1, 1).string();
  edit("ok\r\rOS");
  EXPECT_NE(pos("Shall we meet at noon?"), std::string::npos);
}

}  // namespace
}  // namespace tw::testing
