// Threads of replies, the sysop's deletes and moves.
#include "messages/tests/message_fixture.h"
#include "platform/tests/full_disk.h"

namespace tw::testing {
namespace {

// Tests start at the prompt rather than at the display, so the key string begins with the command
// under test. The name given to as_sysop matters: with the same rights, "Pat Sysop" is offered the
// delete for good and "Helper Op" is not.
class Threads : public MessageBoard {
 protected:
  // The read prompt at message n of the current base, as the display
  // left it.
  Outcome at_prompt(int n, const std::string& keys) {
    // Must come first, since the next line takes the highest number from what it loads. The arrays
    // in the state are indexed by the base number itself, while index() in the tests counts from
    // 0, so index()[9] is base 10.
    load_message_index(s);
    s.st.high_number = s.st.high_numbers[static_cast<std::size_t>(s.st.current_base)];
    s.st.low_number = 1;
    s.st.current_number = n;
    s.st.last_read[static_cast<std::size_t>(s.st.current_base)] = n;
    return reading(keys, ReadStep::LoopHeadFrom3);
  }
  void as_sysop(const std::string& name) { log_on(name, RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS | RIGHT_SYSOP); }
  // The footer is the last line and has no line break after it, so the text behind the last break
  // is the reply list's line. The file must hold at least one line break.
  std::string tail_of(int base, int n) const {
    const std::string text = read(msg(base, n));
    return text.substr(text.rfind("\r\n") + 2);
  }
};

// T shows 24 at once, Y goes on to 31, Enter takes the No of the reply offer, and A leaves from
// the read prompt.
TEST_F(Threads, ThreadOfTwoRepliesThenTheReplyOffer) {
  set_index({31});
  put(1, 7, "All", "Mary Jones", "Question", {"Why?"}, "#24 #31 ");
  put(1, 24, "Mary Jones", "Bob", "Question (Reference is 00007)", {"Reply twenty-four"});
  put(1, 31, "Mary Jones", "Ann", "Question (Reference is 00007)", {"Reply thirty-one"});
  at_prompt(7, "TY\rA");
  const std::string sc = screen();
  EXPECT_LT(sc.find("Read thread - Message # 24"), sc.find("Reply twenty-four"));
  EXPECT_LT(sc.find("Reply twenty-four"), sc.find("Read next message in thread (Y/n)? > "));
  EXPECT_LT(sc.find("Read next message in thread"), sc.find("Read thread - Message # 31"));
  EXPECT_LT(sc.find("Reply thirty-one"), sc.find("End of thread. Add a reply (N/y)? > "));
  EXPECT_NE(sc.find("Date: 20 Dec 26 @ 10:00 am"), std::string::npos) << "the whole file, its date included";
  EXPECT_FALSE(has_msg(1, 32)) << "No is the default";
}

// With a single reply there is no question about a next one, so the Y after T already answers the
// offer. The new reply answers message 7, not the reply last shown: it goes to Mary Jones and not
// to Bob, refers to 00007, and is entered in the footer of 7 as #25.
TEST_F(Threads, OneReplyGoesStraightToTheOfferWhichAnswersTheMessageShown) {
  set_index({24});
  put(1, 7, "All", "Mary Jones", "Question", {"Why?"}, "#24 ");
  put(1, 24, "Mary Jones", "Bob", "Question (Reference is 00007)", {"Because"});
  at_prompt(7, "TY\rYMe too\r\rS" "A");
  EXPECT_FALSE(shown("Read next message in thread"));
  const std::string reply = read(msg(1, 25));
  EXPECT_NE(reply.find("To  : Mary Jones\r\n"), std::string::npos);
  EXPECT_NE(reply.find("Subj: Question (Reference is 00007)\r\n"), std::string::npos);
  EXPECT_EQ(tail_of(1, 7), "Mary Jones from Here, XX - Replies: #24 #25 ");
}

// The end-of-thread reply is given up in the editor; R at the same message
// then offers the message's own subject, and the reply carries the
// reference once.
TEST_F(Threads, AReplyGivenUpAtTheThreadsEndLeavesTheSubjectAsItWas) {
  set_index({24});
  put(1, 7, "All", "Mary Jones", "Question", {"Why?"}, "#24 ");
  put(1, 24, "Mary Jones", "Bob", "Question (Reference is 00007)", {"Because"});
  // A and Y give up the first text in the editor. The second reply is still saved as 25, the
  // number after 24, so the abandoned one has used up none.
  at_prompt(7, "TY\rYOops\r\rAY" "R\rYAnswer\r\rS" "A");
  EXPECT_NE(read(msg(1, 25)).find("\r\nSubj: Question (Reference is 00007)\r\n"), std::string::npos)
      << read(msg(1, 25));
}

// A gap in the thread does not end it: the first Enter takes the Yes of the next-message question
// and leads to 31, the second declines the reply offer.
TEST_F(Threads, MissingReplyShowsTheNotFoundLineAndGoesOn) {
  set_index({31});
  put(1, 7, "All", "Mary Jones", "Question", {"Why?"}, "#24 #31 ");
  put(1, 31, "Mary Jones", "Ann", "Question (Reference is 00007)", {"Reply thirty-one"});
  at_prompt(7, "T\r\rA");
  EXPECT_TRUE(shown("MSG00024\" not found."));
  EXPECT_TRUE(shown("Reply thirty-one"));
}

// The thread itself stays readable in all three cases; just the offer at its end is left out, so
// the A after T reaches the read prompt. The guest is held back here even with posts left,
// although R at the prompt lets him post.
TEST_F(Threads, NoReplyOfferForThoseWhoMayNotPost) {
  struct Case {
    const char* what;
    const char* name;
    int new_caller;
    int posts_left;
  } cases[] = {{"guest", "Guest Caller", 0, 5}, {"new caller", "John Smith", TRUE_FLAG, 5},
               {"no posts left", "John Smith", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_screen_log();
    set_index({24});
    put(1, 7, "All", "Mary Jones", "Question", {"Why?"}, "#24 ");
    put(1, 24, "Mary Jones", "Bob", "Re", {"Because"});
    log_on(c.name, RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS);
    s.st.new_caller = c.new_caller;
    s.st.posts_left[1] = c.posts_left;
    at_prompt(7, "TA");
    EXPECT_TRUE(shown("Because"));
    EXPECT_FALSE(shown("End of thread"));
  }
}

TEST_F(Threads, SysopByNameIsAskedToDeleteForGoodThenToMove) {
  as_sysop("Pat Sysop");
  set_index({3, 0, 0, 0, 0, 0, 0, 0, 0, 8});
  put(1, 3, "All", "Mary Jones", "Rude");
  // N refuses the delete for good, and Y then accepts the move. The private base stood at 8, so
  // the message becomes 9 there.
  at_prompt(3, "DNYA");
  const std::string sc = screen();
  EXPECT_LT(sc.find("Delete this Message permanently (N/y)? > "),
            sc.find("Delete this message and move to Private section (Y/n)? > "));
  EXPECT_TRUE(shown("Message deleted from Public section."));
  EXPECT_FALSE(has_msg(1, 3));
  EXPECT_EQ(index()[9], 9);
  EXPECT_EQ(tail_of(10, 9), "After move replies: ");
  EXPECT_NE(read(msg(10, 9)).find("Message del'd and moved on " + s.st.today + " at " + s.st.time_now +
                                  " by Pat Sysop.\r\n"),
            std::string::npos);
}

// Y to the first question settles it: the file is gone and no copy turns up in the private base.
TEST_F(Threads, SysopDeletesForGood) {
  as_sysop("Pat Sysop");
  set_index({3});
  put(1, 3, "All", "Mary Jones", "Rude");
  at_prompt(3, "DYA");
  EXPECT_TRUE(shown("Message deleted."));
  EXPECT_FALSE(has_msg(1, 3));
  EXPECT_FALSE(has_msg(10, 1));
}

TEST_F(Threads, CoSysopIsOnlyAskedAboutTheMove) {
  as_sysop("Helper Op");
  set_index({3});
  put(1, 3, "All", "Mary Jones", "Rude");
  // Enter is enough because the move question defaults to Yes, unlike the one about deleting for
  // good, which defaults to No.
  at_prompt(3, "D\rA");
  EXPECT_FALSE(shown("permanently"));
  EXPECT_TRUE(has_msg(10, 1));
}

// D has nothing to offer here: the delete for good is not open to this name, and the message is
// already in the private base. The key is therefore refused like an unknown one.
TEST_F(Threads, NoMoveToPrivateFromThePrivateBase) {
  as_sysop("Helper Op");
  s.st.current_base = 10;
  set_index({0, 0, 0, 0, 0, 0, 0, 0, 0, 3});
  put(10, 3, "Pat Sysop", "Mary Jones", "Private");
  at_prompt(3, "DA");
  EXPECT_TRUE(shown("Invalid command!"));
  EXPECT_TRUE(has_msg(10, 3));
}

TEST_F(Threads, MoveToAnotherBase) {
  as_sysop("Helper Op");
  set_index({5, 0, 0, 57});
  put(1, 5, "All", "Mary Jones", "Wrong place");
  // The digit picks the base, with 0 standing for base 10, and Enter takes the Yes of the
  // confirmation. Base 4 goes from 57 to 58, while base 1 keeps its 5 although that message has
  // left.
  at_prompt(5, "V4\rA");
  EXPECT_FALSE(shown("[1] General")) << "the current base is not offered";
  EXPECT_TRUE(shown("[0] Private"));
  EXPECT_TRUE(shown("Move message to Games message base (Y/n)? > "));
  EXPECT_TRUE(shown("Message moved."));
  EXPECT_FALSE(has_msg(1, 5));
  EXPECT_TRUE(has_msg(4, 58));
  EXPECT_EQ(index(), (std::vector<int>{5, 0, 0, 58, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(tail_of(4, 58), "After move replies: ");
  // The old footer stays in place and the move note is added behind it. The note ends in a reply
  // list of its own, empty at first, which is where later replies are entered.
  EXPECT_NE(read(msg(4, 58)).find(" - Replies: \r\n\r\nThis message was moved here on "), std::string::npos);
}

TEST_F(Threads, MoveKeysOtherThanDigitsListAllTenAgain) {
  as_sysop("Helper Op");
  set_index({5});
  put(1, 5, "All", "Mary Jones", "Stay");
  // X brings the question up a second time with the full list, and Enter there gives up the move.
  at_prompt(5, "VX\rA");
  EXPECT_TRUE(shown("[1] General")) << "the full list names the current base too";
  EXPECT_EQ(count_shown("Move to which base"), 2u);
  EXPECT_TRUE(has_msg(1, 5));
}

TEST_F(Threads, MoveWithinTheSameBaseAndTwiceOver) {
  as_sysop("Helper Op");
  set_index({5});
  put(1, 5, "All", "Mary Jones", "Round trip");
  // The current base is accepted as a target although the first list leaves it out; the message
  // then takes the next number, 6.
  at_prompt(5, "V1\rA");
  // An ASSERT, since the rest of the test works on this file.
  ASSERT_TRUE(has_msg(1, 6));
  EXPECT_FALSE(has_msg(1, 5));
  // The entry lands behind the first move note's list. The second move closes that line and adds a
  // new note with an empty list, so #9 stays in the older one and the last line names no reply.
  append_reply_entry(s, message_path(s, 1, 6), 9);
  at_prompt(6, "V2\rA");
  const std::string text = read(msg(2, 1));
  EXPECT_NE(text.find("This message was moved here on"), text.rfind("This message was moved here on"));
  EXPECT_NE(text.find("After move replies: #9 \r\n"), std::string::npos);
  EXPECT_EQ(tail_of(2, 1), "After move replies: ");
}

TEST_F(Threads, MoveAfterTheIndexWasLostAndOfAMessageGone) {
  as_sysop("Helper Op");
  put(1, 5, "All", "Mary Jones", "Stay");
  put(2, 3, "All", "Mary Jones", "Already in Linux");
  set_index({5});
  // Set by hand instead of through at_prompt, which would load the index before the move and so
  // hide the loss of the file.
  s.st.high_number = 5;
  s.st.low_number = 1;
  s.st.current_number = 5;
  // INDEX.MSB lost: made anew from the files, and the move takes the
  // number after the highest file of the target base.
  fs::remove(root / "INDEX.MSB");
  reading("V2\rA", ReadStep::LoopHeadFrom3);
  EXPECT_TRUE(shown("Message moved."));
  // The highest file in base 2 is 3, so the move takes 4. The rebuilt index still has 5 for base 1
  // because that message was there when the files were counted.
  EXPECT_TRUE(has_msg(2, 4));
  EXPECT_EQ(index(), (std::vector<int>{5, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A message moved away already has nothing left to move: no number is
  // used up for it.
  put(1, 5, "All", "Mary Jones", "Stay");
  at_prompt(5, "DY" "DY" "A");
  EXPECT_TRUE(has_msg(10, 1));
  EXPECT_EQ(index()[9], 1);
  EXPECT_EQ(count_shown("Message deleted from Public section."), 1u);
  EXPECT_TRUE(shown("Invalid command!"));
}

// A move on a full disk: an index that cannot take the new number leaves
// the message where it was and INDEX.MSB as it was; a move note that finds
// no room leaves the message moved, without its note. ERROR.LOG is told,
// and the sysop is back at the read prompt.
TEST_F(Threads, AMoveOnAFullDiskLosesNothingAndTheCallGoesOn) {
  // Two halves with the roles changed round: first the index and the log are on the full disk and
  // the messages elsewhere, then the messages are on it and the index and the log are not. Each
  // half thus makes one particular write fail.
  as_sysop("Helper Op");
  const fs::path full = root / "FULL";
  FullDisk disk(full.string());
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  const std::string log_line = "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n";

  // INDEX.MSB and ERROR.LOG on the full disk; V to base 4.
  board_dir(s.st) = full.string();
  disk.put("INDEX.MSB", " 5 \r\n 0 \r\n 0 \r\n 57 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
  // Put there before the disk is filled, because the new entry has to fit into the room this file
  // already holds.
  disk.put("ERROR.LOG", log_line);
  put(1, 5, "All", "Mary Jones", "Wrong place");
  // Kept to show that the failed move leaves the message the same to the byte, with no move note
  // added.
  const std::string before = read(msg(1, 5));
  disk.fill();
  EXPECT_EQ(at_prompt(5, "V4\rA").kind, Outcome::Returned);
  EXPECT_FALSE(shown("System Error #"));
  EXPECT_EQ(count_shown("Message NOT moved. The sysop has been told."), 1u);
  EXPECT_FALSE(shown("Message moved."));
  EXPECT_EQ(read(msg(1, 5)), before);
  EXPECT_FALSE(has_msg(4, 58));
  // The number is taken before the message is moved: with the index still at 57, no file 58 may
  // exist and the message must still be in base 1.
  EXPECT_EQ(index(full), (std::vector<int>{5, 0, 0, 57, 0, 0, 0, 0, 0, 0}));
  std::string log = read(full / "ERROR.LOG");
  EXPECT_EQ(count_in(log, "Error - 61 at "), 1u) << log;
  EXPECT_NE(log.find(" - Helper Op - "), std::string::npos) << log;
  // Gives back the room that the fill took, so that the second half can lay out its own
  // directories and files.
  fs::remove(full / "FILL.TMP");

  // The messages on the full disk, the message filling its last block
  // to the byte; D to the private base.
  board_dir(s.st) = root.string();
  message_root(s.st) = (full / "MSGS").string();
  // Both directories have to be made while there is room, the target of the move included.
  for (const int base : {1, 10}) fs::create_directories(full / "MSGS" / ("MB" + std::to_string(base)));
  set_index({3});
  const std::string head = "\r\nTo  : All\r\nFrom: Mary Jones\r\nSubj: Rude\r\nDate: 20 Dec 26 @ 10:00 am\r\n \r\n";
  const std::string foot = "\r\n\r\nMary Jones from Here, XX - Replies: ";
  // Head, padding and footer add up to exactly 4096 bytes, so even one more byte would need a new
  // block. The footer keeps the normal ending, so the message is an ordinary one apart from its
  // length.
  const std::string text = head + std::string(4096 - head.size() - foot.size(), 'x') + foot;
  disk.put("MSGS/MB1/MSG00003", text);
  disk.fill();
  clear_screen_log();
  EXPECT_EQ(at_prompt(3, "D\rA").kind, Outcome::Returned);
  EXPECT_FALSE(shown("System Error #"));
  EXPECT_TRUE(shown("Message deleted from Public section."));
  EXPECT_EQ(read(full / "MSGS" / "MB10" / "MSG00001"), text) << "moved whole, without the note";
  EXPECT_FALSE(fs::exists(full / "MSGS" / "MB1" / "MSG00003"));
  EXPECT_EQ(index()[9], 1);
  // The log is read from the ordinary directory now, so the single entry counted is from this half
  // and not from the failed move above.
  log = read(root / "ERROR.LOG");
  EXPECT_EQ(count_in(log, "Error - 61 at "), 1u) << log;
  EXPECT_TRUE(log.ends_with(" - move note not written\r\n")) << log;
}

// The reply numbers come only from behind " - Replies: " (or a move's
// "After move replies: "): a "#" in the city or the alias is none.
TEST_F(Threads, RepliesOnlyFromWhereTheBoardWritesThem) {
  // In the last case the city itself contains the marker followed by #2. The list begins behind
  // the last marker on the line, and nothing follows that one, so T is refused.
  struct Case {
    const char* footer;
    const char* thread;  // the first reply T reads; empty: T refused
  } cases[] = {
      {"Ann Lee from Apt #4, OH - Replies: ", ""},
      {"Ann Lee from Apt #4, OH - Replies: #9 ", "9"},
      {"#3  - Replies: ", ""},
      {"#3  - Replies: #9 ", "9"},
      {"Ann from X - Replies: #2, OH - Replies: ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.footer);
    clear_screen_log();
    set_index({9});
    // Messages 2, 3 and 4 exist so that a number wrongly taken from the city or the alias would
    // show its body; the loop at the end looks for exactly these.
    for (int n : {2, 3, 4, 9}) put(1, n, "All", "Bob", "Number " + std::to_string(n), {"Body " + std::to_string(n)});
    write(msg(1, 7), std::string("\r\nTo  : All\r\nFrom: Ann Lee\r\nSubj: Hi\r\nDate: 20 Dec 26 @ 10:00 am\r\n \r\n"
                                 "Hello\r\n\r\n") + c.footer);
    // When there is a thread, N declines the reply offer after message 9. Otherwise T is refused,
    // no question follows, and A leaves directly.
    EXPECT_EQ(at_prompt(7, *c.thread ? "TNA" : "TA").kind, Outcome::Returned);
    if (*c.thread) {
      EXPECT_TRUE(shown(std::string("Read thread - Message # ") + c.thread));
      EXPECT_TRUE(shown(std::string("Body ") + c.thread));
    } else {
      EXPECT_FALSE(shown("Read thread"));
      EXPECT_TRUE(shown("Invalid command!"));
    }
    for (const char* other : {"Body 2", "Body 3", "Body 4"}) EXPECT_FALSE(shown(other));
  }
}

}  // namespace
}  // namespace tw::testing
