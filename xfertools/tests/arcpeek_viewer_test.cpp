// ARCPEEK's viewer: the two-up list, the view and extract prompts, the
// closing question and the hand-back to XFER.
#include <atomic>
#include <chrono>
#include <thread>

#include "core/hangup.h"
#include "standins/tests/bomb_zip.h"
#include "xfertools/tests/xfer_fixture.h"

namespace tw::testing {
namespace {

using arcpeek::member_entry;
using arcpeek::totals_text;

// Plays keys to ARCPEEK's viewer on small archives and checks the listing, the prompts, the
// refusals and the return to the calling program. The column formatters and the name check come
// first, on plain strings. The other tests build an archive, run the viewer to its end and then
// read the screen, the files on disk and the session, where entry_code tells the next program how
// the visit ended. Expected rows are put together here by hand, so that a fault in the viewer's
// formatting cannot hide in its own output.
std::string rule33() { return std::string(33, '-'); }

// Builds one 33-character column: the name padded to 15, the date with three blanks for 11, and
// the length set right in 7. A length of "10" gets five blanks before it. More than 7 digits must
// not be passed, as the blank count is unsigned.
std::string entry(const std::string& name, const std::string& length) {
  std::string e = name;
  e.resize(15, ' ');
  return e + "03-15-26   " + std::string(7 - length.size(), ' ') + length;
}

TEST(ArcpeekColumns, TotalsAreBroughtTo33CharactersFirstHalfLarger) {
  struct Case {
    std::string files, bytes, text;
  } cases[] = {
      {"3", "3210", "Totals:     3 Files    3210 Bytes"},  // 26 characters: 4 and 3 blanks
      {"12", "3210", "Totals:    12 Files    3210 Bytes"},  // 27: 3 and 3
      {"1234", "123456789012", "Totals: 1234 Files 123456789012 Bytes"},  // too long: none
  };
  // The third text has 37 characters and stays whole: a line over the width gets no blanks, but
  // nothing is cut from it either.
  for (const auto& c : cases) EXPECT_EQ(totals_text(c.files, c.bytes), c.text) << c.files << " " << c.bytes;
}

TEST(ArcpeekColumns, MemberEntryTakesTheListColumns) {
  // Rebuilds a line of the archiver's list with only the columns that matter: length from 0, date
  // from 30, name from 47. The 13-character name fills the line exactly to its 60th character.
  std::string line(60, ' ');
  line.replace(0, 7, "  12345");
  line.replace(30, 8, "03-15-26");
  line.replace(47, 13, "LONGNAME.TEXT");  // a 13th character is cut
  EXPECT_EQ(member_entry(line), "LONGNAME.TEX   03-15-26     12345");
  EXPECT_EQ(member_entry(line).size(), 33u);
}

TEST(ArcpeekColumns, NamesThatCouldSteerACommandOrAPathAreRefused) {
  struct Case {
    std::string reply;
    // The pipe and redirection signs are refused for both commands. Parent directories, slashes
    // and drive letters are refused only for extracting, where the name becomes a file on disk.
    bool view_ok, extract_ok;
  } cases[] = {
      {"README.DOC", true, true}, {"A|B", false, false},         {"A<B", false, false},
      {"A>B", false, false},      {"..\\USERFILE.DAT", true, false}, {"../X", true, false},
      {"C:X", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(arcpeek::acceptable_member_name(c.reply, false), c.view_ok) << c.reply;
    EXPECT_EQ(arcpeek::acceptable_member_name(c.reply, true), c.extract_ok) << c.reply;
  }
}

class ArcpeekViewerTest : public XferTest {
 protected:
  void three_members() {
    // The lengths have two, three and four digits to test the alignment, and add up to the 3210 of
    // the totals line. Three members also leave the last row half empty.
    make_archive({{"A.TXT", std::string(10, 'a')}, {"B.TXT", std::string(200, 'b')}, {"C.TXT", std::string(3000, 'c')}});
  }
};

TEST_F(ArcpeekViewerTest, ThreeMembersLeaveTheThirdAloneAndTheRuleClosesIt) {
  three_members();
  const Outcome o = keys({"Q"});
  EXPECT_TRUE(o.kept("XFER"));
  const std::string heading = "Name             Date      Length";
  // The closing rule fills the empty right half beside the third member, and a second rule follows
  // on its own line. Matching one unbroken string also proves that nothing is printed between the
  // parts.
  const std::string expected = "Archive View of TEST.ZIP\r\n\r\n" + heading + "     " + heading + "\r\n" + rule33() +
                               "     " + rule33() + "\r\n" + entry("A.TXT", "10") + "     " + entry("B.TXT", "200") +
                               "\r\n" + entry("C.TXT", "3000") + "     " + rule33() + "\r\n" + rule33() + "\r\n" +
                               "Totals:     3 Files    3210 Bytes\r\n" + rule33() + "\r\n" +
                               "[V]iew, [E]xtract, or [Q]uit? > ";
  EXPECT_NE(saw().find(expected), std::string::npos) << saw();
  // The archiver's list passes through TMP, which must be gone once the viewer ends.
  EXPECT_FALSE(has("TMP"));
}

TEST_F(ArcpeekViewerTest, QuitRightAfterTheListingAsksNothingAndKeepsTheLastAnswer) {
  make_archive({{"A.TXT", "a"}});
  // Q at the first prompt asks no closing question, so the answer flags from before the viewer
  // decide: a yes means done, a no or a bad answer means aborted.
  struct Case {
    int yes, no, bad, entry;
  } cases[] = {{TRUE_FLAG, 0, 0, ENTRY_DOWNLOAD_DONE},
               {0, TRUE_FLAG, 0, ENTRY_DOWNLOAD_ABORTED},
               {0, 0, TRUE_FLAG, ENTRY_DOWNLOAD_ABORTED}};
  for (const auto& c : cases) {
    forget_output();
    s.st.answer_yes = c.yes;
    s.st.answer_no = c.no;
    s.st.bad_answer = c.bad;
    EXPECT_TRUE(keys({"Q"}).kept("XFER"));
    EXPECT_EQ(s.st.entry_code, c.entry);
    EXPECT_EQ(saw().find("another?"), std::string::npos);
  }
}

TEST_F(ArcpeekViewerTest, PagePausesAreOnInsideAndPutBackAfter) {
  std::vector<std::pair<std::string, std::string>> members;
  // Eight members make four rows of two, more than the page of 3 lines, so the listing has to
  // pause.
  for (char c = 'A'; c <= 'H'; ++c) members.push_back({std::string(1, c) + ".TXT", "x"});
  make_archive(members);
  s.st.auto_pause = 0;
  s.st.page_length = 3;
  // The blank answers the more-prompt and Q then leaves the viewer.
  EXPECT_TRUE(keys({" ", "Q"}).kept("XFER"));
  EXPECT_NE(saw().find("More (Y/n)?"), std::string::npos);
  EXPECT_EQ(s.st.auto_pause, 0);
}

TEST_F(ArcpeekViewerTest, ALineLostInsideKeepsTheCallersPagingChoice) {
  std::vector<std::pair<std::string, std::string>> members;
  for (char c = 'A'; c <= 'H'; ++c) members.push_back({std::string(1, c) + ".TXT", "x"});
  make_archive(members);
  s.st.page_length = 3;
  // Both choices are tried because the viewer turns paging on for itself: with only 1, a wrongly
  // saved session value would look right.
  for (int own : {0, 1}) {
    SCOPED_TRACE(own);
    UserRecord john = user("John Smith");
    john.line(19) = std::to_string(own);
    make_user_file({john});
    caller_on_line(1, john);
    line.status = 0;  // the caller hangs up at the first more-prompt
    // Run without keys, as no answer comes from a caller who has gone.
    const Outcome lost = run_viewer();
    ASSERT_TRUE(lost.hang_up(HangUpEntry::ModemHangUp));
    // The viewer's normal way out, which puts the setting back, was not taken, so the session
    // still holds the viewer's 1 here.
    EXPECT_EQ(s.st.auto_pause, 1);  // the viewer's own paging
    EXPECT_TRUE(run_to_end([&] { run_hang_up_sequence(s, lost.entry); }).fresh(board_dir(s.st) + "\\TARNWAVE.EXE"));
    EXPECT_EQ(record(1).line(19), std::to_string(own));
    // Carrier is back for the second round, which would otherwise start with the line already
    // lost.
    line.status = MSR_DCD;
  }
}

// Each round of the viewer is a prompt of the call: a caller whose time is
// up is logged off there, not given one member after another.
TEST_F(ArcpeekViewerTest, ACallerWhoseTimeIsUpIsLoggedOffBeforeTheNextListing) {
  make_archive({{"README.DOC", "First line of the text\r\n"}});
  // One minute over the limit, so the time is up before the first key is read.
  s.st.minutes_before = s.st.time_limit + 1;
  const Outcome o = keys({"V", "readme.doc\r", "N"});
  EXPECT_TRUE(o.hang_up(HangUpEntry::Goodbye));
  EXPECT_NE(saw().find("Daily time limit exceeded!"), std::string::npos);
  EXPECT_EQ(saw().find("Archive View of"), std::string::npos) << saw();
}

TEST_F(ArcpeekViewerTest, ViewShowsTheMemberFromItsEighthLineAndRefusesPrograms) {
  make_archive({{"README.DOC", "First line of the text\r\nSecond line\r\n"}, {"README.COM", "MZ"}});
  // The refused program name takes no N: the viewer starts over at once, and the next V already
  // answers the new command prompt.
  const Outcome o = keys({"V", "readme.com\r", "V", "readme.doc\r", "N"});
  EXPECT_TRUE(o.kept("XFER"));
  const std::string out = saw();
  EXPECT_NE(out.find("Select file to view by name > "), std::string::npos);
  EXPECT_NE(out.find("\r\n\r\nYou can't view one of those!"), std::string::npos);
  // The refusal starts over: a second listing.
  EXPECT_EQ(count_of(out, "Archive View of TEST.ZIP"), 2);
  EXPECT_NE(out.find("First line of the text\r\nSecond line\r\n"), std::string::npos);
  EXPECT_EQ(out.find("Member :"), std::string::npos);  // PKUNZIP's own heading
  EXPECT_NE(out.find("Want to view another?  (N/y/abort) > No"), std::string::npos);
  EXPECT_EQ(s.st.entry_code, ENTRY_DOWNLOAD_ABORTED);
  EXPECT_FALSE(has("TMP"));
}

TEST_F(ArcpeekViewerTest, BlanksAroundAMemberNameAreNoPartOfIt) {
  // As the command line took them: the member is the name between them.
  make_archive({{"README.DOC", "First line of the text\r\n"}, {"README.COM", "MZ"}});
  // The blank after readme.com matters: a check of the ending that counted it would not see a
  // program there.
  const Outcome o = keys({"V", " readme.com \r", "V", "readme.doc  \r", "N"});
  EXPECT_TRUE(o.kept("XFER"));
  const std::string out = saw();
  EXPECT_NE(out.find("You can't view one of those!"), std::string::npos);
  EXPECT_NE(out.find("First line of the text\r\n"), std::string::npos);
}

// A zip bomb: 134 MB of lines in an archive of 1 MB. While it is viewed,
// nothing of it may appear on disk (the archiver's TMP, the work
// directory), and the caller's abort at the first more-prompt ends it.
TEST_F(ArcpeekViewerTest, AZipBombIsShownAPageAtATimeWithoutUnpackingItWhole) {
  write_bomb_zip(path("FILES/SECTA/TEST.ZIP"), "BOMB.TXT", 520000);
  // Anything over a megabyte on disk is the member: the listing's TMP is
  // a few lines.
  std::atomic<bool> done{false}, on_disk{false};
  // Looks at the disk every millisecond while the viewer runs, since a file unpacked and deleted
  // again would leave no trace for a check afterwards. The two flags are atomic because both
  // threads use them.
  std::thread watcher([&] {
    std::error_code e;
    while (!done) {
      // TMP can vanish between the two calls. file_size then returns the largest value of its
      // type, which the test below must not take for a huge file.
      std::uintmax_t bytes = has("TMP") ? std::filesystem::file_size(path("TMP"), e) : 0;
      for (const auto& f : std::filesystem::directory_iterator(path("WORK"), e)) bytes += f.file_size(e);
      if (bytes != static_cast<std::uintmax_t>(-1) && bytes > (1u << 20)) on_disk = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Enter ends the more-prompt, the blank after it aborts the text.
  const Outcome o = keys({"V", "bomb.txt\r", "\r ", "N"});
  // Must come before the join, which would otherwise wait for ever on the watcher's loop.
  done = true;
  watcher.join();
  EXPECT_TRUE(o.kept("XFER"));
  EXPECT_FALSE(on_disk);
  const int shown = count_of(saw(), bomb_line());
  // More than 10 lines prove that the text was really shown, and fewer than 30 that the abort
  // stopped it near the first page and not after 520000.
  EXPECT_GT(shown, 10);
  EXPECT_LT(shown, 30);
  EXPECT_NE(saw().find("Want to view another?  (N/y/abort) > No"), std::string::npos);
}

TEST_F(ArcpeekViewerTest, AMemberTheDiskCannotTakeIsNotExtracted) {
  // The last argument is 2 to the power of 50, about a million gigabytes, so no ordinary disk has
  // that much free.
  write_bomb_zip(path("FILES/SECTA/TEST.ZIP"), "BOMB.TXT", 1000, 1ull << 50);
  EXPECT_TRUE(keys({"E", "bomb.txt\r", "Q"}).kept("XFER"));
  const std::string out = saw();
  EXPECT_NE(out.find("\r\nBOMB.TXT is too big to extract: not enough disk space.\r\n"), std::string::npos) << out;
  // This message would mean that the extraction had been tried and had failed, where the size
  // alone should stop it.
  EXPECT_EQ(out.find("not found"), std::string::npos);
  EXPECT_EQ(count_of(out, "Archive View of TEST.ZIP"), 2);  // started over
  EXPECT_TRUE(work_files().empty());
  EXPECT_FALSE(has("DSZ.ARGS"));
}

TEST_F(ArcpeekViewerTest, AMembersEscapesThatSteerTheTerminalNeverReachIt) {
  make_archive({{"EVIL.TXT",
                 "\x1b]0;owned\x07" "title\r\n"      // window title
                 "\x1b[6nask\r\n"                  // cursor position report: answered as keys
                 "\x1bP1$qm\x1b\\dcs\r\n"           // a DCS request
                 "\x1b[31mred\x1b[0m \x1b[2;5Hmoved\r\n"}});
  const Outcome o = keys({"V", "evil.txt\r", "N"});
  EXPECT_TRUE(o.kept("XFER"));
  // The caller's line and the sysop's screen both get the text, so both have to be filtered. The
  // colour changes and the cursor move must come through unchanged.
  for (const std::string& out : {saw(), sysop_saw()}) {
    EXPECT_NE(out.find("title\r\nask\r\ndcs\r\n\x1b[31mred\x1b[0m \x1b[2;5Hmoved"), std::string::npos);
    // A failure prints the sequence without its first character, which keeps the escape itself
    // from acting on the terminal that runs the tests.
    for (const char* hostile : {"\x1b]", "\x1b[6n", "\x1bP", "owned"})
      EXPECT_EQ(out.find(hostile), std::string::npos) << hostile + 1;
  }
}

TEST_F(ArcpeekViewerTest, ARefusedOrEmptyNameGoesStraightToTheClosingQuestion) {
  make_archive({{"A.TXT", "secret text"}});
  // Lies one level above the work directory, where the "..\" name in the cases would reach it. Its
  // content is compared at the end.
  put("USERFILE.DAT", "the users");
  struct Case {
    const char* command;
    const char* reply;
    const char* question;
  } cases[] = {{"V", "A.TXT|X", "Want to view another?"},       {"V", "A.TXT>OUT", "Want to view another?"},
               {"V", "A<B", "Want to view another?"},           {"V", "", "Want to view another?"},
               {"E", "..\\USERFILE.DAT", "Want to extract another?"}, {"E", "", "Want to extract another?"}};
  for (const auto& c : cases) {
    forget_output();
    EXPECT_TRUE(keys({c.command, (std::string(c.reply) + "\r").c_str(), "N"}).kept("XFER"));
    EXPECT_NE(saw().find(c.question), std::string::npos) << c.reply;
    EXPECT_EQ(saw().find("secret text"), std::string::npos) << c.reply;
    // A refused name must not count as an extraction, unlike a member that is merely missing from
    // the archive.
    EXPECT_EQ(s.st.rezip_count, 0) << c.reply;
  }
  EXPECT_EQ(slurp("USERFILE.DAT"), "the users");
  EXPECT_FALSE(has("DSZ.ARGS"));
}

TEST_F(ArcpeekViewerTest, ACallerValidatedThisCallMayNotExtract) {
  make_archive({{"A.TXT", "a"}});
  s.st.new_caller = TRUE_FLAG;
  // E is turned down before a name is asked for, so the next key, Q, goes straight to the command
  // prompt, which is shown twice.
  EXPECT_TRUE(keys({"E", "Q"}).kept("XFER"));
  const std::string out = saw();
  EXPECT_NE(out.find("Access not authorized."), std::string::npos);
  EXPECT_EQ(count_of(out, "[V]iew, [E]xtract, or [Q]uit? "), 2);
  EXPECT_EQ(out.find("Select file"), std::string::npos);
}

TEST_F(ArcpeekViewerTest, AMissingMemberShowsTheErrorAndStartsOverWithAnEmptyWorkDirectory) {
  make_archive({{"A.TXT", "a"}});
  // A file from an earlier extraction, which the start over has to clear away with the rest.
  put("WORK/LEFTOVER.ZIP", "old");
  EXPECT_TRUE(keys({"E", "NOPE.TXT\r", "Q"}).kept("XFER"));
  const std::string out = saw();
  EXPECT_NE(out.find("\r\n 53NOPE.TXT not found."), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "Archive View of TEST.ZIP"), 2);
  EXPECT_TRUE(work_files().empty());
  // The attempt counts although it failed, because the name was acceptable and the archiver was
  // called.
  EXPECT_EQ(s.st.rezip_count, 1);
}

TEST_F(ArcpeekViewerTest, WithoutTheListingTheCommandPromptStillFollows) {
  make_archive({{"A.TXT", "a"}});
  // Without the archiver no TMP is written, so reading the list fails and its error names that
  // file in capitals.
  std::filesystem::remove(path("PKUNZIP"));
  EXPECT_TRUE(keys({"Q"}).kept("XFER"));
  const std::string out = saw();
  EXPECT_NE(out.find("\"" + upper_case_text(board_file(s, "TMP")) + "\" not found.\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Archive View of"), std::string::npos);
  EXPECT_NE(out.find("[V]iew, [E]xtract, or [Q]uit? "), std::string::npos);
}

TEST_F(ArcpeekViewerTest, AnInvalidKeyAsksAgainAndABoardWithoutXferSendsTheCallerToMain) {
  make_archive({{"A.TXT", "a"}});
  // XFER is the first choice for the way back. With it gone, the empty MAIN.EXE is enough to be
  // found as the second.
  std::filesystem::remove(path("XFER.EXE"));
  put("MAIN.EXE", "");
  const Outcome o = keys({"Z", "Q"});
  EXPECT_NE(saw().find("Invalid command or not available."), std::string::npos);
  EXPECT_TRUE(o.kept("MAIN"));
  // MAIN gets the code for its menu, not one of the download results that XFER would be given.
  EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
}

}  // namespace
}  // namespace tw::testing
