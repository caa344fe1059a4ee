// PKZIP and PKUNZIP as the board runs them, read back the way the board
// reads them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "standins/tests/bomb_zip.h"
#include "standins/tests/tool_run.h"

namespace tw::testing {
namespace {

namespace fs = std::filesystem;

// Turns wall-clock fields into a time_t in the local zone. libzip writes a member's DOS date in
// local time too, so the hour given here is the hour the listing shows, whatever zone the test
// runs in.
std::time_t local_time(int y, int mo, int d, int h, int mi) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 1994 and 3 become 94 and 2.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  // A negative value lets mktime work out whether daylight saving applies on that date; a fixed 0
  // or 1 could shift the hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// One member for make_archive. The name goes in exactly as spelled, so hostile paths and lower
// case reach the tool unchanged, and a unix_type of 0 leaves the external attributes unset.
struct Stored {
  std::string name, bytes;
  mode_t unix_type = 0;  // S_IFLNK for a link member
};

// An archive of stored members, all dated 03-15-94 10:20.
void make_archive(const std::string& path, const std::vector<Stored>& members) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  // An ASSERT in a helper leaves the helper but not the calling test, which goes on and then fails
  // on the tool's result.
  ASSERT_NE(z, nullptr);
  for (const Stored& m : members) {
    // The last argument, 0, leaves the buffer with the caller. libzip reads it at zip_close, so
    // the members must outlive that call.
    zip_source_t* src = zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
    zip_int64_t i = zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_RAW);
    ASSERT_GE(i, 0) << m.name;
    auto idx = static_cast<zip_uint64_t>(i);
    // Storing without compression keeps both sizes equal, which is why the expected listing can
    // show 26 and 26 with a ratio of 0%.
    zip_set_file_compression(z, idx, ZIP_CM_STORE, 0);
    zip_file_set_mtime(z, idx, local_time(1994, 3, 15, 10, 20), 0);
    if (m.unix_type) {
      // The Unix mode sits in the upper 16 bits of the attributes: a link gives 0120777, or
      // 0xA1FF, and so 0xA1FF0000.
      zip_file_set_external_attributes(z, idx, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(m.unix_type | 0777) << 16);
    }
  }
  // Nothing reaches the disk until zip_close, so a failed write shows up here and not at the calls
  // above.
  ASSERT_EQ(zip_close(z), 0);
}

// Member name -> bytes.
std::map<std::string, std::string> archive_contents(const std::string& path) {
  std::map<std::string, std::string> out;
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  // An archive that can't be opened yields an empty map, so the caller's comparison fails with a
  // readable difference.
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    out[st.name] = bytes;
  }
  // The archive was opened just for reading, so it is dropped without the write step of zip_close.
  zip_discard(z);
  return out;
}

// The archive viewer's reading of the -vb listing.
struct ViewerListing {
  bool heading = false;
  std::vector<std::string> names, dates, lengths;
  std::string files, total;
};

// Reads the listing by fixed columns, counted from 1 with both ends included. Lines are skipped
// until "Name" stands in columns 48-51; after that, column 48 alone decides whether a line is a
// rule, the totals or a member.
ViewerListing read_like_viewer(const std::string& listing) {
  ViewerListing v;
  for (const std::string& line : split_lines(listing)) {
    if (!v.heading) {
      v.heading = columns(line, 48, 51) == "Name";
      continue;
    }
    if (columns(line, 48, 51) == "----") continue;
    // A member's name starts exactly in column 48, while the file count is set further right, so a
    // blank there marks the totals line. This test has to come before the member case, or the
    // totals would be taken for a file.
    if (columns(line, 48, 48) == " ") {
      v.files = trimmed(columns(line, 48, 59));
      v.total = trimmed(columns(line, 1, 7));
      continue;
    }
    // Twelve columns hold an 8.3 name. A longer one is cut, so LONGERNAME12.TXT is read as
    // LONGERNAME12.
    v.names.push_back(columns(line, 48, 59));
    v.dates.push_back(columns(line, 31, 38));
    v.lengths.push_back(trimmed(columns(line, 1, 7)));
  }
  return v;
}

// Checks the listing twice: byte for byte, then through read_like_viewer, so a layout change shows
// both what moved and whether the viewer's columns still hold. The lengths 26, 100 and 3 add up to
// the 129 in the totals.
TEST(Pkunzip, ListingHasTheColumnsTheViewerReads) {
  TempDir d;
  make_archive(d / "TEST.ZIP", {{"README.DOC", std::string(26, 'r')},
                                {"GAME.EXE", std::string(100, 'g')},
                                {"LONGERNAME12.TXT", "abc"}});
  ToolRun r = run_tool("PKUNZIP", {"-vb", d / "TEST.ZIP"}, d.path());
  ASSERT_EQ(r.status, 0) << r.out;
  std::string heading = d / "TEST.ZIP";
  // The heading is expected to show the archive's path in capitals, and the temporary directory's
  // own path may hold small letters.
  for (char& c : heading) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(r.out,
            "Searching ZIP: " + heading + "\r\n"
            "\r\n"
            " Length  Method     Size Ratio  Date    Time   Name\r\n"
            "-------  ------  ------- ---- --------  -----  ----\r\n"
            "     26  Stored       26   0% 03-15-94  10:20  README.DOC\r\n"
            "    100  Stored      100   0% 03-15-94  10:20  GAME.EXE\r\n"
            "      3  Stored        3   0% 03-15-94  10:20  LONGERNAME12.TXT\r\n"
            "-------          ------- ----                  ----\r\n"
            "    129              129   0%                   3\r\n");

  ViewerListing v = read_like_viewer(r.out);
  ASSERT_TRUE(v.heading);
  EXPECT_EQ(v.names, (std::vector<std::string>{"README.DOC", "GAME.EXE", "LONGERNAME12"}));
  EXPECT_EQ(v.dates, (std::vector<std::string>(3, "03-15-94")));
  EXPECT_EQ(v.lengths, (std::vector<std::string>{"26", "100", "3"}));
  EXPECT_EQ(v.files, "3");
  EXPECT_EQ(v.total, "129");
}

// The member mixes text with the bytes 01 and FF and has no final line end, so any translation or
// added line end would make the output differ from it.
TEST(Pkunzip, ViewWritesSevenHeadingLinesThenTheMemberAsStored) {
  TempDir d;
  const std::string text = "Line one\r\nLine two\r\n\x01\xff\r\nlast without end";
  make_archive(d / "DOCS.ZIP", {{"readme.doc", text}, {"OTHER.TXT", "x"}});
  // The viewer upper-cases the name typed and gives the archive's path.
  ToolRun r = run_tool("PKUNZIP", {"-c", d / "DOCS.ZIP", "README.DOC", ">", d / "TMP"}, d.path());
  EXPECT_EQ(r.status, 0);
  std::string out = read_file(d / "TMP");
  std::size_t after_heading = 0;
  // Each search starts just past the previous line end, so after seven rounds the offset points at
  // the member's first byte.
  for (int i = 0; i < 7; ++i) after_heading = out.find("\r\n", after_heading) + 2;
  // Matching offsets place the first "Member : " of the whole output inside the heading, followed
  // by the name as the archive spells it and not as it was typed.
  EXPECT_EQ(out.substr(0, after_heading).find("Member : readme.doc\r\n"), out.find("Member : "));
  EXPECT_EQ(out.substr(after_heading), text);

  ToolRun missing = run_tool("PKUNZIP", {"-c", d / "DOCS.ZIP", "NONE.TXT"}, d.path());
  EXPECT_NE(missing.status, 0);
  std::vector<std::string> lines = split_lines(missing.out);
  // A missing member still gets the seven heading lines, so the message is the eighth, at index 7.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_NE(lines[7].find("NONE.TXT"), std::string::npos);
}

// Mixes one plain member with names that climb out, nest, start at the root or are links. The good
// one must still be extracted although the run as a whole reports failure.
TEST(Pkunzip, ExtractsOnlyPlainMembersIntoTheTargetDirectory) {
  TempDir d;
  fs::create_directory(d / "WORK");
  write_file(d / "outside.txt", "keep me");
  // A link already in the target named like a member is replaced, not
  // written through.
  fs::create_symlink(d / "outside.txt", d / "WORK/GOOD.TXT");
  make_archive(d / "BAD.ZIP", {{"good.txt", "good"},
                               {"../EVIL.TXT", "escaped"},
                               {"..\\WIN.TXT", "escaped"},
                               {"SUB/INNER.TXT", "nested"},
                               {"/ABS.TXT", "absolute"},
                               {"..", "dots"},
                               {"LINK.TXT", d / "outside.txt", S_IFLNK}});
  ToolRun r = run_tool("PKUNZIP", {d / "BAD.ZIP", d / "WORK"}, d.path());
  EXPECT_NE(r.status, 0) << "refusals are reported";
  for (const char* refused : {"../EVIL.TXT", "..\\WIN.TXT", "SUB/INNER.TXT", "/ABS.TXT", "LINK.TXT"}) {
    EXPECT_NE(r.out.find(std::string("Refused: ") + refused), std::string::npos) << refused << "\n" << r.out;
  }
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(d / "WORK")) written.push_back(e.path().filename());
  // Comparing the whole directory also catches a SUB directory or a link left behind by a refused
  // member. It shows too that good.txt is written in capitals.
  EXPECT_EQ(written, std::vector<std::string>{"GOOD.TXT"});
  EXPECT_FALSE(fs::is_symlink(d / "WORK/GOOD.TXT"));
  EXPECT_EQ(read_file(d / "WORK/GOOD.TXT"), "good");
  // Writing through the link would have put "good" into this file.
  EXPECT_EQ(read_file(d / "outside.txt"), "keep me");
  // From WORK, a "../" name would land in the directory above, so that is where escaped files are
  // looked for, in both spellings of EVIL.TXT.
  for (const char* escaped : {"EVIL.TXT", "evil.txt", "WIN.TXT", "ABS.TXT"}) EXPECT_FALSE(fs::exists(d / escaped));
  EXPECT_FALSE(fs::exists("/ABS.TXT"));
}

TEST(Pkunzip, ExtractsOneNamedMemberOrTheWholeArchive) {
  TempDir d;
  fs::create_directory(d / "WORK");
  fs::create_directory(d / "ALL");
  make_archive(d / "DOCS.ZIP", {{"readme.doc", "hello"}, {"EMAIL1.ZIP", "inner"}});

  // The viewer's form: "PKUNZIP -x ARCHIVE MEMBER WORK_DIR".
  ToolRun one = run_tool("PKUNZIP", {"-x", d / "DOCS.ZIP", "README.DOC", d / "WORK"}, d.path());
  EXPECT_EQ(one.status, 0) << one.out;
  EXPECT_EQ(read_file(d / "WORK/README.DOC"), "hello");
  EXPECT_FALSE(fs::exists(d / "WORK/EMAIL1.ZIP"));

  // The mailbox archive's form: "PKUNZIP ARCHIVE DIRECTORY", the archive
  // named without its extension.
  ToolRun all = run_tool("PKUNZIP", {d / "DOCS", d / "ALL"}, d.path());
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_EQ(read_file(d / "ALL/README.DOC"), "hello");
  EXPECT_EQ(read_file(d / "ALL/EMAIL1.ZIP"), "inner");

  // A target that does not exist writes nothing anywhere.
  ToolRun lost = run_tool("PKUNZIP", {"-x", d / "DOCS.ZIP", "README.DOC", d / "NOWHERE"}, d.path());
  EXPECT_NE(lost.status, 0);
  // The working directory is where a member might land if the bad target were ignored.
  EXPECT_FALSE(fs::exists(d / "README.DOC"));
}

// A zip bomb: a member the disk cannot take is refused before a byte of it
// is written (PKUNZIP's disk-full status), and one that unpacks to more
// than it states stops where it lied.
TEST(Pkunzip, ExtractsNoMemberTheDiskCannotTakeOrThatOutgrowsItsSize) {
  struct Case {
    const char* what;
    // The size written into the archive's headers, whatever the data really unpacks to.
    std::uint64_t stated;
    int status;
    const char* refusal;
  } cases[] = {
      {"a petabyte stated", 1ull << 50, 50, "Refused: BOMB.TXT (not enough disk space)"},
      {"a kilobyte stated, 26 megabytes unpacked", 1000, 1, "Refused: BOMB.TXT ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    fs::create_directory(d / "WORK");
    // 100000 copies unpack to 32 + 100000 * 258 = 25,800,032 bytes, far beyond the 1000 stated in
    // the second case.
    write_bomb_zip(d / "BOMB.ZIP", "BOMB.TXT", 100000, c.stated);
    ToolRun r = run_tool("PKUNZIP", {"-x", d / "BOMB.ZIP", "BOMB.TXT", d / "WORK"}, d.path());
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.refusal), std::string::npos) << r.out;
    // The second case may fail after output has begun, so an empty directory also means that no
    // partial file is left.
    EXPECT_TRUE(fs::is_empty(d / "WORK"));
  }
}

TEST(Pkzip, MoveCreatesReplacesAndDeletesTheSourcesAfterwards) {
  TempDir d;
  fs::create_directory(d / "WORK");
  write_file(d / "WORK/readme.doc", "first");
  write_file(d / "WORK/OTHER.TXT", "other");
  // A name without extension gets ".ZIP".
  ToolRun first = run_tool("PKZIP", {"-m", d / "WORK\\TARN1", d / "WORK\\readme.doc"}, d.path());
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_FALSE(fs::exists(d / "WORK/readme.doc"));
  // The source is readme.doc on disk but README.DOC in the archive. The second run relies on this,
  // since its capital name must replace the same member.
  EXPECT_EQ(archive_contents(d / "WORK/TARN1.ZIP"), (std::map<std::string, std::string>{{"README.DOC", "first"}}));

  // The same name again replaces the member; a new one is added.
  write_file(d / "WORK/README.DOC", "second");
  ToolRun again = run_tool("PKZIP", {"-m", d / "WORK/TARN1", d / "WORK/README.DOC", d / "WORK/OTHER.TXT"}, d.path());
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(archive_contents(d / "WORK/TARN1.ZIP"),
            (std::map<std::string, std::string>{{"README.DOC", "second"}, {"OTHER.TXT", "other"}}));
  EXPECT_FALSE(fs::exists(d / "WORK/README.DOC"));
  EXPECT_FALSE(fs::exists(d / "WORK/OTHER.TXT"));
}

TEST(Pkzip, WildCardsTakeEveryMatchButTheArchiveItself) {
  TempDir d;
  fs::create_directory(d / "MAIL");
  fs::create_directory(d / "WORK");
  for (const char* n : {"0012.001", "0012.002", "0013.001"}) write_file(d / ("MAIL/" + std::string(n)), n);
  ToolRun letters = run_tool("PKZIP", {"-m", d / "WORK\\EMAIL2.ZIP", d / "MAIL\\0012.*"}, d.path());
  ASSERT_EQ(letters.status, 0) << letters.out;
  EXPECT_EQ(archive_contents(d / "WORK/EMAIL2.ZIP"),
            (std::map<std::string, std::string>{{"0012.001", "0012.001"}, {"0012.002", "0012.002"}}));
  // The move deletes what it packed, so a file outside the pattern has to survive.
  EXPECT_TRUE(fs::exists(d / "MAIL/0013.001"));

  write_file(d / "WORK/EMAIL1.ZIP", "older inner archive");
  // EMAIL*.ZIP also matches EMAIL2.ZIP, the archive being written. Taking it in would put the
  // archive inside itself, and the move would then delete it.
  ToolRun inner = run_tool("PKZIP", {"-m", d / "WORK\\EMAIL2", d / "WORK\\EMAIL*.ZIP"}, d.path());
  ASSERT_EQ(inner.status, 0) << inner.out;
  auto contents = archive_contents(d / "WORK/EMAIL2.ZIP");
  EXPECT_EQ(contents.count("EMAIL1.ZIP"), 1u);
  EXPECT_EQ(contents.count("EMAIL2.ZIP"), 0u);
  EXPECT_TRUE(fs::exists(d / "WORK/EMAIL2.ZIP"));
}

// Sources may be deleted only once the archive has been written. Here the target exists but is no
// ZIP file, so both files must come through unchanged.
TEST(Pkzip, AFailedArchiveKeepsTheSources) {
  TempDir d;
  write_file(d / "NOTZIP.ZIP", "this is not an archive");
  write_file(d / "LETTER.TXT", "keep");
  ToolRun r = run_tool("PKZIP", {"-m", d / "NOTZIP.ZIP", d / "LETTER.TXT"}, d.path());
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(read_file(d / "LETTER.TXT"), "keep");
  EXPECT_EQ(read_file(d / "NOTZIP.ZIP"), "this is not an archive");
}

}  // namespace
}  // namespace tw::testing
