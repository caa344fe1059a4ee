// The on-screen listing of a transfer section.
#include "core/xfer_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/tests/io_test_support.h"

namespace tw {
namespace {

using Lines = std::vector<Text>;
using namespace std::string_literals;

// The lines are returned in the order of the file: name, size, date, uploader, downloads and three
// description lines. The parameters stand in another order, so that the ones tests change most
// come first. Two blanks make a description line that is not listed.
Lines record(Text name, Text d1 = "A file", Text uploader = "MARY JONES", Text date = "01 Dec 26", Text d2 = "  ",
             Text d3 = "  ") {
  return {std::move(name), "1000", std::move(date), std::move(uploader), "2", std::move(d1), std::move(d2),
          std::move(d3)};
}

TransferRecord transfer(const Lines& lines) {
  TransferRecord r;
  r.lines = lines;
  return r;
}

// Three sections, each with a directory of its own, and a caller who may use them all. Pausing is
// off so that a listing runs through without waiting for a key.
class XferListingTest : public testing::IoTest {
 protected:
  testing::TempDir dir;

  XferListingTest() {
    go_local();
    s.st.auto_pause = 0;
    s.st.line_count = 1;
    s.st.section_count = 3;
    // Sections count from 1, so place 0 is only a filler.
    const char* names[] = {"", "General", "Utilities", "Archives"};
    for (int k = 1; k <= 3; ++k) {
      const std::string sub = std::string(1, static_cast<char>('A' + k - 1));
      std::filesystem::create_directory(dir.file(sub));
      s.st.section_dirs[static_cast<std::size_t>(k)] = dir.file(sub);
      s.st.section_names[static_cast<std::size_t>(k)] = names[k];
    }
    // One bit for each section: 1 for A, 2 for B and 4 for C, together 7.
    s.st.transfer_access = 7;
    s.st.current_section = 1;
    s.st.caller_name = "JOHN DOE";
  }

  // Records are built to the fixed length and joined without anything between them. A record that
  // cannot be built fails the test here, not later in the listing.
  void write_section(int section, const std::vector<Lines>& records) const {
    std::string bytes;
    for (const auto& r : records) {
      std::string rec;
      EXPECT_TRUE(build_record(r, TRANSFER_RECORD_LENGTH, rec));
      bytes += rec;
    }
    const std::string sub(1, static_cast<char>('A' + section - 1));
    dir.write(sub + "/XFERFILE.DAT", bytes);
  }
};

TEST_F(XferListingTest, DirectoryLineKeepsItsColumnsAndWritesLongValuesWhole) {
  // 39 is the width of everything before the description, so a further line begins right under the
  // first.
  const Text blanks39(39, ' ');
  EXPECT_EQ(directory_line_texts(transfer(record("README.TXT", "Read me first", "X", "01 Jan 26", "  ", "Part two")), 3),
            (Lines{"3   README.TXT      1000 01 Jan 26   2 Read me first", blanks39 + "Part two"}));
  // A name of 13 characters or more and a size of more than 7 digits are
  // not cut; the line is still printed.
  Lines big = record("VERYLONGNAME1.ZIP", "Big");
  // Nine digits are two more than the size column holds. Together with the long name, no blank is
  // left between the two.
  big[1] = "123456789";
  EXPECT_EQ(directory_line_texts(transfer(big), 12), (Lines{"12  VERYLONGNAME1.ZIP123456789 01 Dec 26   2 Big"}));
  // Description lines of two characters or beginning with two blanks stay
  // off the listing.
  EXPECT_EQ(directory_line_texts(transfer(record("A.ZIP", "x", "X", "01 Dec 26", "ab", "  indented")), 1).size(), 1u);
  EXPECT_EQ(directory_line_texts(transfer(record("A.ZIP", "x", "X", "01 Dec 26", "  ", "abc")), 1),
            (Lines{"1   A.ZIP           1000 01 Dec 26   2 x", blanks39 + "abc"}));
}

TEST_F(XferListingTest, PrivateAndHeldUploadsAreShownOnlyToThoseTheyAreFor) {
  struct Case {
    const char* what;
    const char* caller;
    bool sysop_session;
    int access;
    Text description;
    Text uploader;
    bool shown;
  };
  const Case cases[] = {
      {"the one it is meant for", "JOHN SMITH", false, 1, "!!JOHN SMITH", "MARY JONES", true},
      {"meant for, in another case", "John Smith", false, 1, "!!JOHN SMITH", "MARY JONES", true},
      {"marked in another case", "JOHN SMITH", false, 1, "!!john smith", "MARY JONES", true},
      {"marked with blanks after the name", "John Smith", false, 1, "!!John Smith  ", "MARY JONES", true},
      {"marked for a longer name", "John Smith", false, 1, "!!John Smithers", "MARY JONES", false},
      {"its uploader", "MARY JONES", false, 1, "!!JOHN SMITH", "MARY JONES", true},
      {"the uploader's name compares exactly", "MARY JONES", false, 1, "!!JOHN SMITH", "Mary Jones", false},
      {"the sysop", "SYSOP NAME", true, 1, "!!JOHN SMITH", "MARY JONES", true},
      {"the sysop logged on by name", "SYSOP NAME", false, 1, "!!JOHN SMITH", "MARY JONES", true},
      {"anybody else", "BOB BROWN", false, 32767, "!!JOHN SMITH", "MARY JONES", false},
      {"held, full access", "BOB BROWN", false, 32767, "!Not checked yet", "MARY JONES", true},
      {"held, its uploader", "MARY JONES", false, 16383, "!Not checked yet", "MARY JONES", false},
      {"public", "BOB BROWN", false, 0, "A file", "MARY JONES", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.st.caller_name = c.caller;
    s.st.sysop_session = c.sysop_session ? TRUE_FLAG : FALSE_FLAG;
    s.st.access_word = c.access;
    EXPECT_EQ(record_shown_to_caller(s, transfer(record("F.ZIP", c.description, c.uploader))), c.shown);
  }
}

TEST_F(XferListingTest, PlainListingShowsHeadingRecordsAndLeavesTheCounterPastTheEnd) {
  write_section(1, {record("ONE.ZIP", "First", "X", "01 Dec 26", "  ", "More about it"), record("TWO.ZIP", "Second")});
  list_download_directory(s);
  const Text expected = "\r\nDownload Directory - General Files - Section A\r\n"
                        "\r\n#   Filename       Bytes  UL Date  DLs Description\r\n" +
                        Text(78, '-') + "\r\n" +
                        "1   ONE.ZIP         1000 01 Dec 26   2 First\r\n" + Text(39, ' ') + "More about it\r\n" +
                        "2   TWO.ZIP         1000 01 Dec 26   2 Second\r\n";
  EXPECT_EQ(console.output, expected);
  EXPECT_EQ(s.listed_count, 2);
  // One past the last record, as after a finished loop; transfer_lines still holds the last record
  // read.
  EXPECT_EQ(s.st.loop_index, 3);
  EXPECT_EQ(s.st.transfer_lines[1], "TWO.ZIP");
  // 1 + 5 for the heading + 2 lines of record 1 + 1 of record 2.
  EXPECT_EQ(s.st.line_count, 9);
  EXPECT_EQ(s.st.current_section, 1);
}

// An uploader writes the description: nothing in it may make the sysop's
// or a caller's terminal answer or reset, while its CP437 stays.
TEST_F(XferListingTest, UploadersDescriptionsReachBothScreensFiltered) {
  s.st.local_session = FALSE_FLAG;
  write_section(1, {record("EVIL.ZIP", "Cool\x1b]0;owned\x07 \x1b[6ntool\x1b" "c \xdb\xb2", "X", "01 Dec 26",
                           "more \x1b[0;3Jhere", "\x1bP$qm\x1b\\last")});
  list_download_directory(s);
  const Text shown = "1   EVIL.ZIP        1000 01 Dec 26   2 Cool tool \xdb\xb2\r\n" + Text(39, ' ') + "more here\r\n" +
                     Text(39, ' ') + "last\r\n";
  EXPECT_TRUE(console.output.ends_with(shown)) << console.output;
  EXPECT_EQ(console.output.find('\x1b'), Text::npos);
  // The caller gets the same lines, each embedded LF as NUL.
  EXPECT_TRUE(line.sent.ends_with("2 Cool tool \xdb\xb2\r\n\0"s + Text(39, ' ') + "more here\r\n\0"s + Text(39, ' ') +
                                  "last\r\n"))
      << line.sent;
  EXPECT_EQ(line.sent.find('\x1b'), Text::npos);
}

TEST_F(XferListingTest, SectionWithNothingToShowPrintsNoHeading) {
  // Three records, left out for three reasons: a blank name, a private mark for somebody else, and
  // a held upload.
  write_section(1, {record(" ", " ", " "), record("PRIV.ZIP", "!!BOB BROWN"), record("HELD.ZIP", "!Held")});
  list_download_directory(s);
  EXPECT_EQ(console.output, "");
  EXPECT_EQ(s.listed_count, 0);
  // A missing transfer file is created empty and lists nothing.
  s.st.current_section = 2;
  list_download_directory(s);
  EXPECT_EQ(console.output, "");
  EXPECT_TRUE(dir.has("B/XFERFILE.DAT"));
}

// The since date is 1 December 2026, and NEW.ZIP of that very day is listed while OLD.ZIP of the
// day before is not. OLDEST.ZIP would win as a plain number, 991224 against 261201. DIR-A.TXT is
// the newest of all and still stays out.
TEST_F(XferListingTest, NewFilesModeLeavesOutOlderRecordsAndTheListingsOwnRecord) {
  write_section(1, {record("OLD.ZIP", "Old", "X", "30 Nov 26"), record("NEW.ZIP", "New", "X", "01 Dec 26"),
                    record("OLDEST.ZIP", "Oldest", "X", "24 Dec 99"),
                    record("DIR-A.TXT", "Listing of this directory", "X", "27 Dec 26")});
  s.new_files_mode = 1;
  s.st.since_date = 261201;
  list_download_directory(s);
  EXPECT_NE(console.output.find("\r\nNew Download Directory - General Files - Section A\r\n"), Text::npos);
  EXPECT_NE(console.output.find("NEW.ZIP"), Text::npos);
  EXPECT_EQ(console.output.find("OLD.ZIP"), Text::npos);
  EXPECT_EQ(console.output.find("OLDEST.ZIP"), Text::npos);  // 1999
  EXPECT_EQ(console.output.find("DIR-A.TXT"), Text::npos);
  EXPECT_EQ(s.listed_count, 1);
}

TEST_F(XferListingTest, SearchFindsTextInEveryDescriptionLineAndMarksItInColour3) {
  use_colour();
  write_section(1, {record("A.ZIP", "Nothing here"), record("B.ZIP", "Tools", "X", "01 Dec 26", "by John Smith"),
                    record("C.ZIP", "Misc", "X", "01 Dec 26", "  ", "smithing guide")});
  s.search_mode = 1;
  s.new_files_mode = 1;  // search mode names the heading
  s.st.since_date = 0;
  s.st.file_name = "SMITH";
  list_download_directory(s);
  const Text& out = console.output;
  EXPECT_NE(out.find("Search Download Directory - General Files"), Text::npos);
  EXPECT_EQ(out.find("A.ZIP"), Text::npos);
  EXPECT_NE(out.find("by John " + bright_yellow(s) + "Smith" + bright_cyan(s)), Text::npos);
  EXPECT_NE(out.find(bright_yellow(s) + "smith" + bright_cyan(s) + "ing guide"), Text::npos);
  // Counted once per record by each mode that is on.
  EXPECT_EQ(s.listed_count, 5);
}

TEST_F(XferListingTest, AllSectionsListsEveryUsableSectionUnderItsOwnHeading) {
  // The names come out as L.ZIP, M.ZIP and N.ZIP, one for each section.
  for (int k = 1; k <= 3; ++k) write_section(k, {record(std::string(1, static_cast<char>('K' + k)) + ".ZIP")});
  // Without the bit for 2, section B is closed and must be passed over without ending the run.
  s.st.transfer_access = 1 | 4;
  s.st.current_section = 0;
  s.st.all_sections = TRUE_FLAG;
  list_download_directory(s);
  EXPECT_NE(console.output.find("General Files - Section A"), Text::npos);
  EXPECT_EQ(console.output.find("Section B"), Text::npos);
  EXPECT_NE(console.output.find("Archives Files - Section C"), Text::npos);
  EXPECT_NE(console.output.find("N.ZIP"), Text::npos);
  EXPECT_EQ(s.listed_count, 2);
  // After a run through all sections the current section is 0 again, as it was before.
  EXPECT_EQ(s.st.current_section, 0);

  // From section 0 without all_sections: the first usable section only.
  console.output.clear();
  s.st.all_sections = FALSE_FLAG;
  s.st.heading_done = FALSE_FLAG;
  // A is closed now, so B is the first usable section. Unlike the run through all, this one leaves
  // the section it found as the current one.
  s.st.transfer_access = 2 | 4;
  list_download_directory(s);
  EXPECT_NE(console.output.find("Section B"), Text::npos);
  EXPECT_EQ(console.output.find("Section C"), Text::npos);
  EXPECT_EQ(s.st.current_section, 2);
}

TEST_F(XferListingTest, AbortInTheFirstSectionEndsTheWholeListing) {
  write_section(1, {record("ONE.ZIP"), record("TWO.ZIP")});
  // Section C has something to list, so the absence of its heading proves that the abort ended the
  // run.
  write_section(3, {record("THREE.ZIP")});
  s.st.current_section = 0;
  s.st.all_sections = TRUE_FLAG;
  // The page is full after the first record; the more-prompt takes one
  // blank and the second aborts.
  s.st.auto_pause = 1;
  // The count starts at 1, the heading adds 5 and the first record 1, which reaches 7 just before
  // TWO.ZIP.
  s.st.page_length = 7;
  clock.at(1, "  ", true);
  list_download_directory(s);
  EXPECT_NE(console.output.find("ONE.ZIP"), Text::npos);
  EXPECT_NE(console.output.find("- ABORTED -"), Text::npos);
  EXPECT_EQ(console.output.find("TWO.ZIP"), Text::npos);
  EXPECT_EQ(console.output.find("Section C"), Text::npos);
  EXPECT_EQ(s.st.current_section, 0);
}

// A long section for a caller on the line: every third file with a second
// description line.
class LongListingTest : public XferListingTest {
 protected:
  static constexpr int kFiles = 1000;
  std::vector<Text> pieces;  // what each write to the line held

  LongListingTest() {
    s.st.local_session = FALSE_FLAG;
    std::vector<Lines> records;
    for (int n = 1; n <= kFiles; ++n)
      records.push_back(record("FILE" + std::to_string(n) + ".ZIP", "Utility number " + std::to_string(n), "X",
                               "01 Dec 26", n % 3 == 0 ? "with its documentation" : "  "));
    write_section(1, records);
    line.on_write = [this](std::string_view bytes) { pieces.emplace_back(bytes); };
  }
  // Files named in one write.
  static std::size_t files_in(const Text& piece) {
    std::size_t n = 0;
    for (std::size_t at = piece.find(".ZIP"); at != Text::npos; at = piece.find(".ZIP", at + 1)) ++n;
    return n;
  }
};

// On a line that takes what it is given at once the listing goes in large
// pieces, and both screens get byte for byte what a line at a time gives.
TEST_F(LongListingTest, ListingInPiecesSendsTheBytesOfALineAtATime) {
  list_download_directory(s);
  // The same listing a line at a time: the heading, then each record's
  // lines printed as one text.
  testing::ScriptedClock clock2;
  FakeConsole console2;
  FakeSerialLine line2;
  Session one_by_one{clock2, console2, line2};
  one_by_one.st = s.st;
  one_by_one.st.heading_done = FALSE_FLAG;
  show_directory_header(one_by_one);
  std::vector<Text> lines;
  for (int n = 1; n <= kFiles; ++n) {
    TransferRecord rec;
    rec.lines = record("FILE" + std::to_string(n) + ".ZIP", "Utility number " + std::to_string(n), "X", "01 Dec 26",
                       n % 3 == 0 ? "with its documentation" : "  ");
    lines = directory_line_texts(rec, n);
    Text text = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) text += s.st.crlf + lines[i];
    print_line(one_by_one, text);
  }
  EXPECT_TRUE(console.output == console2.output);
  EXPECT_TRUE(line.sent == line2.sent);
  EXPECT_EQ(console.output.size(), console2.output.size());
  EXPECT_EQ(line.sent.size(), line2.sent.size());
  // 1,333 lines in a few dozen writes a side.
  EXPECT_LT(pieces.size(), 40u);
  EXPECT_LT(console.writes, 40);
}

// A key is looked for after every piece: the caller's abort is seen before
// the next piece goes.
TEST_F(LongListingTest, AbortKeyIsSeenWithinOnePiece) {
  constexpr std::size_t kSeen = 12;  // the caller aborts on seeing this piece
  line.on_write = [this](std::string_view bytes) {
    pieces.emplace_back(bytes);
    if (pieces.size() == kSeen) line.type(" ");
  };
  list_download_directory(s);
  ASSERT_EQ(pieces.size(), kSeen + 1);
  EXPECT_GT(files_in(pieces[kSeen - 1]), 1u);  // a piece of many lines
  EXPECT_NE(pieces[kSeen].find("- ABORTED -"), Text::npos);
  EXPECT_EQ(files_in(pieces[kSeen]), 0u);
  EXPECT_EQ(s.st.output_aborted, 1);
}

// A line that sends at its own pace (a modem at 2400 baud, 240 bytes a
// second) takes a piece of one record at a time, even after the pieces
// had grown while it kept up.
TEST_F(LongListingTest, SlowLineFallsBackToOneRecordAPiece) {
  constexpr std::size_t kSlowFrom = 14;
  line.on_write = [this](std::string_view bytes) {
    pieces.emplace_back(bytes);
    if (pieces.size() > kSlowFrom) clock.advance(static_cast<double>(bytes.size()) / 240);
  };
  list_download_directory(s);
  ASSERT_GT(pieces.size(), kSlowFrom + 100);
  EXPECT_GT(files_in(pieces[kSlowFrom]), 10u);  // large while the line kept up
  // Each slow piece halves the next until one record goes at a time.
  for (std::size_t i = kSlowFrom + 1; i < kSlowFrom + 8; ++i) EXPECT_LE(files_in(pieces[i]), files_in(pieces[i - 1]));
  for (std::size_t i = kSlowFrom + 8; i < pieces.size(); ++i) ASSERT_EQ(files_in(pieces[i]), 1u) << i;
  EXPECT_NE(line.sent.find("1000FILE1000.ZIP"), Text::npos);
}

}  // namespace
}  // namespace tw
