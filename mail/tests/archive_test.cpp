// The archive of a full mailbox, with the real archiver stand-ins.
#include <zip.h>

#include "mail/mail.h"
#include "mail/tests/mail_fixture.h"

namespace tw::testing {
namespace {

std::vector<std::string> zip_members(const std::string& bytes, std::string* member_text = nullptr,
                                     const std::string& member = {}) {
  std::vector<std::string> names;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  if (!z) {
    // A successful open hands the source over to the archive, which frees it on close; after a
    // failed open it is still ours to free.
    if (src) zip_source_free(src);
    return names;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.push_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
  if (member_text) {
    // Bytes are appended, so a text that is used again must be cleared first; a missing member
    // adds nothing.
    if (zip_file_t* f = zip_fopen(z, member.c_str(), ZIP_FL_NOCASE)) {
      char buf[4096];
      zip_int64_t n;
      while ((n = zip_fread(f, buf, sizeof buf)) > 0) member_text->append(buf, static_cast<size_t>(n));
      zip_fclose(f);
    }
  }
  zip_close(z);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> letter_names(int owner, int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.%03d", owner, i);
    names.push_back(buf);
  }
  return names;
}

// The 8 lines of each 256-byte record of a transfer file.
std::vector<std::vector<std::string>> transfer_records(const std::string& file) {
  std::vector<std::vector<std::string>> records;
  for (size_t at = 0; at + 256 <= file.size(); at += 256) {
    std::vector<std::string> lines;
    const std::string rec = file.substr(at, 256);
    size_t p = 0;
    for (int l = 0; l < 8; ++l) {
      const size_t e = rec.find("\r\n", p);
      if (e == std::string::npos) break;
      lines.push_back(rec.substr(p, e - p));
      p = e + 2;
    }
    records.push_back(lines);
  }
  return records;
}

std::string transfer_record(const std::vector<std::string>& lines) {
  std::string rec;
  for (const auto& l : lines) rec += l + "\r\n";
  // Pads with spaces, but would also cut a longer record, so the lines and their line ends must
  // fit in 256 bytes.
  rec.resize(256, ' ');
  return rec;
}

class Archive : public MailBoard {
 protected:
  fs::path zip_dir, xfer_file;

  void SetUp() override {
    MailBoard::SetUp();
    for (const char* tool : {"PKZIP", "PKUNZIP"}) {
      const fs::path built = fs::path(BOARD_BIN_DIR) / tool;
      if (!fs::exists(built)) GTEST_SKIP() << "the archiver stand-in " << tool << " is not built";
      fs::create_symlink(built, root / tool);
    }
    zip_dir = root / "XFER" / "MAILC";
    xfer_file = zip_dir / "XFERFILE.DAT";
    // Smith and Smitty share the archive name JOHNSMIT once the space is dropped and eight letters
    // are kept. Mary Jones sends, so the letters lie in someone else's mailbox.
    write_users({{1, "Jane Doe"}, {2, "Mary Jones"}, {12, "John Smith"}, {13, "John Smitty"}});
    write_sysop_record();
    log_on("Mary Jones", 2, RIGHT_NO_TIME_LIMIT | 1);
  }
  // The keys answer the prompts in order: name, subject, one line of text, an empty line, then S.
  // run also fails on keys left over, so a prompt added to or removed from send_email calls for a
  // change here.
  void send_to(const std::string& name) {
    type(name + "\rHi\rnew letter\r\rS");
    run(send_email);
  }
  void replace_pkzip(const std::string& script) {
    // PKZIP starts out as a link; writing without removing it first would follow the link and
    // overwrite the built program.
    fs::remove(root / "PKZIP");
    write(root / "PKZIP", "#!/bin/sh\n" + script);
    fs::permissions(root / "PKZIP", fs::perms::owner_all);
  }
};

// Archiving comes before the new letter is numbered, so the notice is letter 1, the new one is
// letter 2, and the last-call line already speaks of 1 message.
TEST_F(Archive, FullMailboxMovesIntoTheOwnersArchiveTwice) {
  fill(45, 12);
  send_to("John Smith");

  EXPECT_NE(out().find("Hang on a sec...  John Smith's mailbox is full!"), std::string::npos);
  EXPECT_NE(out().find("Now on to YOUR mail to John Smith"), std::string::npos);
  std::string inner;
  EXPECT_EQ(zip_members(read(zip_dir / "JOHNSMIT.ZIP"), &inner, "EMAIL1.ZIP"), std::vector<std::string>{"EMAIL1.ZIP"});
  EXPECT_EQ(zip_members(inner), letter_names(12, 1, 45));

  EXPECT_EQ(mail_files(), letter_names(12, 1, 2));
  EXPECT_EQ(read(letter_path(12, 1)),
            "To  : John Smith\r\nFrom: Pat Sysop\r\nSubj: ZIPped EMail\r\nDate: 27 Dec 26 @ 12:00 pm\r\n \r\n \r\n"
            "You have some ZIPped EMail waiting for you in the \r\nMail Archive Transfer Section.\r\n \r\n"
            "Please DL the file as soon as possible... \r\n\r\nThanks!\r\n \r\nPat Sysop from Springfield, IL\r\n");
  EXPECT_NE(read(letter_path(12, 2)).find("new letter"), std::string::npos);
  EXPECT_NE(out().find("John Smith last called on 20 Dec 26 and has 1 message."), std::string::npos);

  auto records = transfer_records(read(xfer_file));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"JOHNSMIT.ZIP", std::to_string(fs::file_size(zip_dir / "JOHNSMIT.ZIP")),
                                                  "27 Dec 26", "Pat Sysop", "0", "!!John Smith", "Your ZIPped Mail",
                                                  "  "}));
  EXPECT_TRUE(fs::is_empty(root / "WORK"));

  // A second compaction adds EMAIL2.ZIP and rewrites the same entry, even
  // with a free record in front of it.
  write(xfer_file, transfer_record({" ", "0", "", "", "0", "", "  ", "  "}) + read(xfer_file));
  // Letters 1 and 2 are still there from the first round, so 43 more bring the mailbox back to 45.
  for (int i = 3; i <= 45; ++i) put_letter(12, i, "Later", "Later " + std::to_string(i));
  console.output.clear();
  send_to("John Smith");
  inner.clear();
  EXPECT_EQ(zip_members(read(zip_dir / "JOHNSMIT.ZIP"), &inner, "EMAIL2.ZIP"),
            (std::vector<std::string>{"EMAIL1.ZIP", "EMAIL2.ZIP"}));
  EXPECT_EQ(zip_members(inner), letter_names(12, 1, 45));
  EXPECT_EQ(mail_files(), letter_names(12, 1, 2));
  records = transfer_records(read(xfer_file));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0][0], " ");
  EXPECT_EQ(records[1][0], "JOHNSMIT.ZIP");
  EXPECT_EQ(records[1][1], std::to_string(fs::file_size(zip_dir / "JOHNSMIT.ZIP")));
  EXPECT_TRUE(fs::is_empty(root / "WORK"));
}

// Two users whose names share their first eight letters: the second never
// gets the first one's archive.
TEST_F(Archive, ANameTakenByAnotherUsersArchiveIsNotMerged) {
  const bool with_entry[] = {true, false};
  for (bool entry : with_entry) {
    SCOPED_TRACE(entry ? "archive with its owner's entry" : "archive without an entry");
    for (const auto& f : mail_files()) fs::remove(root / "MAIL" / f);
    fs::remove(zip_dir / "JOHNSMI1.ZIP");
    // These 8 bytes are no ZIP archive, and a merge into the file or a replacement of it would
    // show as a change in them.
    write(zip_dir / "JOHNSMIT.ZIP", "not ours");
    write(xfer_file, entry ? transfer_record({"JOHNSMIT.ZIP", "8", "01 Dec 26", "Pat Sysop", "0", "!!John Smith",
                                              "Your ZIPped Mail", "  "})
                           : std::string());
    fill(45, 13);
    send_to("John Smitty");
    EXPECT_EQ(read(zip_dir / "JOHNSMIT.ZIP"), "not ours");
    EXPECT_EQ(zip_members(read(zip_dir / "JOHNSMI1.ZIP")), std::vector<std::string>{"EMAIL1.ZIP"});
    const auto records = transfer_records(read(xfer_file));
    ASSERT_FALSE(records.empty());
    // The new entry comes last in both rounds: second behind John Smith's, or alone.
    EXPECT_EQ(records.back()[0], "JOHNSMI1.ZIP");
    EXPECT_EQ(records.back()[5], "!!John Smitty");
    if (entry) {
      EXPECT_EQ(records[0][5], "!!John Smith");
    }
  }
}

struct FailureCase {
  const char* what;
  const char* pkzip_script;  // "" keeps the real stand-in
  bool break_work_dir;
  const char* logged;  // the start of the ERROR.LOG line
};

// A failing archiver leaves every letter where it was, writes no notice and
// no entry, is logged, tells the caller, and is tried only once.
TEST_F(Archive, FailingArchiverLosesNothingAndDoesNotLoop) {
  const std::string real = (fs::path(BOARD_BIN_DIR) / "PKZIP").string();
  // $2 is the archive to be written. Packing the letters into EMAIL1.ZIP goes to the real program,
  // while a call for another archive, such as JOHNSMIT.ZIP, ends with 4, so only the second step
  // fails.
  const std::string fails_into_archive = "case \"$2\" in */EMAIL*.ZIP) exec " + real + " \"$@\";; esac\nexit 4\n";
  const FailureCase cases[] = {
      {"the archiver fails at once", "exit 3\n", false, "Error - 51 at "},
      {"the move into the owner's archive fails", fails_into_archive.c_str(), false, "Error - 51 at "},
      {"the work directory is missing", "", true, "Error - 76 at "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& f : mail_files()) fs::remove(root / "MAIL" / f);
    fs::remove(root / "ERROR.LOG");
    console.output.clear();
    if (*c.pkzip_script) replace_pkzip(c.pkzip_script);
    work_dir(s.st) = (root / (c.break_work_dir ? "NOWHERE" : "WORK")).string();
    fill(45, 12);
    std::vector<std::string> before;
    for (int i = 1; i <= 45; ++i) before.push_back(read(letter_path(12, i)));

    send_to("John Smith");
    // send_email tries the archive in count_mailbox only; the recount before saving uses
    // count_mailbox_letters, which never archives, so the failure is not met twice.
    EXPECT_EQ(count_of("Hang on a sec...  "), 1u);
    EXPECT_NE(out().find("could not be ZIPped"), std::string::npos);
    EXPECT_EQ(out().find("Email Notice"), std::string::npos);
    for (int i = 1; i <= 45; ++i) EXPECT_EQ(read(letter_path(12, i)), before[static_cast<size_t>(i - 1)]) << i;
    // The failed archive leaves 45 letters, below the table's limit, so the new one is still taken
    // as number 046.
    EXPECT_NE(read(letter_path(12, 46)).find("new letter"), std::string::npos);
    EXPECT_FALSE(fs::exists(zip_dir / "JOHNSMIT.ZIP"));
    // read gives an empty string for a file that does not exist, so this holds whether or not the
    // transfer file was made.
    EXPECT_TRUE(transfer_records(read(xfer_file)).empty());
    const std::string log = read(root / "ERROR.LOG");
    EXPECT_EQ(log.find(c.logged), 0u) << log;
    EXPECT_NE(log.find(" - mail ZIP of mailbox 0012 (John Smith) failed: "), std::string::npos) << log;
    EXPECT_TRUE(fs::is_empty(root / "WORK"));
  }
}

// A reply to oneself that fills the box archives it while the mailbox is
// open: the old marks must not delete the notice that takes letter 1.
TEST_F(Archive, ArchiveWhileTheMailboxIsOpenResetsTheMarks) {
  log_on("John Smith", 12, RIGHT_NO_TIME_LIMIT | 1);
  fill(44, 12);
  // Overwrites letter 1 so that a reply to it goes to John Smith himself; the count stays at 44
  // and the reply makes it 45.
  put_letter(12, 1, "John Smith", "To myself", "Body 1");
  type("1\rD\rR\r\rx\r\rSQY");  // one key again once the box holds the notice
  run(check_mailbox);
  EXPECT_EQ(mail_files(), letter_names(12, 1, 1));
  EXPECT_NE(read(letter_path(12, 1)).find("Subj: ZIPped EMail"), std::string::npos);
  EXPECT_NE(out().find("Save E-Mail "), std::string::npos);
  std::string inner;
  zip_members(read(zip_dir / "JOHNSMIT.ZIP"), &inner, "EMAIL1.ZIP");
  // Letter 1 was marked with D but is in the archive all the same, and number 45 is the reply.
  EXPECT_EQ(zip_members(inner), letter_names(12, 1, 45));
}

}  // namespace
}  // namespace tw::testing
