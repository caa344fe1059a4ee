// User file, key file, transfer file and passwords.
#include "core/records.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/errors.h"
#include "core/tests/board_dir_fixture.h"
#include "core/text_util.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Checks the user, key, sysop and transfer records, the stored passwords and the newest-first logs
// against real files in a board directory. Most tests take one path: put lays down exact bytes, a
// board routine runs on the session s, and slurp, a session field or a record read back shows what
// changed. write_keys ties a key file to a user file for the name lookups. Some routines report
// failure by their return value, some through last_error, some by both, so several tests set
// last_error to 0 first to keep an older error from passing for the new one. Two helpers outside
// the fixture work out record sizes and rewritten logs independently of the board's own routines.
class RecordsTest : public testing::BoardDirTest {
 protected:
  // USERFILE.KEY from its key names, records 101, 102, ..., and the user
  // records they point at, each bearing its key's name (or `names`).
  void write_keys(const std::vector<std::string>& keys, std::vector<std::string> names = {}) {
    std::string bytes;
    // The hundred blank records keep key positions and user record numbers apart: key record 2
    // points at user record 102, so a lookup that returned the position instead of the stored
    // number would fail.
    put("USERFILE.DAT", std::string(100 * USER_RECORD_LENGTH, ' '));  // records 1-100 free
    files::RecordFile users = open_user_file(s);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::string record;
      EXPECT_TRUE(build_key_record({keys[i], static_cast<int>(101 + i)}, record));
      bytes += record;
      UserRecord user;
      // names may be shorter than keys. An entry without a name of its own gets its key's, which
      // is the normal state of a board whose key file is up to date.
      user.line(1) = i < names.size() ? names[i] : keys[i];
      EXPECT_EQ(write_user_record(s, users, static_cast<std::int64_t>(101 + i), user), 0);
    }
    put("USERFILE.KEY", bytes);
  }
};

// One lookup and its expected outcome. result is a user record number (101 and up, or 0 for not
// found), while probes holds positions in the key file, so the two never share a value except by
// being absent.
struct LookupCase {
  const char* what;
  std::vector<std::string> keys;
  std::string sought;
  int result;                       // loop_index
  std::vector<std::int64_t> probes;  // the key records read, in order
  std::vector<std::string> names = {};  // the records' names when not their keys'
};

// The search halves the key file, then looks one key earlier after a prefix match, because a whole
// name sorts before a longer one. With the four johns, "John Smith" probes key 2, JOHN SMITHERS,
// which only begins with it, then key 1, the whole name, and gives 101. "smith" probes key 2,
// SMITH ANN, then key 1, ADAMS JOE, and falls back to 102. A key counts only if its user record
// bears the same name, so a stale key gives 0 or passes the search on to the next equal key.
TEST_F(RecordsTest, LookUpUserKeyFindsTheWholeNameBeforeALongerOne) {
  const std::vector<std::string> three = {"ADAMS JOE", "SMITH ANN", "SMITH BOB"};
  const std::vector<std::string> johns = {"JOHN SMITH", "JOHN SMITHERS", "MARY JONES", "PAULA BROWN"};
  const LookupCase cases[] = {
      {"SMITH finds SMITH ANN", three, "smith", 102, {2, 1}},
      {"a whole name", three, "Smith Bob", 103, {2, 3}},
      {"a name before every key", three, "AARON", 0, {2, 1}},
      {"a name after every key", three, "ZORRO", 0, {2, 3}},
      {"an empty key file", {}, "SMITH", 0, {}},
      {"a one-record key file is probed once", {"SMITH ANN"}, "JONES", 0, {1}},
      {"JOHN finds JOHN SMITH", {"ADAMS JOE", "JOHN SMITH", "ZED ZED"}, "JOHN", 102, {2, 1}},
      {"blank keys never match a name", {" ", " ", "BOB BROWN"}, "A", 0, {2, 3}},
      {"blank keys sort first", {" ", " ", "BOB BROWN", "CARL COX"}, "CARL", 104, {2, 3, 4}},
      {"JOHN SMITH is not JOHN SMITHERS", johns, "John Smith", 101, {2, 1}},
      {"JOHN SMITHERS is still his own", johns, "John Smithers", 102, {2, 1}},
      {"a key whose record now holds another name", {"ANN LEE"}, "Ann Lee", 0, {1}, {"Bob Stone"}},
      {"the record that bears the key out", {"ANN LEE", "ANN LEE"}, "Ann Lee", 102, {1, 2}, {"Bob Stone", "Ann Lee"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_keys(c.keys, c.names);
    s.st.lookup_name = c.sought;
    look_up_user_key(s);
    EXPECT_EQ(s.st.loop_index, c.result);
    EXPECT_EQ(s.st.lookup_name, upper_case_text(c.sought));
    // The probe list pins the number and order of reads as well as the answer, so a change to a
    // plain scan would fail here even with the right results.
    EXPECT_EQ(last_key_probes(), c.probes);
  }
}

// No key file was put down, so its absence afterwards shows that the empty name returned before
// anything could create one.
TEST_F(RecordsTest, LookUpUserKeyOfAnEmptyNameOpensNothing) {
  s.st.lookup_name = "";
  look_up_user_key(s);
  EXPECT_EQ(s.st.loop_index, 0);
  EXPECT_FALSE(fs::exists(path("USERFILE.KEY")));
}

// The session is a remote one here, yet error 76 must appear on the console alone: the caller's
// line stays empty. The lookup still ends with loop_index 0, the same as for a name not found.
TEST_F(RecordsTest, KeyFileThatCannotBeOpenedShowsTheNumberLocallyOnly) {
  board_dir(s.st) = dir + "/MISSING";
  s.st.local_session = FALSE_FLAG;
  s.st.lookup_name = "SMITH";
  look_up_user_key(s);
  EXPECT_EQ(s.st.loop_index, 0);
  EXPECT_EQ(s.st.last_error, ERR_PATH_NOT_FOUND);
  EXPECT_NE(console.output.find("76"), std::string::npos);
  EXPECT_EQ(line.sent, "");
}

TEST_F(RecordsTest, KeyRecordNumbersReadAsPlainNumbers) {
  EXPECT_EQ(parse_key_record("SMITH ANN\r\n 12 \r\n").record_number, 12);
  EXPECT_EQ(parse_key_record("smith ann\r\n12\r\n").key_name, "SMITH ANN");
  EXPECT_EQ(parse_key_record(std::string(30, '\0')).record_number, 0);
  std::string record;
  ASSERT_TRUE(build_key_record({std::string(20, 'N'), 3500}, record));
  // Twenty characters of name, a line end, the number with a blank on each side and another line
  // end make exactly 30 bytes for a four-digit number. A name of 21 characters is refused, not
  // cut, since a cut key would no longer equal its user's name.
  EXPECT_EQ(record.substr(0, 30), std::string(20, 'N') + "\r\n 3500 \r\n");
  EXPECT_FALSE(build_key_record({std::string(21, 'N'), 3500}, record));
}

// A sound key file has one whole record per user, and its numbers use each of 1 to users once. Of
// two keys with the same number the later one is reported, so " 1 " twice blames record 2, while a
// number above the user count blames its own record.
TEST(KeyFileFault, OneWholeKeyRecordForEachUser) {
  const auto key = [](const std::string& name, const std::string& number) {
    std::string r = name + "\r\n" + number + "\r\n";
    r.resize(KEY_RECORD_LENGTH, '\0');
    return r;
  };
  const std::string sound = key(" ", " 2 ") + key("ANN LEE", " 1 ");
  const struct {
    std::string bytes;
    std::int64_t users;
    const char* fault;
  } cases[] = {
      {sound, 2, ""},
      {"", 0, ""},
      {sound + "ANN", 2, "it ends in a partial record"},
      {sound, 3, "it has 2 records for 3 users"},
      {key("ANN LEE", " 1 ") + key("BOB", " 1 "), 2, "key record 2 is garbled"},  // a user twice
      {key("ANN LEE", " 3 ") + key("BOB", " 1 "), 2, "key record 1 is garbled"},  // no such user
      {key("ANN LEE", " x ") + key("BOB", " 1 "), 2, "key record 1 is garbled"},
      {std::string(KEY_RECORD_LENGTH, '\0') + key("BOB", " 1 "), 2, "key record 1 is garbled"},
      {key("ANN LEE", " 2") + key("BOB", " 1 "), 2, ""},  // blanks around the number are the writer's
  };
  for (const auto& c : cases) EXPECT_EQ(key_file_fault(c.bytes, c.users), c.fault) << c.bytes;
  EXPECT_EQ(sorted_user_records(0), 0);
  // A trailing part counts as a record from half its length on: 767 bytes give 1 record, 768 bytes
  // give 2.
  EXPECT_EQ(sorted_user_records(512 + 255), 1);
  EXPECT_EQ(sorted_user_records(512 + 256), 2);
}

// A record is free when its name has four characters or fewer, so "BOBS" may be overwritten but
// "AL AS" may not. The first free record wins; with none free the answer is one past the last, 3
// for a file of two users.
TEST_F(RecordsTest, FindFreeUserRecord) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int result;
  } cases[] = {
      {"an empty user file", {}, 1},
      {"every record in use", {"ALAN ASH", "BOB BROWN"}, 3},
      {"a deleted record", {"ALAN ASH", " ", "CARL COX"}, 2},
      {"a name of four characters", {"ALAN ASH", "BOBS", "CARL COX"}, 2},
      {"five characters are in use", {"AL AS", "BOBS"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Records of an earlier case would otherwise stay in the file past the end of a shorter one
    // and could change which record is found first.
    fs::remove(path("USERFILE.DAT"));
    {
      files::RecordFile f = open_user_file(s);
      for (std::size_t i = 0; i < c.names.size(); ++i) {
        UserRecord r;
        r.line(1) = c.names[i];
        ASSERT_EQ(write_user_record(s, f, static_cast<std::int64_t>(i + 1), r), 0);
      }
    }
    console.output.clear();
    find_free_user_record(s);
    EXPECT_EQ(s.st.loop_index, c.result);
    EXPECT_EQ(console.output, "\r\nSearching for an empty file... ");
  }
}

// The 37 lines of a user record whose bytes, line ends included, add up
// to `total`; line 8 already in stored form.
UserRecord user_record_of(std::size_t total, const Text& stored) {
  UserRecord r;
  for (int n = 1; n <= USER_RECORD_LINES; ++n) r.line(n) = "1";
  r.line(1) = "ALAN ASH";
  r.line(8) = stored;
  std::size_t used = 0;
  for (const auto& l : r.lines) used += l.size() + 2;
  r.line(2) = Text(total - used + 1, 'A');
  return r;
}

TEST_F(RecordsTest, RecordsThatFitRoundTripAndOneByteMoreIsRefused) {
  const Text stored = make_stored_password("SECRET");
  files::RecordFile f = open_user_file(s);
  const UserRecord full = user_record_of(512, stored);
  ASSERT_EQ(write_user_record(s, f, 1, full), 0);
  // The second record makes the file comparison below cover the bytes right behind record 1, where
  // a record one byte too long would spill.
  UserRecord neighbour;
  neighbour.line(1) = "BOB BROWN";
  ASSERT_EQ(write_user_record(s, f, 2, neighbour), 0);
  UserRecord back;
  ASSERT_TRUE(read_user_record(f, 1, back));
  EXPECT_EQ(back.lines, full.lines);

  const std::string before = slurp("USERFILE.DAT");
  s.st.last_error = 0;
  EXPECT_EQ(write_user_record(s, f, 1, user_record_of(513, stored)), ERR_RECORD_OVERFLOW);
  EXPECT_EQ(s.st.last_error, ERR_RECORD_OVERFLOW);
  UserRecord broken = full;
  broken.line(3) = "TWO\r\nLINES";
  EXPECT_EQ(write_user_record(s, f, 1, broken), ERR_RECORD_OVERFLOW);
  EXPECT_EQ(slurp("USERFILE.DAT"), before);

  // Transfer records: 256 bytes of 8 lines.
  s.st.section_dirs[1] = dir;
  s.st.current_section = 1;
  files::RecordFile x = open_xfer_file(s);
  ASSERT_TRUE(x.is_open());
  TransferRecord t;
  for (int n = 1; n <= TRANSFER_RECORD_LINES; ++n) t.line(n) = Text(30, 'x');
  t.line(1) = Text(256 - 7 * 30 - 16, 'F');
  ASSERT_EQ(write_transfer_record(s, x, 1, t), 0);
  TransferRecord tb;
  ASSERT_TRUE(read_transfer_record(x, 1, tb));
  EXPECT_EQ(tb.lines, t.lines);
  t.line(1) += "F";
  EXPECT_EQ(write_transfer_record(s, x, 1, t), ERR_RECORD_OVERFLOW);
  ASSERT_TRUE(read_transfer_record(x, 1, tb));
  EXPECT_EQ(tb.line(1).size(), 256u - 7 * 30 - 16);
}

TEST_F(RecordsTest, ShortOrGarbledRecordsReadAsEmptyFields) {
  // Record 1: two lines, the second not ended; record 2: nothing but NULs.
  std::string bytes = "ALAN ASH\r\nHALF A LINE";
  // Padding with blanks gives "HALF A LINE" no line end, so it reads as an empty field and not as
  // a name with trailing blanks.
  bytes.resize(512, ' ');
  bytes += std::string(512, '\0');
  put("USERFILE.DAT", bytes);
  files::RecordFile f = open_user_file(s);
  UserRecord r;
  ASSERT_TRUE(read_user_record(f, 1, r));
  EXPECT_EQ(r.line(1), "ALAN ASH");
  for (int n = 2; n <= USER_RECORD_LINES; ++n) EXPECT_EQ(r.line(n), "") << n;
  ASSERT_TRUE(read_user_record(f, 2, r));
  EXPECT_TRUE(r.is_free());
  // Reading past the end succeeds with empty fields, so callers can't use the return value to find
  // the end of the file. Record numbers start at 1, and 0 is refused.
  ASSERT_TRUE(read_user_record(f, 9, r));  // past the end
  EXPECT_EQ(r.line(1), "");
  EXPECT_FALSE(read_user_record(f, 0, r));
}

TEST_F(RecordsTest, TransferRecordMarks) {
  TransferRecord t;
  t.line(1) = " ";
  EXPECT_TRUE(t.is_deleted());
  EXPECT_TRUE(t.is_free());
  t.line(1) = "";
  EXPECT_TRUE(t.is_free());
  t.line(1) = "A.Z";
  EXPECT_FALSE(t.is_deleted());
  EXPECT_FALSE(t.is_free());
  EXPECT_EQ(upload_mark("!!BOB BROWN for you"), UploadMark::UPLOAD_PRIVATE);
  EXPECT_EQ(upload_mark("!not released"), UploadMark::UPLOAD_HELD);
  EXPECT_EQ(upload_mark("A game !!"), UploadMark::UPLOAD_PUBLIC);
  EXPECT_EQ(upload_mark(""), UploadMark::UPLOAD_PUBLIC);
}

TEST_F(RecordsTest, TransferFileOfASectionWithoutDirectoryIsABadName) {
  for (int section : {0, 2, 16}) {
    s.st.current_section = section;
    s.st.last_error = 0;
    files::RecordFile x = open_xfer_file(s);
    EXPECT_FALSE(x.is_open()) << section;
    EXPECT_EQ(s.st.last_error, ERR_BAD_FILE_NAME) << section;
  }
  // An empty section directory joined to the file name would point at the root of the file system,
  // so this makes sure nothing was created there.
  EXPECT_FALSE(fs::exists("/XFERFILE.DAT"));
}

TEST_F(RecordsTest, PasswordsAreStoredHashedAndMatchInAnyCase) {
  const Text stored = make_stored_password("Secret");
  EXPECT_TRUE(is_stored_password(stored));
  EXPECT_TRUE(stored.starts_with("$y$"));
  EXPECT_EQ(stored.find("ECRET"), Text::npos);
  EXPECT_NE(make_stored_password("Secret"), stored);  // a fresh salt each time
  for (const char* typed : {"secret", "SECRET", "sEcReT"}) EXPECT_TRUE(password_matches(typed, stored)) << typed;
  // One character more, one less and none at all are refused, so neither a prefix nor a longer
  // password gets through.
  for (const char* typed : {"secrets", "secre", ""}) EXPECT_FALSE(password_matches(typed, stored)) << typed;

  // Kept in the clear by an older file: still matches, case-blind.
  EXPECT_FALSE(is_stored_password("Secret"));
  EXPECT_TRUE(password_matches("SECRET", "secret"));
  EXPECT_FALSE(password_matches("SECRE", "secret"));
  // A blank line 8 holds no password.
  for (const char* line8 : {"", " ", "   "}) {
    EXPECT_FALSE(password_matches("", line8));
    // Typing exactly the blanks that stand in the record must fail too, or a record without a
    // password would be open to whoever sends a few spaces.
    EXPECT_FALSE(password_matches(line8, line8));
  }
}

TEST_F(RecordsTest, AClearLineEightThatCannotBeStoredStaysAsItWas) {
  // A blank line would lock the caller out; the next save tries again.
  replace_password_maker([](const Text&) { return Text(); });
  EXPECT_EQ(stored_password_line("Legacy"), "Legacy");
  // The replacement holds until it is taken back, and it lives outside the session, so it would
  // carry over into later tests. The check before this uses EXPECT, which goes on after a failure
  // and so still reaches this line.
  replace_password_maker(nullptr);
  EXPECT_TRUE(password_matches("legacy", stored_password_line("Legacy")));
  EXPECT_TRUE(is_stored_password(stored_password_line("Legacy")));
}

TEST_F(RecordsTest, WritersStoreAClearLineEightHashed) {
  UserRecord r;
  r.line(1) = "ALAN ASH";
  r.line(8) = "Legacy";
  {
    files::RecordFile f = open_user_file(s);
    ASSERT_EQ(write_user_record(s, f, 1, r), 0);
    UserRecord back;
    ASSERT_TRUE(read_user_record(f, 1, back));
    EXPECT_TRUE(is_stored_password(back.line(8)));
    EXPECT_TRUE(password_matches("legacy", back.line(8)));
    // A stored line is written as it stands.
    ASSERT_EQ(write_user_record(s, f, 2, back), 0);
    UserRecord again;
    ASSERT_TRUE(read_user_record(f, 2, again));
    EXPECT_EQ(again.line(8), back.line(8));
  }
  EXPECT_EQ(slurp("USERFILE.DAT").find("Legacy"), std::string::npos);
  EXPECT_EQ(slurp("USERFILE.DAT").find("LEGACY"), std::string::npos);

  ASSERT_EQ(write_sysop_record(s, r), 0);
  EXPECT_EQ(slurp("SYSOPUF.DAT").find("Legacy"), std::string::npos);
  UserRecord sysop;
  ASSERT_TRUE(read_sysop_record(s, sysop));
  EXPECT_EQ(sysop.line(1), "ALAN ASH");
  EXPECT_TRUE(password_matches("LEGACY", sysop.line(8)));
}

TEST_F(RecordsTest, SysopRecordFile) {
  UserRecord r;
  EXPECT_FALSE(read_sysop_record(s, r));
  put("SYSOPUF.DAT", "SYSOP NAME\r\nSTREET\r\n");
  ASSERT_TRUE(read_sysop_record(s, r));
  EXPECT_EQ(r.line(2), "STREET");
  EXPECT_EQ(r.line(37), "");
  UserRecord bad;
  // This record is nearly empty, so its size is no obstacle: the line break inside a field is what
  // gets it refused, since on reading it would push every later field down by one.
  bad.line(5) = "A\nB";
  EXPECT_EQ(write_sysop_record(s, bad), ERR_RECORD_OVERFLOW);
  EXPECT_EQ(slurp("SYSOPUF.DAT"), "SYSOP NAME\r\nSTREET\r\n");
}

TEST_F(RecordsTest, SharedTextFileRoutines) {
  s.st.file_name = dir + "\\NOTES.TXT";
  // The old entry shows that a failed open also empties the list, so a caller that ignores the
  // result doesn't work on lines of an earlier file.
  std::vector<Text> lines = {"old"};
  s.st.last_error = 0;
  EXPECT_FALSE(open_file_for_input(s, lines));
  EXPECT_EQ(s.st.last_error, ERR_FILE_NOT_FOUND);
  EXPECT_TRUE(lines.empty());

  // The comma checks that a line comes back whole and is not split into fields.
  ASSERT_TRUE(open_file_for_output(s, {"ONE", "TWO, THREE"}));
  EXPECT_EQ(slurp("NOTES.TXT"), "ONE\r\nTWO, THREE\r\n");
  s.st.last_error = 0;
  ASSERT_TRUE(open_file_for_input(s, lines));
  EXPECT_EQ(lines, (std::vector<Text>{"ONE", "TWO, THREE"}));
  EXPECT_EQ(s.st.last_error, 0);

  ASSERT_EQ(create_sort_flag(s), 0);
  EXPECT_TRUE(fs::exists(path("SORTUF.FLG")));
  EXPECT_EQ(fs::file_size(path("SORTUF.FLG")), 0u);
}

// The newest-first logs: what another program left in the editor buffer
// past the old lines is never written, and nothing of the log stays in it.
TEST_F(RecordsTest, NewestFirstLogWritesOnlyTheLinesReadFromTheFile) {
  const std::string old1 = "Ann Lee                 27 Dec 26   11:00 am";
  const std::string old2 = "Bob Brown               26 Dec 26   10:00 am and more";
  put("TEST.LOG", old1 + "\r\n" + "short\r\n" + old2 + "\r\n");
  struct Case {
    const char* what;
    NewestFirstLog log;
    std::string after_new_line;
  };
  const Case cases[] = {
      {"all old lines, the short one dropped", {board_file(s, "TEST.LOG"), 100}, old1 + "\r\n" + old2 + "\r\n"},
      {"at most keep of them", {board_file(s, "TEST.LOG"), 1}, old1 + "\r\n"},
      {"cut to the width", {board_file(s, "TEST.LOG"), 100, false, 40},
       old1.substr(0, 40) + "\r\n" + old2.substr(0, 40) + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = slurp("TEST.LOG");
    // At 50 characters this text is over the 30 that an old line must exceed to be kept, so if the
    // rewrite took lines from the buffer that didn't come from the file, they would show up in the
    // log.
    for (auto& l : s.st.editor_lines) l = "Issue for the co-sysops only: which evening suits?";
    EXPECT_EQ(0, rewrite_newest_first(s, c.log, [] { return Text("NEW LINE"); }));
    EXPECT_EQ("NEW LINE\r\n" + c.after_new_line, slurp("TEST.LOG"));
    for (const auto& l : s.st.editor_lines) EXPECT_EQ("", l);
    put("TEST.LOG", before);
  }
  // An empty old line ends the old lines where the log says so.
  put("TEST.LOG", old1 + "\r\n\r\n" + old2 + "\r\n");
  EXPECT_EQ(0, rewrite_newest_first(s, {board_file(s, "TEST.LOG"), 100, true}, [] { return Text("NEW LINE"); }));
  EXPECT_EQ("NEW LINE\r\n" + old1 + "\r\n", slurp("TEST.LOG"));
  // A missing log starts with the new line; one that cannot be read is
  // left as it was.
  EXPECT_EQ(0, rewrite_newest_first(s, {board_file(s, "NEW.LOG"), 100}, [] { return Text("NEW LINE"); }));
  EXPECT_EQ("NEW LINE\r\n", slurp("NEW.LOG"));
  // A directory exists but can't be read as a log, which must count as a failure and not as a
  // missing log to be started anew.
  fs::create_directory(path("DIR.LOG"));
  EXPECT_NE(0, rewrite_newest_first(s, {board_file(s, "DIR.LOG"), 100}, [] { return Text("NEW LINE"); }));
  EXPECT_TRUE(fs::is_directory(path("DIR.LOG")));
}

// A log file the board may not read, in a directory it may write: no
// new log of one line takes its place. Root reads any file, so a run as
// root makes the board's reads and writes as another user.
TEST_F(RecordsTest, NewestFirstLogThatCannotBeReadIsLeftAsItWas) {
  const std::string old = "Ann Lee                 27 Dec 26   11:00 am\r\n";
  put("CALLER.LOG", old);
  fs::permissions(path("CALLER.LOG"), fs::perms::none);
  // With the directory open to everyone, creating or replacing a file in it would succeed, so only
  // the failed read can keep the log as it was. Both modes are set before the change of user, who
  // would have no right to set them.
  fs::permissions(dir, fs::perms::all);
  const bool as_root = ::geteuid() == 0;
  if (as_root && ::seteuid(65534) != 0) GTEST_SKIP() << "root without the right to act as another user";
  // Tried with the rights now in force, because some file systems ignore the mode bits. The
  // rewrite runs only if the file really can't be read.
  const bool unreadable = !std::ifstream(path("CALLER.LOG")).is_open();
  const int result =
      unreadable ? rewrite_newest_first(s, {board_file(s, "CALLER.LOG"), 101}, [] { return Text("NEW LINE"); }) : 0;
  // The rights and the file mode come back before any result is checked or the test skipped, as a
  // skip returns at once and slurp must be able to read the log.
  if (as_root) ASSERT_EQ(::seteuid(0), 0);
  fs::permissions(path("CALLER.LOG"), fs::perms::owner_read | fs::perms::owner_write);
  if (!unreadable) GTEST_SKIP() << "this file system lets every file be read";
  EXPECT_NE(0, result);
  EXPECT_EQ(old, slurp("CALLER.LOG"));
}

// The rewrite as the board has always made it, from the whole log.
std::string rewritten_from_whole_log(const std::string& log, const NewestFirstLog& how) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < log.size();) {
    const std::size_t j = log.find('\n', i);
    if (j == std::string::npos) {
      lines.push_back(log.substr(i));
      break;
    }
    // A CR goes only when it stands right before the LF; elsewhere it stays part of the line. The
    // j > i test keeps an empty line from looking at the byte before its own start. For "ab\r\n" i
    // is 0 and j is 3, which gives two characters.
    lines.push_back(log.substr(i, (j > i && log[j - 1] == '\r' ? j - 1 : j) - i));
    i = j + 1;
  }
  std::string out = "NEW LINE\r\n";
  // keep counts lines read, not lines written: a short line that is dropped still uses up a place.
  // With keep 100 and five short lines among the first hundred, 95 old lines follow the new one.
  for (std::size_t n = 0; n < std::min(lines.size(), how.keep); ++n) {
    if (how.stop_at_empty && lines[n].empty()) break;
    // The length is tested before the cut, and a width of 0 means no cut. A line of 30 characters
    // goes, one of 31 stays.
    if (lines[n].size() > 30) out += (how.width ? lines[n].substr(0, how.width) : lines[n]) + "\r\n";
  }
  return out;
}

// Reading only the lines kept writes the same log as reading it whole, for
// the three logs' rules and every shape of log an older board or another
// program may leave.
TEST_F(RecordsTest, NewestFirstLogsAreRewrittenAsFromTheWholeLog) {
  const NewestFirstLog rules[] = {{"", 101}, {"", 100, false, 79}, {"", 500, true}};
  const auto log_of = [](std::size_t lines, const std::string& end, bool last_ended) {
    std::string log;
    for (std::size_t n = 1; n <= lines; ++n) {
      // Every third line has over 100 characters, so the rule with width 79 has something to cut,
      // while the others have at least 40 and pass the length test.
      log += "Caller number " + std::to_string(n) + std::string(n % 3 == 0 ? 90 : 25, 'x');
      if (n < lines || last_ended) log += end;
    }
    return log;
  };
  struct Case {
    const char* what;
    std::string log;
  };
  std::vector<Case> cases;
  // The counts lie on, just below and just above the limits 100, 101 and 500, where reading one
  // line too few or too many would show.
  for (const std::size_t lines : {std::size_t{0}, std::size_t{1}, std::size_t{60}, std::size_t{100},
                                  std::size_t{101}, std::size_t{102}, std::size_t{499}, std::size_t{500},
                                  std::size_t{501}, std::size_t{3000}}) {
    cases.push_back({"CR LF", log_of(lines, "\r\n", true)});
    cases.push_back({"CR LF, the last line without it", log_of(lines, "\r\n", false)});
    cases.push_back({"lone LF", log_of(lines, "\n", true)});
    cases.push_back({"lone LF, the last line without it", log_of(lines, "\n", false)});
  }
  std::string mixed = log_of(700, "\r\n", true);
  // The x after the number keeps the search from stopping at a longer number such as 500. For the
  // rule that stops at an empty line only callers 1 to 49 remain; the other two read on.
  mixed.insert(mixed.find("Caller number 50x"), "\r\n");  // an empty line
  mixed.insert(mixed.find("Caller number 80x"), "Short\rwith a lone CR in it, kept as it is\n");
  cases.push_back({"an empty line, a lone CR", mixed});
  // Offset 5000 falls inside caller 78's line, before even the smallest limit of 100 lines, so the
  // end mark and not keep decides where the old lines stop.
  cases.push_back({"a Ctrl-Z ends the log", log_of(200, "\r\n", true).insert(5000, "\x1a")});
  // A CR LF split between two reads of the file.
  std::string split(65535, 'y');
  // The CR is the last byte of the first 64 KiB and the LF the first byte after them, so a reader
  // working in blocks of that size has to remember the CR.
  cases.push_back({"a CR LF across a read", split + "\r\n" + log_of(300, "\r\n", true)});
  cases.push_back({"a very long first line", std::string(200000, 'z') + "\r\n" + log_of(300, "\r\n", true)});
  for (const auto& c : cases) {
    for (NewestFirstLog how : rules) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(std::count(c.log.begin(), c.log.end(), '\n')) +
                   " line ends, keep " + std::to_string(how.keep));
      // Put down afresh for each rule, since the rewrite before it has already replaced the log.
      put("OLD.LOG", c.log);
      how.name = board_file(s, "OLD.LOG");
      ASSERT_EQ(0, rewrite_newest_first(s, how, [] { return Text("NEW LINE"); }));
      EXPECT_EQ(rewritten_from_whole_log(c.log.substr(0, c.log.find('\x1a')), how), slurp("OLD.LOG"));
    }
  }
}

// The rewrite reads no further than the lines it keeps: a log whose writer
// has not yet finished (a pipe held open) is rewritten at once.
TEST_F(RecordsTest, NewestFirstLogReadsOnlyTheLinesItKeeps) {
  ASSERT_EQ(0, ::mkfifo(path("PIPE.LOG").c_str(), 0600));
  std::atomic<bool> done{false}, held_to_the_end{false};
  std::thread writer([&] {
    // Opening a pipe for writing waits until someone opens it for reading, so the lines are sent
    // only once the rewrite has begun.
    const int fd = ::open(path("PIPE.LOG").c_str(), O_WRONLY);
    if (fd < 0) return;
    std::string lines;
    // 150 lines of 48 bytes make 7,200, more lines than the 101 kept but few enough to fit a Linux
    // pipe's default buffer, so the write doesn't wait for the reader to take them all.
    for (int n = 0; n < 150; ++n) lines += "Ann Lee of Springfield, who called at 10:00 am\r\n";
    (void)!::write(fd, lines.data(), lines.size());
    // The limit turns a rewrite that waits for the end of the log into a failed check instead of a
    // hang: after three seconds the pipe closes and held_to_the_end is set.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    held_to_the_end = !done;
    ::close(fd);
  });
  const int error = rewrite_newest_first(s, {board_file(s, "PIPE.LOG"), 101}, [] { return Text("NEW LINE"); });
  // Must come before the join, or the writer would sit out its three seconds and report that it
  // was held to the end.
  done = true;
  writer.join();
  EXPECT_EQ(0, error);
  EXPECT_FALSE(held_to_the_end) << "the rewrite waited for the end of the log";
  const std::string after = slurp("PIPE.LOG");
  // The new line plus the 101 old ones kept.
  EXPECT_EQ(102, std::count(after.begin(), after.end(), '\n'));
}

}  // namespace
}  // namespace tw
