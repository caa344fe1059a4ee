// The reading loop: the set-up of each mode, the kept window, the
// last-read pointers, the personal filter, the display of one message and
// the walk over the bases.
#include "messages/tests/message_fixture.h"

namespace tw::testing {
namespace {

// A test either runs the whole set-up through reading(keys), or calls at() first and enters at
// ReadStep::LoopHead, where the loop takes the numbers already in the state.
class Reading : public MessageBoard {
 protected:
  // Without this flag a read opens in forward mode and first asks for a start number, as
  // ForwardReadBounds shows.
  void new_read() { s.st.new_only = TRUE_FLAG; }
  // The loop at message n of a base whose highest number is `high`.
  void at(int n, int high) {
    s.st.current_number = n;
    s.st.high_number = high;
    s.st.low_number = 1;
  }
  void all_bases() {
    s.st.new_only = TRUE_FLAG;
    s.st.all_bases = TRUE_FLAG;
  }
};

// 250 less the pointer at 100 gives 150 new numbers, but 100 are kept, so the count says 100 and
// the read starts at 250 - 100 + 1 = 151. Files for 151 and 152 are enough, as A leaves at the
// first prompt.
TEST_F(Reading, NewCountIsCappedAtTheKeptMessages) {
  set_index({250});
  fill(1, 151, 152);
  s.st.last_read[1] = 100;
  new_read();
  reading("A");
  EXPECT_TRUE(shown("Checking for NEW General messages"));
  EXPECT_TRUE(shown("100 NEW General messages: "));
  EXPECT_TRUE(shown("General Message # 151 of 250"));
  EXPECT_EQ(last_read(1), 151);
}

TEST_F(Reading, OneNewMessageIsSingular) {
  set_index({5});
  fill(1, 5, 5);
  s.st.last_read[1] = 4;
  new_read();
  reading("A");
  EXPECT_TRUE(shown("1 NEW General message: "));
}

TEST_F(Reading, MessageDisplay) {
  set_index({120});
  put(1, 5, "John Smith", "Mary Jones", "Re: Lunch (Reference is 00003)", {"First line", "Second line"}, "#7 #9 ");
  at(5, 120);
  use_colour();
  reading("A", ReadStep::LoopHead);
  // Title, header, subject, body as stored, in bright yellow then bright cyan.
  EXPECT_TRUE(shown("General Message # 5 of 120"));
  // Looked up in the raw output because the colour codes matter here: the title stands in bright
  // magenta and the header lines after it in bright yellow.
  EXPECT_NE(console.output.find("\x1b[0;1;35;40mGeneral Message # 5 of 120\x1b[0;1;33;40m"), std::string::npos);
  EXPECT_TRUE(shown("\r\nTo  : John Smith\r\nFrom: Mary Jones\r\nSubj: Re: Lunch (Reference is 00003)\r\n"
                    "Date: 20 Dec 26 @ 10:00 am\r\n \r\nFirst line\r\nSecond line\r\n"));
  EXPECT_EQ(s.st.message_sender, "Mary Jones");
  EXPECT_EQ(s.st.mail_recipient, "Mary Jones");
  // The reference and the blank before it are cut from the subject offered for an answer, and its
  // number goes to reference_number.
  EXPECT_EQ(s.st.mail_subject, "Re: Lunch");
  EXPECT_EQ(s.st.reference_number, 3);
  // The list starts behind the first "#", so "#7 #9 " is kept as "7 #9 ". A start other than 0
  // tells that the message has replies.
  EXPECT_EQ(s.st.reply_list, "7 #9 ");
  EXPECT_NE(s.st.reply_list_start, 0);
  EXPECT_EQ(s.replied_message_file, message_path(s, 1, 5));
}

// A post's header and body lines as the file holds them: nothing in them
// makes a terminal answer or reset; their colours and CP437 stay.
TEST_F(Reading, HeaderAndBodyLinesReachTheScreenFiltered) {
  set_index({1});
  // The literal is split after \x1b because a "c" directly behind it would be read as one more hex
  // digit. The sequences ask for a status or device report, set a title or reset the terminal; the
  // plain text around them must close up, as in "Eve Hack".
  put(1, 1, "All\x1b]0;owned\x07", "Eve\x1b[6n Hack", "Hi\x1b[c\x1b" "c there",
      {"\x1b[0;1;31mRed\x1b[0;3J \xdb\x1bP$qm\x1b\\ok", "tail\x1b[?1000h"});
  at(1, 1);
  reading("A", ReadStep::LoopHead);
  const std::string& out = console.output;
  EXPECT_NE(out.find("To  : All\r\nFrom: Eve Hack\r\nSubj: Hi there\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[0;1;31mRed \xdbok\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("tail\r\n"), std::string::npos) << out;
  // Each fragment is looked for without its leading escape where it can be, so a sequence that
  // lost just the escape byte and left its tail on the screen fails too.
  for (const char* refused : {"]0;", "[6n", "[c", "\x1b" "c", "[0;3J", "P$q", "[?1000h"})
    EXPECT_EQ(out.find(refused), std::string::npos) << refused;
}

// Only a reference is cut from a subject. Cutting at any " (" would leave nothing of the first
// subject here, and its leading blank must survive as well.
TEST_F(Reading, SubjectDefaultsKeepTextThatOpensWithAParenthesis) {
  put(1, 1, "All", "Mary Jones", " (note) about", {"x"});
  put(1, 2, "All", "Mary Jones", "Plain subject", {"x"});
  set_index({2});
  at(1, 2);
  reading("A", ReadStep::LoopHead);
  EXPECT_EQ(s.st.mail_subject, " (note) about");
  at(2, 2);
  reading("A", ReadStep::LoopHead);
  EXPECT_EQ(s.st.mail_subject, "Plain subject");
  EXPECT_EQ(s.st.reply_list_start, 0);
}

TEST_F(Reading, AllBasesWalksUpAndSaysThatsAll) {
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 1 | 4 | 16 | 64;  // 1, 3, 5, 7
  // Base n is opened by bit n - 1, so 4 opens base 3 and 64 opens base 7. Base 2 has nine messages
  // but neither its bit nor a place at or above the starting base 3, so its name must not appear.
  set_index({0, 9, 0, 0, 2, 0, 1});
  fill(5, 1, 2);
  fill(7, 1, 1);
  s.st.current_base = 3;
  all_bases();
  // Two N take the messages of base 5 and the third takes the one of base 7, after which no base
  // is left.
  reading("NNN");
  const std::string sc = screen();
  EXPECT_NE(sc.find("No NEW Programming messages"), std::string::npos);
  EXPECT_LT(sc.find("No NEW Programming messages"), sc.find("2 NEW Hardware messages: "));
  EXPECT_LT(sc.find("Hardware Message # 2 of 2"), sc.find("1 NEW Music message: "));
  EXPECT_EQ(sc.find("Linux"), std::string::npos) << "closed bases and the bases below are not visited";
  EXPECT_TRUE(shown("End of Music messages."));
  EXPECT_TRUE(shown("That's all!"));
  EXPECT_EQ(s.st.current_base, 7) << "the last base the scan moved into";
  EXPECT_EQ(last_read(5), 2);
  EXPECT_EQ(last_read(7), 1);
}

// With 100 messages kept, a highest number of 120 gives a lowest of 120 - 100 + 1 = 21, and a
// pointer of 3 is offered as 21. The end line comes at once when the start lies above the highest
// number: 1 over 0, and 500 over 120. Ctrl-X clears the pre-typed number, and its literal is split
// from the digits so that they are not read as part of the hex escape.
TEST_F(Reading, ForwardReadBounds) {
  struct Case {
    const char* what;
    int high;
    int last_read;
    const char* keys;
    const char* bounds;
    const char* offered;  // the start number pre-typed
    bool ends;            // the end-of-base line at once
  } cases[] = {
      {"empty base", 0, 0, "\r", "Low Message # is 1 - High Message # is 0", "1", true},
      {"start past the end", 120, 30, "\x18" "500\r", "Low Message # is 21 - High Message # is 120", "30", true},
      {"pointer below the window", 120, 3, "\x18" "0\r", "Low Message # is 21 - High Message # is 120", "21",
       false},
      {"letters count as 0", 120, 50, "\x18" "1A\r", "Low Message # is 21 - High Message # is 120", "50", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log must be emptied for each case: the end line of the second would otherwise still be
    // found in the third, which expects none.
    clear_screen_log();
    set_index({c.high});
    s.st.last_read[1] = c.last_read;
    reading(c.keys);
    EXPECT_TRUE(shown("Forward Message Read Mode"));
    EXPECT_TRUE(shown(c.bounds));
    EXPECT_TRUE(shown(std::string("Start at Message # > ") + c.offered));
    EXPECT_EQ(shown("End of General messages."), c.ends);
  }
}

TEST_F(Reading, ForwardReadStartsWhereAsked) {
  set_index({10});
  fill(1, 1, 10);
  reading("\x18" "8\r" "NNN");
  EXPECT_TRUE(shown("General Message # 8 of 10"));
  EXPECT_TRUE(shown("General Message # 10 of 10"));
  EXPECT_FALSE(shown("General Message # 7 of 10"));
  EXPECT_TRUE(shown("End of General messages."));
  EXPECT_EQ(last_read(1), 10) << "the pointer follows every number opened";
}

// N at 1 passes 2, 3 and 4 to reach 5, and N at 5 passes 6 and ends the base. The pointer must end
// at 6, or the gap at the top would count as new the next time.
TEST_F(Reading, MissingNumbersArePassedOverSilently) {
  set_index({6});
  fill(1, 1, 1);
  fill(1, 5, 5);
  new_read();
  reading("NN");
  EXPECT_TRUE(shown("General Message # 1 of 6"));
  EXPECT_TRUE(shown("General Message # 5 of 6"));
  EXPECT_EQ(count_shown("MESSAGE READ"), 2u);
  EXPECT_EQ(last_read(1), 6) << "raised over the missing numbers too";
  EXPECT_EQ(s.st.status_values[StatusLine::ReadsToday], 2) << "the day's reads count the messages read, not the numbers passed";
}

// The two counters differ: the caller's own also rises for a message the filter passes over, the
// day's does not. Mail to "All" passes the filter along with mail to the caller's name.
TEST_F(Reading, PersonalReadShowsOnlyWhatIsAddressedToTheCaller) {
  set_index({3});
  put(1, 1, "Someone Else", "Mary Jones", "Not yours");
  put(1, 2, "All", "Mary Jones", "Public");
  put(1, 3, "John Smith", "Mary Jones", "Yours");
  // With base 1 alone open, the walk ends after it and the closing line can be checked.
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 1;
  all_bases();
  m.personal_only = TRUE_FLAG;
  reading("NN");
  EXPECT_FALSE(shown("Not yours"));
  EXPECT_TRUE(shown("Subj: Public"));
  EXPECT_TRUE(shown("Subj: Yours"));
  EXPECT_EQ(s.st.caller_lines[UserLine::ReadCount], "13") << "one passed over, two taken with N";
  EXPECT_EQ(s.st.status_values[StatusLine::ReadsToday], 2) << "once for every message shown";
  EXPECT_TRUE(shown("That's all!"));
}

// The key arrives while the header is being shown, not at a prompt. The cut message gets no
// prompt, so the A in the key string is left for message 2.
TEST_F(Reading, NextMessageKeyCutsTheDisplayShort) {
  set_index({2});
  put(1, 1, "All", "Mary Jones", "Long", {"one", "two", "three"});
  fill(1, 2, 2);
  new_read();
  console.press_when_shown("From: Mary Jones", "\r");
  reading("A");
  EXPECT_TRUE(shown("- next message -"));
  EXPECT_FALSE(shown("three"));
  EXPECT_EQ(count_shown("MESSAGE READ"), 1u) << "no read prompt after the cut message";
  EXPECT_TRUE(shown("General Message # 2 of 2"));
}

// Message 1 runs into message 2 without a prompt. The blank aborts message 2 at b1 and brings up
// the one prompt; N there resumes, and message 3 follows without another.
TEST_F(Reading, ContinuousReadStopsOnlyAfterAnAbort) {
  set_index({3});
  put(1, 1, "All", "Mary Jones", "First", {"a1", "a2"});
  put(1, 2, "All", "Mary Jones", "Second", {"b1", "b2", "b3"});
  put(1, 3, "All", "Mary Jones", "Third", {"c1"});
  new_read();
  s.st.continuous_read = TRUE_FLAG;
  console.press_when_shown("b1", " ");
  reading("N");
  EXPECT_TRUE(shown("a2"));
  EXPECT_TRUE(shown("- ABORTED -"));
  EXPECT_FALSE(shown("b3"));
  EXPECT_EQ(count_shown("MESSAGE READ"), 1u);
  EXPECT_TRUE(shown("c1"));
}

// The reply numbers stand in the last line of the file, behind the text the caller broke off, so
// they must be found even when the display never gets that far.
TEST_F(Reading, AbortedDisplayStillKnowsTheReplies) {
  set_index({1});
  put(1, 1, "All", "Mary Jones", "Popular", {"x1", "x2", "x3"}, "#12 #15 ");
  at(1, 1);
  console.press_when_shown("x1", " ");
  reading("A", ReadStep::LoopHead);
  EXPECT_FALSE(shown("x3"));
  EXPECT_EQ(s.st.reply_list, "12 #15 ");
  EXPECT_NE(s.st.reply_list_start, 0);
}

TEST_F(Reading, AliasBaseHidesTheDateFromCallers) {
  alias_base_setting(s.st) = "2";
  s.st.alias_base = 2;
  s.st.current_base = 2;
  set_index({0, 1});
  put(2, 1, "All", "Shadow", "Boo");
  at(1, 1);
  // The caller's read has to be checked before the sysop's: both go to the same screen log, and
  // the second one does show the date.
  reading("A", ReadStep::LoopHead);
  EXPECT_FALSE(shown("Date: 20 Dec 26"));
  log_on("Pat Sysop", RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS);
  at(1, 1);
  reading("A", ReadStep::LoopHead);
  EXPECT_TRUE(shown("Date: 20 Dec 26"));
}

// No set_index here, so INDEX.MSB does not exist until the read makes it, with a zero for each of
// the ten bases.
TEST_F(Reading, MissingIndexIsMadeAndTheBaseReadsEmpty) {
  new_read();
  reading("");
  EXPECT_TRUE(shown("No NEW General messages"));
  EXPECT_EQ(index(), std::vector<int>(10, 0));
}

// The session is remote and the line status lacks the carrier bit, so the call ends in HangUp
// although a new message is waiting.
TEST_F(Reading, LostCarrierEndsTheCall) {
  s.st.local_session = FALSE_FLAG;
  s.st.port_number = 1;
  s.st.carrier_bits = MSR_DCD;
  line.status = 0;
  set_index({1});
  fill(1, 1, 1);
  new_read();
  EXPECT_EQ(reading("").kind, Outcome::HangUp);
}

}  // namespace
}  // namespace tw::testing
