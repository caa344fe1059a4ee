// Sending mail and feedback, and counting a mailbox.
#include "mail/editor.h"
#include "mail/mail.h"
#include "mail/tests/mail_fixture.h"

namespace tw::testing {
namespace {

// Feeds typed keys to send_email through the MailBoard fixture and checks the letters left in
// MAIL, the screen output and the session fields. A test sets up records, letters or session state
// first, then calls send, which queues the keys before running the program. Tests that send
// several times in one session use reset_case where earlier letters or output would disturb the
// next check. The archive name test at the end calls its functions directly and needs no fixture.
class Sending : public MailBoard {
 protected:
  // The base set-up has to run first. Record 4 has a blank name while the key OLD USER still
  // points at it, which gives RecipientTable its deleted user; record 2 carries the last-call date
  // that the counting test expects on screen.
  void SetUp() override {
    MailBoard::SetUp();
    write_users({{1, "John Smith"}, {2, "Mary Jones", "18 Dec 26"}, {3, "Paula Brown"}, {4, " "}},
                {{"OLD USER", 4}});
    write_sysop_record();
  }
  void send(const std::string& keys) {
    type(keys);
    run(send_email);
  }
  // Without this, a second letter to the same user would be numbered 002 and output searches would
  // match earlier text. It leaves new_caller, transfer_access and the user records alone, so a
  // test that changes those sets them again itself.
  void reset_case() {
    for (const auto& f : mail_files()) fs::remove(root / "MAIL" / f);
    console.output.clear();
    s.st.mail_recipient.clear();
    s.st.mail_reply_mode = 0;
    s.st.access_word = RIGHT_NO_TIME_LIMIT | 1;
  }
};

TEST_F(Sending, LetterBytesArePlainWhateverTheColours) {
  s.st.ansi_mode = 1;
  apply_ansi_setting(s);
  // The keys answer the prompts in order: recipient, subject, two text lines, an empty line to end
  // the text, and S to save.
  send("mary jones\rHello there\rLine one\rLine two\r\rS");
  // Name and subject are stored capitalised although typed otherwise, and the separator lines hold
  // one blank rather than nothing.
  const std::string expected = "To  : Mary Jones\r\nFrom: John Smith\r\nSubj: Hello There\r\nDate: " + s.st.today +
                               " @ " + s.st.time_now +
                               "\r\n \r\nLine one\r\nLine two\r\n \r\nJohn Smith from Dayton, OH\r\n";
  EXPECT_EQ(read(letter_path(2, 1)), expected);
  EXPECT_EQ(s.st.today, "27 Dec 26");
  EXPECT_NE(out().find("Email sent."), std::string::npos);
  // The caller keeps the colours, and the editor buffer is empty again.
  EXPECT_FALSE(colour(s.st, Colour::BrightRed).empty());
  EXPECT_EQ(s.st.editor_lines[1], "");
  EXPECT_EQ(s.mailbox_owner, 2);
  EXPECT_EQ(s.st.mail_recipient, "Mary Jones");
}

struct RecipientCase {
  const char* what;
  int access;
  const char* preset_recipient;
  const char* keys;
  const char* file;  // the letter written, or "" for none
  const char* shown;
};

// Each row is a complete send. In the sysop rows the bare Enter at the subject accepts the text
// offered there; in the refused row N turns down Mary Jones and the last Enter leaves the repeated
// name prompt.
TEST_F(Sending, RecipientTable) {
  const RecipientCase cases[] = {
      {"leading part of the sysop's name, though a user starts alike", 1, "", "P\r\rhi\r\rS", "0000.001",
       "Feedback sent."},
      {"the word sysop", 1, "", "sysop\r\rhi\r\rS", "0000.001", "Sending Feedback... "},
      {"first name only, confirmed", 1, "", "Mary\rYHi\rhi\r\rS", "0002.001", "Send EMAIL to Mary Jones"},
      {"first name only, refused: the name is asked again", 1, "", "Mary\rN\r", "", "Send EMAIL to Mary Jones"},
      {"unknown name", 1, "", "Nobody Here\r", "", "Nobody Here not in userfile."},
      {"a stale key that points at a deleted record", 1, "", "Old\r", "", "Old not in userfile."},
      {"access 0 writing to a user", 0, "", "", "", "Access not authorized."},
      {"access 0 writing to the sysop", 0, "Pat Sysop", "\rhi\r\rS", "0000.001", "Feedback sent."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_case();
    // Access and recipient must be set after reset_case, which puts back access 1 and clears the
    // recipient.
    s.st.access_word = c.access;
    s.st.mail_recipient = c.preset_recipient;
    send(c.keys);
    const auto files = mail_files();
    // An empty string starts with its terminator, so this is false for rows that expect no letter.
    // Comparing the whole list also catches a letter in a wrong mailbox.
    if (*c.file)
      EXPECT_EQ(files, std::vector<std::string>{c.file});
    else
      EXPECT_TRUE(files.empty());
    EXPECT_NE(out().find(c.shown), std::string::npos);
  }
  // The refused first name asked for a name a second time.
  reset_case();
  send("Mary\rN\r");
  EXPECT_EQ(count_of("Send Email to "), 2u);
}

// The keys hold no answer to a partial-name question. If the trailing blanks counted, "mary jones"
// would look like a mere beginning of the name and the question would swallow the H of the
// subject.
TEST_F(Sending, TheWholeNameOfAMemberWhoseNameLineEndsInBlanksIsNoPartialName) {
  write_users({{1, "John Smith"}, {2, "Mary Jones  "}});
  send("mary jones\rHi\rhi\r\rS");
  EXPECT_EQ(mail_files(), std::vector<std::string>{"0002.001"});
  EXPECT_EQ(out().find("Send EMAIL to"), std::string::npos);
}

// Letters 1, 2 and 4 exist, so counting ends at 2, the new letter becomes 003 and letter 4 is not
// counted.
TEST_F(Sending, CountStopsAtTheFirstGap) {
  put_letter(2, 1, "A", "One");
  put_letter(2, 2, "B", "Two");
  put_letter(2, 4, "C", "Four");
  send("Mary Jones\rGap\rx\r\rS");
  EXPECT_NE(out().find("Mary Jones last called on 18 Dec 26 and has 2 messages."), std::string::npos);
  EXPECT_TRUE(fs::exists(letter_path(2, 3)));
  // The count is taken before the letter is written and does not include it.
  EXPECT_EQ(s.st.mailbox_count, 2);
}

// The new-mail notice at the editor's prompt adds to mailbox_count; the
// letter still takes the first free number.
TEST_F(Sending, NewMailNoticeDuringTheEditorLeavesNoGap) {
  write(root / "NEWMAIL.FLG", "");
  send("Mary Jones\rHi\rx\r\rS");
  EXPECT_NE(out().find("You have NEW mail from Pat Sysop"), std::string::npos);
  EXPECT_EQ(mail_files(), std::vector<std::string>{"0002.001"});
}

TEST_F(Sending, LastCallLineSaysMessageForOne) {
  put_letter(2, 1, "A", "One");
  send("Mary Jones\r\r");  // a subject shorter than 2 sends nothing
  // The full stop and line end are part of the search, so "messages" cannot match.
  EXPECT_NE(out().find(" and has 1 message.\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(letter_path(2, 2)));
}

TEST_F(Sending, CorrectQuestionOnlyWithTransferAccess) {
  s.st.transfer_access = 1;
  // N at the question leads back to the subject, and Y accepts the second one. The header is
  // therefore shown twice and only "Second" reaches the file.
  send("Mary Jones\rFirst\rNSecond\rYx\r\rS");
  EXPECT_EQ(count_of("Correct (Y/n/abort)? "), 2u);
  EXPECT_EQ(count_of("To  : Mary Jones"), 2u);
  EXPECT_NE(read(letter_path(2, 1)).find("Subj: Second\r\n"), std::string::npos);

  reset_case();
  s.st.transfer_access = 0;
  send("Mary Jones\rOnly\rx\r\rS");
  EXPECT_EQ(count_of("Correct (Y/n/abort)? "), 0u);
  EXPECT_TRUE(fs::exists(letter_path(2, 1)));
}

TEST_F(Sending, TheSubjectStopsAtItsLimit) {
  s.st.transfer_access = 0;
  // 43 digits are typed and 38 are kept. The line end in the search below makes sure that no 39th
  // digit follows.
  const std::string typed = "1234567890123456789012345678901234567890123";
  send("Mary Jones\r" + typed + "\rx\r\rS");
  EXPECT_NE(read(letter_path(2, 1)).find("Subj: " + typed.substr(0, 38) + "\r\n"), std::string::npos);
}

struct SubjectCase {
  const char* what;
  std::function<void(Session&)> setup;
  const char* subject;
};

// The keys start with a bare Enter, so whatever subject the program offers is what the letter
// gets.
TEST_F(Sending, PreTypedSubject) {
  const SubjectCase cases[] = {
      {"a reply keeps the subject answered",
       [](Session& ss) {
         ss.st.mail_reply_mode = TRUE_FLAG;
         ss.st.mail_recipient = "Mary Jones";
         ss.st.mail_subject = "Re: Lunch";
       },
       "Re: Lunch"},
      {"feedback without a configured default", [](Session& ss) { ss.st.mail_recipient = "Pat Sysop"; },
       "Feedback"},
      {"a new caller gets the new-caller subject",
       [](Session& ss) {
         ss.st.mail_recipient = "Pat Sysop";
         ss.st.new_caller = TRUE_FLAG;
         new_caller_subject(ss.st) = "New User Here";
       },
       "New User Here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_case();
    // reset_case does not clear this field, and a row that sets it must not influence a later one.
    s.st.new_caller = 0;
    c.setup(s);
    send("\rx\r\rS");
    const auto files = mail_files();
    // Has to stop the test on failure, because the next line reads files[0].
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(read(root / "MAIL" / files[0]).find("Subj: " + std::string(c.subject) + "\r\n"), std::string::npos);
  }
}

// Unlike a typed name, a refused reply does not ask for another name. The two searches differ only
// in the case of EMAIL: capitals belong to the confirmation, "Email" to the name prompt.
TEST_F(Sending, ReplyRefusedAtThePartialNameSendsNothing) {
  s.st.mail_reply_mode = TRUE_FLAG;
  s.st.mail_recipient = "Mary";
  s.st.mail_subject = "Lunch";
  send("N");
  EXPECT_NE(out().find("Send EMAIL to Mary Jones"), std::string::npos);
  EXPECT_EQ(out().find("Send Email to "), std::string::npos);
  EXPECT_TRUE(mail_files().empty());
}

// In the editor A needs a Y to confirm; at the Correct question A alone is enough. No reset is
// needed between the two, since neither may leave a file.
TEST_F(Sending, AbortInTheEditorOrAtCorrectSendsNothing) {
  send("Mary Jones\rSubject\rx\r\rAY");
  s.st.transfer_access = 1;
  send("Mary Jones\rSubject\rA");
  EXPECT_TRUE(mail_files().empty());
}

// With the archive failing, a mailbox must never take a fiftieth letter
// (the tables end at 49 and letter 050 would be overwritten).
TEST_F(Sending, MailboxThatCannotBeArchivedRefusesTheFiftiethLetter) {
  // Letter 50 is put there as well, so that an overwrite would show as changed bytes.
  for (int i = 1; i <= 50; ++i) put_letter(2, i, "A", "Old " + std::to_string(i));
  const std::string letter_50 = read(letter_path(2, 50));
  // No subject is typed: the refusal has to come straight after the name.
  send("Mary Jones\r");
  EXPECT_NE(out().find("Mary Jones's mailbox is full."), std::string::npos);
  EXPECT_EQ(read(letter_path(2, 50)), letter_50);
  EXPECT_EQ(out().find("Subj: "), std::string::npos);
  EXPECT_NE(read(root / "ERROR.LOG").find("mail ZIP of mailbox 0002"), std::string::npos);
}

// A letter that cannot be written is not reported as sent, and its text
// stays in the editor: sent again once the sysop mends the mail
// directory, or given up with an abort.
TEST_F(Sending, AFailedWriteKeepsTheLetterForAnotherTry) {
  fs::remove_all(root / "MAIL");
  // The directory comes back only when this text appears, so the first S fails and the second S
  // writes the same text.
  console.when_shown("save it again or abort it.", [this] { fs::create_directories(root / "MAIL"); });
  send("Mary Jones\rSubject\rNot lost\r\rS" "S");
  EXPECT_EQ(count_of("Email NOT sent. The sysop has been told."), 1u);
  EXPECT_NE(read(root / "ERROR.LOG").find("Error - 76 at "), std::string::npos);
  EXPECT_EQ(count_of("Email sent."), 1u);
  ASSERT_EQ(mail_files().size(), 1u);
  EXPECT_NE(read(letter_path(2, 1)).find("\r\nNot lost\r\n"), std::string::npos);
  EXPECT_EQ(s.st.editor_lines[1], "");

  reset_case();
  fs::remove_all(root / "MAIL");
  // MAIL stays missing this time; S fails, then A and Y give the letter up, which empties the
  // editor too.
  send("Mary Jones\rSubject\rGiven up\r\rS" "AY");
  EXPECT_NE(out().find("Email NOT sent."), std::string::npos);
  EXPECT_EQ(out().find("Email sent."), std::string::npos);
  EXPECT_EQ(s.st.editor_lines[1], "");
}

TEST_F(Sending, NewMailFlagOfferedToTheSysopUnlessSwitchedOff) {
  log_on("Pat Sysop", 0, RIGHT_SYSOP | RIGHT_NO_TIME_LIMIT | 1);
  send("Mary Jones\rHi\rx\r\rS");
  EXPECT_EQ(out().find("Send 'New Mail' flag"), std::string::npos);
  reset_case();
  // The question appears only after this setting, so the second set of keys has one more Y to
  // answer it.
  online_update_switch(s.st) = "YES";
  send("Mary Jones\rHi\rx\r\rSY");
  EXPECT_NE(out().find("Send 'New Mail' flag to user now online? (N/y/abort) "), std::string::npos);
  EXPECT_TRUE(fs::exists(root / "NEWMAIL.FLG"));
}

// Letters and digits are kept, raised to capitals and cut to eight: "O'Brien-Smith Jr" gives
// OBRIENSM. If nothing is left, as with "..\\..", the name is MAIL and the record number in four
// digits, so path characters never get into it.
TEST(MailArchiveNames, BaseNameAndSection) {
  const std::pair<const char*, const char*> names[] = {
      {"John Smith", "JOHNSMIT"}, {"Al Bo", "ALBO"}, {"O'Brien-Smith Jr", "OBRIENSM"},
      {"..\\..", "MAIL0012"}, {"Zoe 2nd", "ZOE2ND"},
  };
  for (const auto& [owner, base] : names) EXPECT_EQ(mail_zip_base_name(owner, 12), base) << owner;

  SessionState st;
  // The section is the alphabet position of the last letter in either case: C gives 3, o gives 15.
  // Z, a digit and an empty directory give 0.
  const std::pair<const char*, int> dirs[] = {
      {"C:\\BOARD\\MAILC", 3}, {"/srv/board/xfer/o", 15}, {"C:\\MAILZ", 0}, {"C:\\MAIL1", 0}, {"", 0},
  };
  for (const auto& [dir, section] : dirs) {
    mail_zip_dir(st) = dir;
    EXPECT_EQ(mail_archive_section(st), section) << dir;
  }
}

}  // namespace
}  // namespace tw::testing
