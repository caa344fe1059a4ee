// The section listing DIR-<key>.TXT, its own record, and FILELIST's menu.
#include "core/section_listing.h"
#include "core/xfer_listing.h"
#include "xfertools/filelist.h"
#include "platform/tests/full_disk.h"
#include "xfertools/tests/xfer_fixture.h"

namespace tw::testing {
namespace {

TransferRecord transfer(std::vector<std::string> lines) {
  TransferRecord r;
  lines.resize(TRANSFER_RECORD_LINES);
  for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) r.line(k) = lines[static_cast<std::size_t>(k - 1)];
  return r;
}

// The helpers that open a transfer file pick it through s.st.current_section and leave that
// section selected, so a test sets the section again before the call it checks.
class ListingTest : public XferTest {
 protected:
  ListingTest() {
    s.program_name = "FILELIST";
    // One bit per section: 7 = 1 + 2 + 4 opens A, B and C. Tests of restricted access set 1 | 4
    // instead.
    s.st.transfer_access = 7;
  }
  // Numbers the records from 1 in the order given, which is the number the listing prints. A
  // failed ASSERT in here leaves this helper, not the calling test.
  void records(int section, const std::vector<TransferRecord>& recs) {
    s.st.current_section = section;
    files::RecordFile f = open_xfer_file(s);
    for (std::size_t i = 0; i < recs.size(); ++i)
      ASSERT_EQ(0, write_transfer_record(s, f, static_cast<std::int64_t>(i + 1), recs[i]));
  }
  TransferRecord record_of(int section, int n) {
    s.st.current_section = section;
    files::RecordFile f = open_xfer_file(s);
    TransferRecord r;
    read_transfer_record(f, n, r);
    return r;
  }
  std::int64_t record_count(int section) {
    s.st.current_section = section;
    return open_xfer_file(s).count();
  }
  std::string listing(char key) const { return read("FILES/SECT" + std::string(1, key) + "/DIR-" + key + ".TXT"); }
  bool has_listing(char key) const {
    return has("FILES/SECT" + std::string(1, key) + "/DIR-" + std::string(1, key) + ".TXT");
  }
  // Binary, so that "\r\n" and the byte count compare exactly. A file that cannot be opened reads
  // as an empty string; has_listing tells absent from empty.
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The rule of 78 dashes is what a session without ANSI gets; with ANSI on, the same rule is
  // drawn with '\xc4'.
  static std::string heading(const std::string& name, char key) {
    return "\r\nDownload Directory - " + name + " Files - Section " + key + "\r\n\r\n" +
           "#   Filename       Bytes  UL Date  DLs Description\r\n" + std::string(78, '-') + "\r\n";
  }
  // One listed record, one of every kind that is not listed, and one free
  // record, which is.
  void mixed_section() {
    records(1, {transfer({"GAME.ZIP", "12345", "01 Jan 26", "Jane Doe", "3", "A fine game", "  ", "  "}),
                transfer({" ", "1", "01 Jan 26", "Jane Doe", "0", "Gone", "  ", "  "}),
                transfer({"SECRET.ZIP", "10", "01 Jan 26", "Jane Doe", "0", "!!John Smith", "  ", "  "}),
                transfer({"HELD.ZIP", "10", "01 Jan 26", "Jane Doe", "0", "!Held upload", "  ", "  "}),
                transfer({"BIG.ZIP", "123456789", "02 Feb 26", "Sam", "10", "Big file", "  ", "Third line text"}),
                transfer({"abc"})});
  }
  // The keys are queued before the menu starts. A second call in the same test goes on with the
  // same session and the same run, so state left by the first is part of what is tested.
  Outcome filelist(std::initializer_list<const char*> typed) {
    for (const char* k : typed) caller_types(k);
    return run_to_end([&] { run_filelist_menu(s, run); });
  }
  FileList run;
};

TEST_F(ListingTest, TheListingHoldsTheListedRecordsAndItsOwnRecordTakesTheFirstFreeOne) {
  mixed_section();
  s.st.current_section = 1;
  // The result is the number of the listing's own record, not a count of entries.
  EXPECT_EQ(write_download_directories(s), 2);
  const std::string expected = heading("General Files", 'A') +
                               "1   GAME.ZIP       12345 01 Jan 26   3 A fine game\r\n"
                               "5   BIG.ZIP      123456789 02 Feb 26  10 Big file\r\n" +
                               std::string(39, ' ') + "Third line text\r\n" + "6   abc" + std::string(32, ' ') + "\r\n";
  EXPECT_EQ(listing('A'), expected);

  const TransferRecord own = record_of(1, 2);
  const std::vector<std::string> lines{"DIR-A.TXT", std::to_string(expected.size()), s.st.today, "Tarn Sysop", "0",
                                       "Listing of this directory", "  ", "  "};
  EXPECT_EQ(own.lines, lines);
  EXPECT_EQ(s.st.loop_index, 2);
  EXPECT_EQ(s.st.transfer_lines[1], "DIR-A.TXT");
  EXPECT_EQ(s.st.transfer_lines[6], "Listing of this directory");
  // Still six: the blank record was reused and nothing was appended.
  EXPECT_EQ(record_count(1), 6);
}

TEST_F(ListingTest, TheNextRebuildListsItsOwnRecordAndRefreshesIt) {
  mixed_section();
  s.st.current_section = 1;
  write_download_directories(s);
  const auto first_size = listing('A').size();
  // With the flag already set, the heading check below shows that a rebuild starts its heading
  // afresh.
  s.st.heading_done = TRUE_FLAG;  // left over from the first rebuild
  EXPECT_EQ(write_download_directories(s), 2);
  const std::string second = listing('A');
  EXPECT_TRUE(second.starts_with(heading("General Files", 'A')));
  // The entry shows first_size, not the new size: the listing is built from the record as the last
  // rebuild stored it, and the record is updated afterwards. The size printed inside a listing is
  // therefore one rebuild behind.
  const auto own_line = directory_line_texts(transfer({"DIR-A.TXT", std::to_string(first_size), s.st.today, "Tarn Sysop",
                                                  "0", "Listing of this directory", "  ", "  "}),
                                        2);
  ASSERT_EQ(own_line.size(), 1u);
  EXPECT_NE(second.find("\r\n" + own_line[0] + "\r\n5   BIG.ZIP"), std::string::npos) << second;
  EXPECT_EQ(record_of(1, 2).line(2), std::to_string(second.size()));
  EXPECT_EQ(record_count(1), 6);
}

TEST_F(ListingTest, AFileDescribedByTheListingsNameKeepsItsRecord) {
  // An archived copy of an old listing: only a file name makes a record
  // the listing's own.
  records(1, {transfer({"OLDLIST.ZIP", "900", "01 Jan 26", "Jane Doe", "0", "DIR-A.TXT", "  ", "DIR-A.TXT"})});
  s.st.current_section = 1;
  EXPECT_EQ(write_download_directories(s), 2);
  EXPECT_EQ(record_of(1, 1).lines,
            (std::vector<std::string>{"OLDLIST.ZIP", "900", "01 Jan 26", "Jane Doe", "0", "DIR-A.TXT", "  ", "DIR-A.TXT"}));
  EXPECT_EQ(record_of(1, 2).line(1), "DIR-A.TXT");
  // Found at exactly the heading's length, so the entry is the first thing after the heading.
  EXPECT_EQ(listing('A').find("1   OLDLIST.ZIP"), heading("General Files", 'A').size());
}

TEST_F(ListingTest, ASectionWithNothingToListGetsNoFileButItsOwnRecord) {
  records(2, {transfer({"SECRET.ZIP", "10", "01 Jan 26", "Jane Doe", "0", "!!John Smith", "  ", "  "}),
              transfer({" ", "1", "01 Jan 26", "Jane Doe", "0", "Gone", "  ", "  "})});
  s.st.current_section = 2;
  EXPECT_EQ(write_download_directories(s), 2);
  EXPECT_FALSE(has_listing('B'));
  EXPECT_EQ(record_of(2, 2).line(1), "DIR-B.TXT");
  // No file was written, so the size is recorded as 0. The withheld record 1 stays and the blank
  // record 2 is taken.
  EXPECT_EQ(record_of(2, 2).line(2), "0");
  EXPECT_FALSE(s.st.heading_done);

  // Without a transfer file one is made and the record is its first.
  s.st.current_section = 3;
  EXPECT_EQ(write_download_directories(s), 1);
  EXPECT_EQ(record_of(3, 1).line(1), "DIR-C.TXT");
  EXPECT_EQ(record_count(3), 1);
}

TEST_F(ListingTest, AllSectionsWritesOnlyTheSysopsSectionsWithTheProgressColoursInTurn) {
  for (int sec = 1; sec <= 3; ++sec) records(sec, {transfer({"FILE.ZIP", "10", "01 Jan 26", "Sam", "0", "A file"})});
  s.st.transfer_access = 1 | 4;  // A and C
  s.st.ansi_mode = 1;
  apply_ansi_setting(s);
  // Set to a known value, so the check after the run shows that "!" leaves it alone.
  s.st.entry_code = ENTRY_NONE;
  const Outcome o = filelist({"!"});
  EXPECT_TRUE(o.kept("SYSOP"));
  EXPECT_EQ(s.st.entry_code, ENTRY_NONE);
  EXPECT_TRUE(has_listing('A'));
  EXPECT_FALSE(has_listing('B'));
  EXPECT_TRUE(has_listing('C'));
  const std::string out = saw();
  EXPECT_NE(out.find(bright_red(s) + "Writing Xfer Section A Directory to disk.."), std::string::npos);
  EXPECT_NE(out.find(bright_green(s) + "Writing Xfer Section C Directory to disk.."), std::string::npos);
  EXPECT_EQ(s.st.current_section, 0);
  EXPECT_TRUE(s.st.all_sections);
  // A section that is written gains a record for its listing, which would make this 2.
  EXPECT_EQ(record_count(2), 1);  // B untouched
  // The listing file carries the session's rule character, no colours.
  EXPECT_NE(listing('A').find(std::string(78, '\xc4') + "\r\n1   FILE.ZIP"), std::string::npos);
  EXPECT_EQ(listing('A').find('\x1b'), std::string::npos);

  // A later run of the call that picks one letter writes that one only.
  std::filesystem::remove(path("FILES/SECTA/DIR-A.TXT"));
  std::filesystem::remove(path("FILES/SECTC/DIR-C.TXT"));
  // The first run left all_sections set; choosing a letter has to clear it, or DIR-A.TXT would
  // come back as well.
  EXPECT_TRUE(filelist({"C"}).kept("SYSOP"));
  EXPECT_FALSE(has_listing('A'));
  EXPECT_TRUE(has_listing('C'));
  EXPECT_EQ(s.st.current_section, 3);
  EXPECT_FALSE(s.st.all_sections);
}

// A rebuild on a full disk, of a section grown past what the old listing
// held: the callers keep the old listing, ERROR.LOG gets one line, and
// FILELIST ends as it always does.
TEST_F(ListingTest, ARebuildOnAFullDiskKeepsTheOldListing) {
  // The small disk has to be in place before the records and the old listing are written, so that
  // the listing lies on it.
  FullDisk disk(path("FILES/SECTA"));
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  mixed_section();
  s.st.current_section = 1;
  write_download_directories(s);
  const std::string old = listing('A');
  ASSERT_FALSE(old.empty());
  {
    // The inner block ends the life of f before the disk is filled and FILELIST opens the file
    // itself.
    files::RecordFile f = open_xfer_file(s);
    // Records 7 to 120 add 114 entries of 49 bytes each (39 before the description, 8 of "New
    // file", 2 for the line end), 5586 bytes that the old listing had no need of.
    for (int n = 7; n <= 120; ++n)
      ASSERT_EQ(0, write_transfer_record(s, f, n, transfer({"NEW.ZIP", "10", "01 Jan 26", "Sam", "0", "New file"})));
  }
  disk.fill();
  EXPECT_TRUE(filelist({"A"}).kept("SYSOP"));
  EXPECT_EQ(saw().find("System Error #"), std::string::npos);
  EXPECT_EQ(listing('A'), old);
  const std::string log = read("ERROR.LOG");
  EXPECT_EQ(count_of(log, "Error - 61 at "), 1) << log;
  EXPECT_TRUE(log.ends_with(" - FILELIST - DIR-A.TXT not written\r\n")) << log;
}

TEST_F(ListingTest, TheMenuOffersTheSysopsSectionsAndRefusesTheRest) {
  s.st.transfer_access = 1 | 4;
  // B exists but its access bit is off, and D lies beyond the three sections: both are refused.
  // "?" brings the prompt again without a refusal, and X leaves. That makes two refusals and four
  // prompts.
  const Outcome o = filelist({"B", "D", "?", "X"});
  EXPECT_TRUE(o.kept("SYSOP"));
  EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
  const std::string out = saw();
  EXPECT_NE(out.find("\r\n[A] General Files\r\n[C] Mail Archives\r\n[!] All Sections\r\n[X] Exit to Sysop Menu\r\n"
                     "\r\nSelect Xfer Section > "),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Free Utilities"), std::string::npos);
  EXPECT_EQ(count_of(out, "Invalid command or not available."), 2);
  EXPECT_EQ(count_of(out, "Select Xfer Section > "), 4);
  EXPECT_FALSE(has_listing('B'));
}

}  // namespace
}  // namespace tw::testing
