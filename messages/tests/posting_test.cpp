// Posting: new posts and public replies, what the file holds, the
// counters, and every way a post is abandoned without a trace.
#include "core/sysop_keys.h"
#include "mail/editor.h"
#include "messages/tests/message_fixture.h"
#include "platform/tests/full_disk.h"

namespace tw::testing {
namespace {

class Posting : public MessageBoard {
 protected:
  Outcome post(const std::string& keys) {
    type(keys);
    return run([this] { post_message(s); });
  }
  // A reply to message `n` of the current base as the read prompt's R
  // starts it (the reader has left the sender and subject).
  Outcome reply_to(int n, const std::string& sender, const std::string& subject, const std::string& keys) {
    s.st.current_number = n;
    s.replied_message_file = message_path(s, s.st.current_base, n);
    s.st.message_to = sender;
    s.st.mail_subject = subject;
    s.st.message_reply_mode = TRUE_FLAG;
    type(keys);
    Outcome o = run([this] { post_reply(s); });
    s.st.message_reply_mode = FALSE_FLAG;
    return o;
  }
  std::string date_line() const { return "Date: " + s.st.today + " @ " + s.st.time_now; }
};

TEST_F(Posting, FirstPostOfABoardWithoutIndex) {
  s.st.current_base = 3;
  use_colour();
  post("\rLunch\rY" "Line one\rLine two\r\rS");
  EXPECT_EQ(index(), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  // Plain labels whatever the caller's colours; the footer stays open.
  EXPECT_EQ(read(msg(3, 1)), "\r\nTo  : All\r\nFrom: John Smith\r\nSubj: Lunch\r\n" + date_line() +
                                 "\r\n \r\nLine one\r\nLine two\r\n\r\nJohn Smith from Dayton, OH - Replies: ");
  EXPECT_TRUE(shown("Post Programming Message - (System timer halted while posting)"));
  EXPECT_TRUE(shown("Saving Message...  Message 1 saved."));
  EXPECT_TRUE(shown("Posts Remaining:  4"));
  EXPECT_EQ(s.st.posts_left[3], 4);
  EXPECT_EQ(s.st.status_values[StatusLine::PostsToday], 1);
  EXPECT_EQ(s.st.caller_lines[UserLine::PostCount], "4");
  EXPECT_EQ(s.st.editor_lines[1], "");
  EXPECT_FALSE(colour(s.st, Colour::BrightRed).empty()) << "the caller keeps his colours";
}

TEST_F(Posting, WritingTimeIsGivenBack) {
  s.st.access_word &= ~RIGHT_NO_TIME_LIMIT;
  const int limit = s.st.time_limit;
  console.when_shown("line input limit", [this] { clock.advance(150); });
  post("\r\rYSlow typing\r\rS");
  EXPECT_TRUE(has_msg(1, 1));
  EXPECT_EQ(s.st.time_limit, limit + 2);
  EXPECT_GE(s.st.halted_seconds, 150);
}

TEST_F(Posting, ChatInsideTheWritingIsCreditedOnce) {
  // Three minutes of writing, two of chat with the sysop, three more of
  // writing: eight minutes in all are given back, not the chat twice nor
  // the writing before it lost.
  s.sysop_key = handle_sysop_key;
  const int limit = s.st.time_limit;
  console.when_shown("line input limit", [this] { clock.advance(180); });
  console.when_shown(" ONLINE:", [this] { clock.advance(120); });
  console.when_shown(" OFFLINE.", [this] { console.when_shown("LINE EDITOR", [this] { clock.advance(180); }); });
  type("\r\rYChat in between\r\r");
  clock.pending.push_back(Key{0, SCAN_F1, KeySource::Local});
  clock.pending.push_back(Key{0, SCAN_F1 + 1, KeySource::Local});
  post("S");
  EXPECT_TRUE(has_msg(1, 1));
  EXPECT_NEAR(s.st.halted_seconds, 480, 1);
  EXPECT_EQ(s.st.time_limit, limit + 8);
}

TEST_F(Posting, OwnNameAsAddresseeBecomesThePublicName) {
  post("\x18John Smith\r\rYHi\r\rS");
  EXPECT_NE(read(msg(1, 1)).find("To  : All\r\n"), std::string::npos);
  public_to_name(s.st) = "Everybody";
  post("\x18John Smith\r\rYHi\r\rS");
  EXPECT_NE(read(msg(1, 2)).find("To  : Everybody\r\n"), std::string::npos);
}

TEST_F(Posting, AbandonedPostsLeaveNothingBehind) {
  set_index({4});
  struct Case {
    const char* what;
    const char* keys;
    bool editor_ran;
  } cases[] = {
      {"empty addressee", "\x18\r", false},
      {"one-character subject", "\r\x18X\r", false},
      {"abort at Correct", "\r\rA", false},
      {"editor aborted", "\r\rYHi\r\rAY", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_screen_log();
    const int limit = s.st.time_limit;
    post(c.keys);
    EXPECT_EQ(index()[0], 4);
    EXPECT_FALSE(has_msg(1, 5));
    EXPECT_EQ(s.st.posts_left[1], 5);
    EXPECT_EQ(s.st.status_values[StatusLine::PostsToday], 0);
    EXPECT_EQ(s.st.caller_lines[UserLine::PostCount], "3");
    EXPECT_EQ(s.st.time_limit, limit);
    EXPECT_EQ(shown("LINE EDITOR"), c.editor_ran);
    EXPECT_FALSE(shown("Saving"));
  }
}

// A post's subject stops where a letter's does.
TEST_F(Posting, TheSubjectStopsAtTheLettersLimit) {
  const std::string typed = "1234567890123456789012345678901234567890123";
  post("\r" + typed + "\rY" "Hi\r\rS");
  EXPECT_NE(read(msg(1, 1)).find("Subj: " + typed.substr(0, 38) + "\r\n"), std::string::npos);
}

TEST_F(Posting, NoAtCorrectStartsANewPostOver) {
  post("\rFirst\rN" "\x18Mary\r\x18Second\rY" "Hi\r\rS");
  EXPECT_EQ(count_shown("Post General Message"), 2u);
  const std::string text = read(msg(1, 1));
  EXPECT_NE(text.find("To  : Mary\r\n"), std::string::npos);
  EXPECT_NE(text.find("Subj: Second\r\n"), std::string::npos);
}

TEST_F(Posting, ReplyCarriesTheReferenceAndLeavesItsEntry) {
  set_index({40});
  put(1, 7, "All", "Mary Jones", "Question", {"Why?"}, "#12 ");
  reply_to(7, "Mary Jones", "Question", "\rY" "Because\r\rS");
  const std::string text = read(msg(1, 41));
  EXPECT_NE(text.find("To  : Mary Jones\r\nFrom: John Smith\r\nSubj: Question (Reference is 00007)\r\n"),
            std::string::npos);
  const std::string answered = read(msg(1, 7));
  EXPECT_EQ(answered.substr(answered.rfind("\r\n") + 2), "Mary Jones from Here, XX - Replies: #12 #41 ");
  EXPECT_TRUE(shown("General Message\r\n\r\nTo  : Mary Jones\r\nFrom: John Smith"));
}

TEST_F(Posting, ReplyNoShowsTheHeaderAgainWithTheTypedSubject) {
  set_index({7});
  put(1, 7, "All", "Mary Jones", "Question");
  reply_to(7, "Mary Jones", "Question", "\x18Typed\rN\rY" "Yes\r\rS");
  EXPECT_EQ(count_shown("To  : Mary Jones"), 2u);
  EXPECT_NE(read(msg(1, 8)).find("Subj: Typed (Reference is 00007)\r\n"), std::string::npos);
}

TEST_F(Posting, ReplyToOwnMessageGoesToThePublicName) {
  set_index({7});
  put(1, 7, "All", "John Smith", "Mine");
  reply_to(7, "John Smith", "Mine", "\rYMore\r\rS");
  EXPECT_NE(read(msg(1, 8)).find("To  : All\r\n"), std::string::npos);
}

TEST_F(Posting, ReplySavedWhenTheAnsweredMessageHasGone) {
  reply_to(7, "Mary Jones", "Question", "\rYStill here?\r\rS");
  EXPECT_TRUE(has_msg(1, 1));
  EXPECT_FALSE(has_msg(1, 7));
}

TEST_F(Posting, AliasBaseAsksForTheAliasAndSignsWithIt) {
  alias_base_setting(s.st) = "4";
  s.st.alias_base = 4;
  s.st.current_base = 4;
  post("\r\x18Shadow\r\rY" "Boo\r\rS");
  std::string text = read(msg(4, 1));
  EXPECT_NE(text.find("From: Shadow\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "Shadow  - Replies: ");
  // A reply asks for the alias after the To line.
  put(4, 5, "All", "Ghost", "Spooky");
  clear_screen_log();
  reply_to(5, "Ghost", "Spooky", "\x18Phantom\r\rYBoo too\r\rS");
  EXPECT_TRUE(shown("To  : Ghost\r\nFrom: "));
  text = read(msg(4, 2));
  EXPECT_NE(text.find("From: Phantom\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "Phantom  - Replies: ");
  // An empty alias gives up.
  post("\r\x18\r");
  EXPECT_FALSE(has_msg(4, 3));
}

TEST_F(Posting, NoPostLimitKeepsThePostsLeftButCountsThePost) {
  s.st.access_word |= RIGHT_NO_POST_LIMIT;
  s.st.posts_left[1] = 0;
  post("\r\rYHi\r\rS");
  EXPECT_TRUE(has_msg(1, 1));
  EXPECT_EQ(s.st.posts_left[1], 0);
  EXPECT_FALSE(shown("Posts Remaining"));
  EXPECT_EQ(s.st.status_values[StatusLine::PostsToday], 1);
  EXPECT_EQ(s.st.caller_lines[UserLine::PostCount], "4");
}

TEST_F(Posting, EachSaveDropsTheNumberThatLeftTheBase) {
  s.st.max_messages = 100;
  set_index({100});
  fill(1, 1, 2);
  post("\r\rYOne\r\rS");
  EXPECT_FALSE(has_msg(1, 1));
  EXPECT_TRUE(has_msg(1, 2));
  EXPECT_TRUE(has_msg(1, 101));
}

TEST_F(Posting, FullBaseSaysSoBeforeTheEditor) {
  set_index({32767});
  post("\r\rY");
  EXPECT_TRUE(shown("This message base is full."));
  EXPECT_FALSE(shown("LINE EDITOR"));
  EXPECT_EQ(index()[0], 32767);
}

// The last number is taken by a file the index does not know: the base
// fills up only at the save, and the text that found no place does not
// stay in the buffer for the next program.
TEST_F(Posting, ABaseFoundFullAtTheSaveLeavesNothingOfTheText) {
  set_index({32766});
  fill(1, 32767, 32767);
  post("\r\rYSecret plan\r\rS");
  EXPECT_TRUE(shown("This message base is full."));
  EXPECT_FALSE(shown("saved."));
  EXPECT_EQ(s.st.posts_left[1], 5);
  for (const auto& kept : s.st.editor_lines) EXPECT_EQ(kept, "");
}

TEST_F(Posting, MissingBaseDirectoryKeepsTheTextAndSpendsNoNumber) {
  set_index({4});
  fs::remove_all(root / "MSGS" / "MB1");
  // Back in the editor with the text; the sysop makes the directory and
  // the second save goes through.
  console.when_shown("save it again or abort it.", [this] { fs::create_directories(root / "MSGS" / "MB1"); });
  post("\r\rYNot lost\r\rS" "S");
  EXPECT_EQ(count_shown("Sorry, the message could not be saved. The sysop has been told."), 1u);
  EXPECT_NE(read(root / "ERROR.LOG").find("Error - 76 at "), std::string::npos);
  EXPECT_EQ(count_shown(" Message 5 saved."), 1u);
  EXPECT_NE(read(msg(1, 5)).find("\r\nNot lost\r\n"), std::string::npos) << "the number the failure did not spend";
  EXPECT_EQ(index()[0], 5);
  EXPECT_EQ(s.st.posts_left[1], 4);
  EXPECT_EQ(s.st.status_values[StatusLine::PostsToday], 1);
}

TEST_F(Posting, AFailedWriteTakesItsNumberBack) {
  set_index({4});
  // A directory where the message file would go: the write fails after
  // the number was given out. The caller then aborts the text.
  fs::create_directories(msg(1, 5));
  post("\r\rYText\r\rS" "AY");
  EXPECT_TRUE(shown("Sorry, the message could not be saved."));
  EXPECT_EQ(index()[0], 4);
  EXPECT_EQ(s.st.posts_left[1], 5);
  EXPECT_FALSE(shown(" Message 5 saved."));
}

// A post or a reply on a full disk: told, kept in the editor, no number
// spent, the call goes on; saved once the sysop has made room.
TEST_F(Posting, OnAFullDiskTheTextStaysAndNoNumberIsSpent) {
  for (const bool reply : {false, true}) {
    SCOPED_TRACE(reply ? "reply" : "post");
    FullDisk disk((root / (reply ? "FULL2" : "FULL")).string());
    if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
    const fs::path full = root / (reply ? "FULL2" : "FULL");
    fs::create_directories(full / "MSGS" / "MB1");
    board_dir(s.st) = full.string();
    message_root(s.st) = (full / "MSGS").string();
    disk.put("INDEX.MSB", " 4 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    disk.put("ERROR.LOG", "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n");
    disk.put("MSGS/MB1/MSG00004", "\r\nTo  : All\r\nFrom: Mary Jones\r\nSubj: Hi\r\nDate: 20 Dec 26 @ 10:00 am\r\n \r\n"
                                  "Body\r\n\r\nMary Jones from Here, XX - Replies: ");
    disk.fill();
    clear_screen_log();
    console.when_shown("save it again or abort it.", [this, &full] {
      EXPECT_EQ(index(full)[0], 4) << "no number spent";
      EXPECT_FALSE(fs::exists(full / "MSGS" / "MB1" / "MSG00005"));
      fs::remove(full / "FILL.TMP");  // the sysop makes room
    });
    const Outcome o = reply ? reply_to(4, "Mary Jones", "Hi", "\rYNot lost\r\rS" "S")
                            : post("\r\rYNot lost\r\rS" "S");
    EXPECT_EQ(o.kind, Outcome::Returned) << "the call goes on";
    EXPECT_FALSE(shown("System Error #"));
    EXPECT_EQ(count_shown("Sorry, the message could not be saved. The sysop has been told."), 1u);
    const std::string log = read(full / "ERROR.LOG");
    EXPECT_EQ(count_in(log, "Error - 61 at "), 1u) << log;
    EXPECT_NE(log.find(" - John Smith - "), std::string::npos) << log;
    EXPECT_EQ(count_shown(" Message 5 saved."), 1u);
    EXPECT_NE(read(full / "MSGS" / "MB1" / "MSG00005").find("\r\nNot lost\r\n"), std::string::npos);
    EXPECT_EQ(index(full)[0], 5);
    EXPECT_EQ(read(full / "MSGS" / "MB1" / "MSG00004").ends_with(" - Replies: #5 "), reply);
    EXPECT_EQ(s.st.posts_left[1], 4);
    s.st.posts_left[1] = 5;
  }
}

}  // namespace
}  // namespace tw::testing
