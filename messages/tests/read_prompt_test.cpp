// The read prompt: its keys, their refusals and where each leads.
#include "messages/tests/message_fixture.h"

namespace tw::testing {
namespace {

class ReadPrompt : public MessageBoard {
 protected:
  // A new read of base 1 holding messages 1..high.
  Outcome new_read(const std::string& keys) {
    s.st.new_only = TRUE_FLAG;
    return reading(keys);
  }
  int read_count() const { return std::stoi(s.st.caller_lines[UserLine::ReadCount]); }
};

TEST_F(ReadPrompt, EnterIsNextAndCountsARead) {
  set_index({2});
  fill(1, 1, 2);
  new_read("\rN");
  EXPECT_EQ(count_shown("Next Message"), 2u);
  EXPECT_EQ(read_count(), 12);
  EXPECT_TRUE(shown("End of General messages."));
}

TEST_F(ReadPrompt, PreviousStepsDownOverGapsAndStopsAtTheLowest) {
  s.st.max_messages = 5;
  set_index({10});
  fill(1, 6, 6);
  fill(1, 9, 10);
  s.st.last_read[1] = 9;
  // At 10: P finds 9; P again passes 8 and 7 and finds 6; P at 6, the
  // lowest kept, shows 6 again.
  new_read("PPPA");
  EXPECT_EQ(count_shown("Previous Message"), 3u);
  EXPECT_EQ(count_shown("General Message # 6 of 10"), 2u);
  EXPECT_EQ(count_shown("General Message # 9 of 10"), 1u);
}

TEST_F(ReadPrompt, OverShowsTheSameMessageAgain) {
  set_index({3});
  fill(1, 1, 3);
  s.st.last_read[1] = 1;
  new_read("OA");
  EXPECT_TRUE(shown("Read Message Over"));
  EXPECT_EQ(count_shown("General Message # 2 of 3"), 2u);
  EXPECT_EQ(last_read(1), 2);
}

TEST_F(ReadPrompt, ReferenceReadingAndResume) {
  set_index({20});
  put(1, 12, "All", "Mary Jones", "Question", {"The question"});
  put(1, 20, "Mary Jones", "John Smith", "Question (Reference is 00012)", {"The answer"});
  s.st.last_read[1] = 19;
  new_read("#NA");
  const std::string sc = screen();
  EXPECT_LT(sc.find("Read Reference"), sc.find("The question"));
  EXPECT_LT(sc.find("The question"), sc.find("Resuming Normal Read"));
  EXPECT_EQ(count_shown("The answer"), 2u);
  EXPECT_EQ(s.st.reference_mode, 0);
  EXPECT_EQ(last_read(1), 20);
}

TEST_F(ReadPrompt, ReferenceToAGoneMessageLandsOnTheNextOneAbove) {
  set_index({20});
  put(1, 14, "All", "Mary Jones", "Later", {"Fourteen"});
  put(1, 20, "Mary Jones", "John Smith", "Question (Reference is 00012)", {"The answer"});
  s.st.last_read[1] = 19;
  new_read("#NA");
  EXPECT_TRUE(shown("Fourteen"));
  EXPECT_TRUE(shown("Resuming Normal Read"));
}

TEST_F(ReadPrompt, NextMessageKeyInReferenceModeResumes) {
  set_index({20});
  put(1, 12, "All", "Mary Jones", "Question", {"The question", "more"});
  put(1, 20, "Mary Jones", "John Smith", "Question (Reference is 00012)", {"The answer"});
  s.st.last_read[1] = 19;
  console.when_shown("Read Reference", [this] { console.press_when_shown("From: Mary Jones", "\r"); });
  new_read("#A");
  EXPECT_TRUE(shown("- next message -"));
  EXPECT_TRUE(shown("Resuming Normal Read"));
  EXPECT_EQ(count_shown("The answer"), 2u);
}

TEST_F(ReadPrompt, ContinuousTogglesWithOneKey) {
  set_index({1});
  fill(1, 1, 1);
  s.st.continuous_read = TRUE_FLAG;
  s.st.auto_pause = 1;
  console.press_when_shown("Text of 1", " ");
  new_read("CCCA");
  EXPECT_EQ(s.st.continuous_read, 0);
  EXPECT_EQ(s.st.auto_pause, 0);
}

TEST_F(ReadPrompt, NumberInput) {
  set_index({30});
  fill(1, 1, 30);
  s.st.max_messages = 10;
  s.st.last_read[1] = 24;
  new_read("IX\r" "I5\r" "I27\r" "I99999\r");
  EXPECT_TRUE(shown("Read Message # (21-30) > "));
  EXPECT_TRUE(shown("General Message # 21 of 30")) << "below the window: raised to the lowest";
  EXPECT_TRUE(shown("General Message # 27 of 30"));
  EXPECT_TRUE(shown("End of General messages."));
  EXPECT_EQ(count_shown("General Message # 25 of 30"), 1u) << "letters go back to the prompt";
}

TEST_F(ReadPrompt, RefusedKeysGiveTheInvalidText) {
  set_index({1});
  put(1, 1, "All", "Mary Jones", "No replies here");
  // D of someone else's message, T without replies, V and # without
  // their conditions, and an unknown key.
  new_read("DTV#KA");
  EXPECT_EQ(count_shown("Invalid command!"), 5u);
  EXPECT_TRUE(has_msg(1, 1));
}

TEST_F(ReadPrompt, AuthorDeletesOwnMessage) {
  set_index({2});
  put(1, 1, "All", "John Smith", "Mine");
  fill(1, 2, 2);
  new_read("D\r" "DYA");
  EXPECT_TRUE(shown("Delete this Message (N/y)? > "));
  EXPECT_TRUE(shown("Message deleted."));
  EXPECT_FALSE(has_msg(1, 1));
  EXPECT_EQ(index()[0], 2) << "INDEX.MSB keeps its number";
}

// The author is the whole name of the labelled From line, case-blind;
// the addressee, whatever his name, is never the author. In the alias
// base the From line holds the alias: the author's when it is his whole
// name followed by more words, never when it merely begins with his
// letters.
TEST_F(ReadPrompt, AuthorIsTheWholeNameOfTheFromLine) {
  struct Case {
    const char* caller;
    const char* to;
    const char* from;
    bool alias_base;
    bool author;
  } cases[] = {
      {"Ann Lee", "All", "Ann Leeds", false, false},
      {"Ann Lee", "All", "ann lee", false, true},
      {"Ann Leeds", "All", "Ann Lee", false, false},
      {"Fromm Jones", "Fromm Jones", "Mary Jones", false, false},
      {"Mary Jones", "Fromm Jones", "Mary Jones", false, true},
      {"Ann Lee", "All", "Ann Lee the Elder", false, false},
      {"Ann Lee", "All", "Ann Lee the Elder", true, true},
      {"Ann Lee", "All", "ANN LEE THE ELDER", true, true},
      {"Ann Lee", "All", "Ann Lee", true, true},
      {"Ann Lee", "All", "Ann Leeds", true, false},
      {"Ann Lee", "All", "Ann Lee-Smith", true, false},
      {"Ann Lee", "All", "The Ann Lee", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.caller) + " reading a post from " + c.from + " to " + c.to +
                 (c.alias_base ? " in the alias base" : ""));
    clear_screen_log();
    log_on(c.caller, RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS);
    alias_base_setting(s.st) = c.alias_base ? "1" : "NO";
    s.st.alias_base = c.alias_base ? 1 : 0;
    s.st.last_read[1] = 0;
    set_index({1});
    put(1, 1, c.to, c.from, "Lunch plans");
    new_read(c.author ? "DYA" : "DA");
    EXPECT_EQ(has_msg(1, 1), !c.author);
    EXPECT_EQ(shown("Invalid command!"), !c.author);
    // R and E answer the sender, with the subject of the Subj line.
    EXPECT_EQ(s.st.mail_recipient, c.from);
    EXPECT_EQ(s.st.mail_subject, "Lunch plans");
  }
}

TEST_F(ReadPrompt, DeleteOfAMessageAlreadyGoneSaysItIsNotThere) {
  set_index({1});
  put(1, 1, "All", "John Smith", "Mine");
  console.when_shown("Delete this Message (N/y)? > ", [this] { fs::remove(msg(1, 1)); });
  new_read("DYA");
  EXPECT_TRUE(shown("That message is not there any more."));
  EXPECT_FALSE(shown("Message deleted."));
}

// A subject that merely ends in six digits names no message of the base:
// "#" shows nothing and the pointer stays where the reading left it.
TEST_F(ReadPrompt, ReferenceOutsideTheBaseMovesNoPointer) {
  set_index({3});
  fill(1, 1, 2);
  put(1, 3, "All", "Mary Jones", "Meet at 032000");
  s.st.last_read[1] = 2;
  new_read("#A");
  EXPECT_TRUE(shown("Invalid command!"));
  EXPECT_FALSE(shown("Read Reference"));
  EXPECT_EQ(last_read(1), 3);
  // A new message after it is still new.
  fill(1, 4, 4);
  set_index({4});
  clear_screen_log();
  new_read("A");
  EXPECT_TRUE(shown("1 NEW General message: "));
  EXPECT_FALSE(shown("No NEW General messages"));
  // A pointer saved past the base by such a read before comes back to
  // the highest number, so the next post is new again.
  s.st.last_read[1] = 32000;
  new_read("");
  EXPECT_EQ(last_read(1), 4);
  fill(1, 5, 5);
  set_index({5});
  clear_screen_log();
  new_read("A");
  EXPECT_TRUE(shown("1 NEW General message: "));
}

TEST_F(ReadPrompt, PublicReplyRules) {
  set_index({1});
  fill(1, 1, 1);
  struct Case {
    const char* what;
    const char* name;
    int new_caller;
    int posts_left;
    const char* keys;
    const char* shown;
  } cases[] = {
      {"new caller", "John Smith", TRUE_FLAG, 5, "RA", "Access not authorized."},
      {"no posts left", "John Smith", 0, 0, "RA", "You've posted the limit for this base."},
      {"guest with posts left", "Guest Caller", 0, 5, "R\rYOk\r\rSA", "Message 2 saved."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_screen_log();
    log_on(c.name, RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS);
    s.st.new_caller = c.new_caller;
    s.st.posts_left[1] = c.posts_left;
    s.st.last_read[1] = 0;
    new_read(c.keys);
    EXPECT_TRUE(shown(c.shown));
  }
  // The reply went to the sender, and the read went on to the next number:
  // the new reply itself.
  EXPECT_TRUE(shown("Post Public Reply"));
  EXPECT_NE(read(msg(1, 2)).find("To  : Mary Jones\r\n"), std::string::npos);
  EXPECT_TRUE(shown("General Message # 2 of 2"));
}

TEST_F(ReadPrompt, PrivateReplyByMail) {
  set_index({1});
  put(1, 1, "All", "Pat Sysop", "Rules (Reference is 00000)", {"Read them"});
  new_read("E\x18Thanks\rGot it\r\rSA");
  EXPECT_TRUE(shown("Private Reply by Mail"));
  const std::string letter = read(root / "MAIL" / "0000.001");
  EXPECT_NE(letter.find("Subj: Thanks\r\n"), std::string::npos) << letter;
  EXPECT_EQ(s.st.mail_reply_mode, 0);
  s.st.new_caller = TRUE_FLAG;
  s.st.last_read[1] = 0;
  new_read("EA");
  EXPECT_TRUE(shown("Access not authorized."));
}

// The subject typed for the letter stays the letter's: the public reply
// that follows offers the message's own.
TEST_F(ReadPrompt, APrivateReplyLeavesThePublicReplyTheMessagesSubject) {
  set_index({1});
  put(1, 1, "All", "Pat Sysop", "Rules", {"Read them"});
  new_read("E\x18Just between us\rGot it\r\rS" "R\rYThanks\r\rS" "A");
  EXPECT_NE(read(root / "MAIL" / "0000.001").find("Subj: Just Between Us\r\n"), std::string::npos);
  EXPECT_NE(read(msg(1, 2)).find("\r\nSubj: Rules (Reference is 00001)\r\n"), std::string::npos) << read(msg(1, 2));
}

TEST_F(ReadPrompt, YourMessagesFromHereOn) {
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 1;
  set_index({3});
  put(1, 1, "All", "Mary Jones", "Public");
  put(1, 2, "Someone", "Mary Jones", "Not yours");
  put(1, 3, "John Smith", "Mary Jones", "Yours");
  new_read("YNN");
  EXPECT_EQ(count_shown("Subj: Public"), 2u) << "the message just shown is tested again";
  EXPECT_FALSE(shown("Not yours"));
  EXPECT_TRUE(shown("Subj: Yours"));
  EXPECT_TRUE(shown("That's all!"));
}

TEST_F(ReadPrompt, LeavingTheRead) {
  set_index({1});
  fill(1, 1, 1);
  write(root / "MRM", "Read commands\r\n");
  Outcome o = new_read("?*M");
  EXPECT_TRUE(shown("Read commands"));
  EXPECT_TRUE(shown("Auto pause on."));
  EXPECT_EQ(o.kind, Outcome::HandOver);
  EXPECT_EQ(o.program, "MAIN.EXE");
  EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
  s.st.last_read[1] = 0;
  o = new_read("A");
  EXPECT_EQ(o.kind, Outcome::Returned);
}

}  // namespace
}  // namespace tw::testing
