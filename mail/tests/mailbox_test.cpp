// Reading and managing one's own mailbox.
#include <functional>

#include "mail/mail.h"
#include "mail/tests/mail_fixture.h"

namespace tw::testing {
namespace {

// Runs check_mailbox on typed keys and checks which letters survive, what the screen shows and
// where replies and forwards land. A test fills a mailbox, calls check with all the keys of the
// visit, and then looks at the files and the session. The caller is John Smith, record 1, unless
// the test logs on somebody else. Many key strings end in QY: Q closes the mailbox and Y saves the
// letters.
class Mailbox : public MailBoard {
 protected:
  void SetUp() override {
    MailBoard::SetUp();
    write_users({{1, "John Smith"}, {2, "Mary Jones"}, {3, "Paula Brown"}, {5, "Guest Caller"}});
    write_sysop_record();
  }
  void check(const std::string& keys) {
    type(keys);
    run(check_mailbox);
  }
  // Clears files and output only. Session fields carry over from one table row to the next, so the
  // program itself has to leave them in order.
  void clean() {
    for (const auto& f : mail_files()) fs::remove(root / "MAIL" / f);
    console.output.clear();
  }
};

struct CloseCase {
  const char* what;
  int letters;
  const char* keys;
  // The original letters that must survive, as bodies() reports them.
  std::vector<int> kept;
};

// With a letter marked, Q closes without a question and removes the marked ones. With none marked
// it asks about saving, and Enter means No, which empties the mailbox. In the "1DDUQY" row a
// single U undoes two Ds, so a mark is a flag and not a count.
TEST_F(Mailbox, WhatRemainsWhenTheMailboxCloses) {
  const CloseCase cases[] = {
      {"three letters, 2 marked", 3, "2DQ", {1, 3}},
      {"five letters, 2 and 4 marked", 5, "2D4DQ", {1, 3, 5}},
      {"one letter, marked", 1, "1DQ", {}},
      {"nothing marked, Enter at Save", 3, "Q\r", {}},
      {"nothing marked, Y at Save", 3, "QY", {1, 2, 3}},
      {"nothing marked, Abort at Save", 3, "QA", {1, 2, 3}},
      {"marked twice and unmarked once", 3, "1DDUQY", {1, 2, 3}},
      {"That's ALL! closes too", 2, "NNNY", {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clean();
    fill(c.letters);
    check(c.keys);
    EXPECT_EQ(bodies(), c.kept);
    EXPECT_EQ(mail_files().size(), c.kept.size());
    // A mark left standing could delete a letter on a later visit.
    for (int m : s.st.mail_marked) EXPECT_EQ(m, 0);
  }
  // clean empties the output for every row, so this sees only the last row, where the third N runs
  // past the second letter.
  EXPECT_NE(out().find("That's ALL!"), std::string::npos);
}

TEST_F(Mailbox, UnmarkedMailboxAsksToSave) {
  fill(3);
  check("1DDUQY");
  EXPECT_NE(out().find("Mail #1 marked for deletion"), std::string::npos);
  EXPECT_NE(out().find("Mail # 1 UNmarked for deletion"), std::string::npos);
  EXPECT_NE(out().find("Save E-Mail (N/y/abort)? "), std::string::npos);
}

TEST_F(Mailbox, OneKeyUpToNineLettersThenALine) {
  fill(9);
  check("5QY");
  EXPECT_NE(out().find("Email # 5 of 9"), std::string::npos);
  clean();
  fill(10);
  // With ten letters a command needs Enter, Q included, but the Save question still takes a single
  // key.
  check("10\rQ\rY");
  EXPECT_NE(out().find("Email # 10 of 10"), std::string::npos);
  EXPECT_NE(out().find("Body 10"), std::string::npos);
}

TEST_F(Mailbox, InvalidCommands) {
  fill(2);
  check("0F3DQY");
  EXPECT_EQ(count_of("Invalid command!"), 3u);  // 0, F before reading, 3 past the count
  // D before reading has this message of its own and is not among the three counted above.
  EXPECT_NE(out().find("You must READ the mail you wish to Delete"), std::string::npos);
}

TEST_F(Mailbox, EmptyMailbox) {
  check("");
  EXPECT_NE(out().find("No Email this time."), std::string::npos);
}

TEST_F(Mailbox, ListingColumns) {
  put_letter(1, 1, "Abcdefghij Klmnopqr", "Nineteen");      // 19 characters fill the column
  put_letter(1, 2, "Abcdefghij Klmnopqrstu", "Longer");     // cut to keep the date in place
  put_letter(1, 3, "Short", std::string(70, 's'));          // marked: cut to 68 before the tag
  check("3DLQ");
  EXPECT_NE(out().find(" 1 Abcdefghij Klmnopqr 01 Dec 26  Nineteen\r"), std::string::npos);
  EXPECT_NE(out().find(" 2 Abcdefghij Klmnopqr 01 Dec 26  Longer\r"), std::string::npos);
  // Number, name column and date take 34 characters, so 34 of the 70 subject letters remain before
  // the cut at 68. The tag follows there and the row keeps its width.
  const std::string marked = (" 3 Short" + std::string(14, ' ') + " 01 Dec 26  " + std::string(70, 's')).substr(0, 68);
  EXPECT_NE(out().find(marked + " *DELETED* "), std::string::npos);
}

// Letter 2 is empty, so R finds no sender and looks up an empty name. That must end in the
// ordinary refusal, with Q and Y still reaching the mailbox.
TEST_F(Mailbox, LettersWithoutHeadersDoNotReadPastTheirEnd) {
  write(letter_path(1, 1), "just a line\r\n");
  write(letter_path(1, 2), "");
  check("12RQY");
  EXPECT_NE(out().find("Email # 2 of 2"), std::string::npos);
  EXPECT_NE(out().find(" not in userfile."), std::string::npos);
  EXPECT_TRUE(fs::exists(letter_path(1, 2)));
}

// "John Fromm" and the first text line contain the header words as well. A search through the
// whole letter could take sender or subject from the wrong place.
TEST_F(Mailbox, SubjectAndSenderComeFromTheHeaderLinesOnly) {
  write(letter_path(1, 1),
        "To  : John Fromm\r\nFrom: Mary Jones\r\nSubj: Lunch\r\nDate: 01 Dec 26 @ 10:00 am\r\n \r\n"
        "Subject to change, From now on.\r\n \r\nMary Jones from Here, XX\r\n");
  check("1QY");
  EXPECT_EQ(s.st.mail_recipient, "Mary Jones");
  EXPECT_EQ(s.st.mail_subject, "Lunch");
}

// A letter as the file holds it, in the listing and when read: nothing in
// its header or text makes a terminal answer or reset.
TEST_F(Mailbox, LettersReachTheScreenFiltered) {
  write(letter_path(1, 1),
        "To  : John\x1b]0;owned\x07 Smith\r\nFrom: Eve\x1b[6n Hack\r\nSubj: Hi\x1b" "c there\x1b[>c\r\n"
        "Date: 01 Dec 26 @ 10:00 am\r\n \r\nText\x1b[0;3J \x1bP$qm\x1b\\here\r\n");
  check("1QY");
  const std::string& out = console.output;
  // Eve Hack has 8 characters and gets 11 blanks to fill the 19 of the column, so the padding is
  // worked out after filtering.
  EXPECT_NE(out.find(" 1 Eve Hack" + std::string(11, ' ') + " 01 Dec 26  Hi there\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("To  : John Smith\r\nFrom: Eve Hack\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Subj: Hi there\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Text here\r\n"), std::string::npos) << out;
  // The entries mostly leave out the escape character, so removing that alone would not pass. The
  // literal before c is split because \x would otherwise take the c as another hex digit.
  for (const char* refused : {"]0;", "[6n", "\x1b" "c", "[>c", "[0;3J", "P$q"})
    EXPECT_EQ(out.find(refused), std::string::npos) << refused;
}

TEST_F(Mailbox, GuestSeesTheFirstLetterOnly) {
  log_on("Guest Caller", 5, RIGHT_NO_TIME_LIMIT | 1);
  s.st.auto_pause = 1;
  fill(3, 5);
  // One blank is all the guest types; there is no Save question, and all three letters stay.
  check(" ");
  EXPECT_NE(out().find("Email # 1 of 3"), std::string::npos);
  EXPECT_NE(out().find("That's ALL!"), std::string::npos);
  EXPECT_NE(out().find("More?"), std::string::npos);
  EXPECT_EQ(out().find("Email # 2"), std::string::npos);
  EXPECT_EQ(bodies(5), (std::vector<int>{1, 2, 3}));
}

// Mailbox 0 is the sysop's feedback. N at the closing question deletes it, with its own wording.
TEST_F(Mailbox, SysopDeletesAllFeedback) {
  log_on("Pat Sysop", 0, RIGHT_SYSOP | RIGHT_NO_TIME_LIMIT | 1);
  fill(2, 0);
  check("QN");
  EXPECT_NE(out().find("Feedback deleted."), std::string::npos);
  EXPECT_TRUE(mail_files().empty());
}

TEST_F(Mailbox, MarksLeftFromAnotherProgramDeleteNothing) {
  fill(2);
  // Set before the visit starts. If check_mailbox did not clear old marks on entry, letter 1 would
  // go along with letter 2.
  s.st.mail_marked[1] = TRUE_FLAG;
  check("2DQ");
  EXPECT_EQ(bodies(), std::vector<int>{1});
}

TEST_F(Mailbox, ForwardToOneselfKeepsTheCurrentLetter) {
  fill(2);
  check("1FJohn Smith\rNQY");
  const std::string copy = read(letter_path(1, 3));
  // rfind with position 0 tests for a beginning: the copy starts with the unchanged letter, and
  // the forwarding note comes after it.
  EXPECT_EQ(copy.rfind(read(letter_path(1, 1)), 0), 0u);
  EXPECT_NE(copy.find(" \r\nForwarded by John Smith at " + s.st.time_now + " on " + s.st.today + "\r\n"),
            std::string::npos);
  EXPECT_NE(out().find("Letter forwarded at "), std::string::npos);
  // N after the forward showed letter 2: the current letter was still 1.
  EXPECT_NE(out().find("Email # 2 of 2"), std::string::npos);
}

TEST_F(Mailbox, ForwardObeysTheSendingRule) {
  s.st.access_word = 0;
  fill(1);
  // After the refusal the next keys are mailbox commands again, so Q and Y close it normally.
  check("1FMary Jones\rQY");
  EXPECT_NE(out().find("Access not authorized."), std::string::npos);
  EXPECT_FALSE(fs::exists(letter_path(2, 1)));
}

// Auto-validated on this call, as MAIN's E refuses him: a reply or a
// forward from the mailbox goes to the sysop only.
TEST_F(Mailbox, ANewCallerWritesFromTheMailboxToTheSysopOnly) {
  // Bit 1 is set here, so a refusal comes from new_caller and not from missing access.
  s.st.access_word = 5;
  s.st.new_caller = TRUE_FLAG;
  struct Case {
    const char* from;
    const char* keys;
    int owner;  // whose mailbox the letter would land in
    bool sent;
  } cases[] = {{"Mary Jones", "1RQY", 2, false},
               {"Mary Jones", "1FPaula Brown\rQY", 3, false},
               {"Pat Sysop", "1RThanks\rthanks\r\rSQY", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    clean();
    put_letter(1, 1, c.from, "Lunch", "Body 1");
    check(c.keys);
    // Holds both ways: the refusal must be absent when the letter is sent and present when it is
    // not.
    EXPECT_EQ(out().find("Access not authorized.") == std::string::npos, c.sent);
    EXPECT_EQ(fs::exists(letter_path(c.owner, 1)), c.sent);
  }
}

// A forward that cannot be written (here a directory stands where the
// copy would go) is told, and the caller is back at his mailbox.
TEST_F(Mailbox, AForwardThatCannotBeWrittenKeepsTheCall) {
  fill(1);
  fs::create_directories(letter_path(2, 1));
  check("1FMary Jones\rQY");
  EXPECT_EQ(count_of("Letter NOT forwarded. The sysop has been told."), 1u);
  EXPECT_EQ(out().find("Letter forwarded at "), std::string::npos);
  // The failure has to be dealt with inside the forward and must not reach the general error
  // screen.
  EXPECT_EQ(out().find("System Error #"), std::string::npos);
  EXPECT_NE(read(root / "ERROR.LOG").find(" - John Smith - "), std::string::npos);
  EXPECT_TRUE(fs::is_directory(letter_path(2, 1)));
  EXPECT_TRUE(fs::exists(letter_path(1, 1))) << "the letter itself stays";
}

TEST_F(Mailbox, ForwardToAnUnknownName) {
  fill(1);
  check("1FNobody\rQY");
  EXPECT_NE(out().find("Nobody not in userfile."), std::string::npos);
  EXPECT_EQ(mail_files().size(), 1u);
}

// The forward makes Paula Brown the last recipient. R must take the sender from the letter again,
// or the reply would become her second letter, 003.002.
TEST_F(Mailbox, ReplyAfterForwardGoesToTheSender) {
  put_letter(1, 1, "Mary Jones", "Lunch", "Body 1");
  check("1FPaula Brown\rR\rthanks\r\rSQY");
  EXPECT_TRUE(fs::exists(letter_path(3, 1)));   // the forward
  EXPECT_FALSE(fs::exists(letter_path(3, 2)));
  const std::string reply = read(letter_path(2, 1));
  EXPECT_NE(reply.find("To  : Mary Jones\r\n"), std::string::npos);
  EXPECT_NE(reply.find("Subj: Lunch\r\n"), std::string::npos);
  EXPECT_EQ(s.st.mail_reply_mode, 0);
  // Sending sets mailbox_owner to the recipient's record. It has to be back at 1 afterwards, since
  // the rest of the visit concerns the caller's own letters.
  EXPECT_EQ(s.mailbox_owner, 1);
}

// JOHN SMITH and JOHN SMITHERS: a whole name, typed or taken from a
// letter, reaches that user, never the longer name that begins with it.
TEST_F(Mailbox, AWholeNameReachesThatUserAndNoLongerOne) {
  write_users({{1, "John Smith"}, {2, "Mary Jones"}, {3, "John Smithers"}});
  log_on("Mary Jones", 2, RIGHT_NO_TIME_LIMIT | 1);
  // The actions are stored as functions because their letters must be put down after clean has
  // run.
  const struct {
    const char* what;
    std::function<void()> act;
    int owner;
  } cases[] = {
      {"sending", [&] { type("John Smith\rHi\rhello\r\rS"); run(send_email); }, 1},
      {"sending to the longer name", [&] { type("John Smithers\rHi\rhello\r\rS"); run(send_email); }, 3},
      {"replying", [&] { put_letter(2, 1, "John Smith", "Lunch"); check("1R\rthanks\r\rSQY"); }, 1},
      {"forwarding", [&] { put_letter(2, 1, "Paula Brown", "Lunch"); check("1FJohn Smith\rQY"); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clean();
    c.act();
    EXPECT_TRUE(fs::exists(letter_path(c.owner, 1))) << out();
    // Looks in the mailbox of the other Smith: 3 when 1 is expected, otherwise 1.
    EXPECT_FALSE(fs::exists(letter_path(c.owner == 1 ? 3 : 1, 1)));
    EXPECT_EQ(out().find("EMAIL to "), std::string::npos) << "no question: the name was whole";
  }
}

// From record 10000 the key holds 19 characters: names cut to fit it
// still receive their own mail.
TEST_F(Mailbox, NamesCutToFitTheKeyFileReceiveTheirOwnMail) {
  // Both names have 20 characters and differ only in the last, so their 19-character keys are the
  // same, "Christopher Longnam". The key alone cannot tell them apart.
  write_users({{2, "Mary Jones"}, {10000, "Christopher Longname"}, {10001, "Christopher Longnamx"}});
  log_on("Mary Jones", 2, RIGHT_NO_TIME_LIMIT | 1);
  // Both records are tried, because taking the first matching key would deliver correctly to only
  // one of them.
  for (int owner : {10001, 10000}) {
    clean();
    type(std::string(owner == 10000 ? "Christopher Longname" : "Christopher Longnamx") + "\rHi\rhello\r\rS");
    run(send_email);
    EXPECT_TRUE(fs::exists(letter_path(owner, 1))) << out();
    EXPECT_EQ(mail_files().size(), 1u);
    EXPECT_EQ(out().find("EMAIL to "), std::string::npos);
  }
}

}  // namespace
}  // namespace tw::testing
