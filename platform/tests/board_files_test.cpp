/*
 * Runs the file layer against real files: a test lays out a small tree under exact Linux names,
 * calls the functions with DOS-style paths in any mix of case and separators, then looks at the
 * disk again under the exact name. That second look shows which spelling was found or created.
 * Most calls answer 0 or a board error number, such as 53 for a missing file and 76 for a missing
 * directory, while MappedReader answers with a plain errno. GoogleTest builds a fresh fixture for
 * each test, so no files carry over from one to the next.
 */
#include "platform/board_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/tests/full_disk.h"
#include "platform/tests/temp_dir.h"

namespace tw::files {
namespace {

using tw::testing::ScratchDir;
using tw::testing::set_immutable;

class BoardFilesTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Only forms the path and does not create the directory. A test that writes nothing below Board
  // first has to create it itself. Callers append "\\name", so the paths under test mix both
  // separators.
  std::string board() const { return dir.path + "/Board"; }
};

TEST_F(BoardFilesTest, ResolverMatchesEveryComponentBlindToCase) {
  dir.write("Board/Sub/UserFile.Dat", "x");
  dir.write("Board/TMP", "x");
  std::filesystem::create_directory(dir.at("Board/Empty"));
  struct Case {
    std::string dos;
    std::string linux_path;
  };
  // The expected strings are exact, so the part before Board must come back unchanged, a leading
  // "C:" must vanish and doubled or mixed separators must shrink to one slash.
  const Case cases[] = {
      {dir.path + "\\BOARD\\SUB\\USERFILE.DAT", dir.at("Board/Sub/UserFile.Dat")},
      {"C:" + dir.path + "\\board\\sub\\userfile.dat", dir.at("Board/Sub/UserFile.Dat")},
      {dir.path + "/Board//Sub/\\userfile.dat", dir.at("Board/Sub/UserFile.Dat")},
      {dir.path + "\\board\\TMP.", dir.at("Board/TMP")},  // "TMP." is TMP without extension
      // A new file in an existing directory is named in upper case ...
      {dir.path + "\\board\\empty\\new.log", dir.at("Board/Empty/NEW.LOG")},
      // ... while below a missing directory the name stays as given.
      {dir.path + "\\board\\nodir\\New.log", dir.at("Board/nodir/New.log")},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.dos), c.linux_path) << c.dos;
}

TEST_F(BoardFilesTest, ResolverWorksRelativeToTheCurrentDirectory) {
  dir.write("Board/Sub/UserFile.Dat", "x");
  char old[4096];
  // The working directory belongs to the whole process. Both results are kept in strings and the
  // old directory is restored before they are compared, so a wrong result cannot leave later tests
  // running elsewhere.
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  std::string relative = resolve("BOARD\\SUB\\USERFILE.DAT");
  std::string dotted = resolve(".\\board\\sub\\userfile.dat");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(relative, "Board/Sub/UserFile.Dat");
  // A leading "." is kept as a component, not folded away.
  EXPECT_EQ(dotted, "./Board/Sub/UserFile.Dat");
}

// The resolver remembers the directories it found; one renamed or removed
// while a program runs is looked up afresh, not served from memory.
TEST_F(BoardFilesTest, ResolverLooksAgainForADirectoryThatMoved) {
  dir.write("Board/Mail/0001.001", "x");
  const std::string mail = dir.path + "\\BOARD\\MAIL\\";
  // The first call finds the directory and the second asks for a missing file in it, so the
  // directory may be remembered by the time it is renamed.
  EXPECT_EQ(resolve(mail + "0001.001"), dir.at("Board/Mail/0001.001"));
  EXPECT_EQ(resolve(mail + "0002.001"), dir.at("Board/Mail/0002.001"));
  // Only the case changes. The DOS path still matches the directory, but a remembered "Board/Mail"
  // would now name nothing.
  std::filesystem::rename(dir.at("Board/Mail"), dir.at("Board/mail"));
  EXPECT_EQ(resolve(mail + "0001.001"), dir.at("Board/mail/0001.001"));
  std::filesystem::remove_all(dir.at("Board/mail"));
  // With the directory gone, MAIL and New.Log stay as the caller spelled them, while BOARD is
  // still corrected to Board.
  EXPECT_EQ(resolve(mail + "New.Log"), dir.at("Board/MAIL/New.Log"));
}

TEST_F(BoardFilesTest, ExistenceIsAnOpenForReading) {
  dir.write("Board/ID.ANS", "x");
  std::filesystem::create_directory(dir.at("Board/MB1"));
  EXPECT_TRUE(exists(board() + "\\id.ans"));
  // A name without an extension does not stand for one that has it: ID.ANS is there, ID is not.
  EXPECT_FALSE(exists(board() + "\\ID"));
  EXPECT_FALSE(exists(board() + "\\MB1"));  // a directory is no file
  EXPECT_TRUE(directory_exists(board() + "\\mb1"));
  EXPECT_FALSE(directory_exists(board() + "\\id.ans"));
}

TEST_F(BoardFilesTest, OpenTestAndStatusTellFilesFromDirectoriesAndLinks) {
  dir.write("Board/TEXT.TXT", "12345");
  std::filesystem::create_directory(dir.at("Board/MB1"));
  // The target is never created, so the link dangles.
  std::filesystem::create_symlink(dir.at("Board/GONE"), dir.at("Board/DANGLING"));
  EXPECT_EQ(open_error(board() + "\\text.txt", 75), 0);
  // The second argument is the number to return for a directory. It plays no part for a missing
  // file, which gives 53 below although 75 is passed.
  EXPECT_EQ(open_error(board() + "\\mb1", 53), 53);  // the caller names what a directory is
  EXPECT_EQ(open_error(board() + "\\none", 75), 53);

  const FileStatus text = file_status(board() + "\\text.txt");
  EXPECT_EQ(text.kind, FileStatus::Regular);
  EXPECT_EQ(text.size, 5);
  EXPECT_EQ(file_status(board() + "\\mb1").kind, FileStatus::Directory);
  EXPECT_EQ(file_status(board() + "\\none").kind, FileStatus::Missing);
  EXPECT_EQ(file_status(board() + "\\text.txt\\below").kind, FileStatus::Unknown);  // not a directory
  EXPECT_EQ(file_status(board() + "\\dangling").kind, FileStatus::Missing);
  // By default the status follows a link, and a dangling one counts as missing. With false the
  // link itself is described, and it is neither a regular file nor a directory.
  EXPECT_EQ(file_status(board() + "\\dangling", false).kind, FileStatus::Other);
  EXPECT_EQ(access_of(board() + "\\text.txt"), Access::Readable);
  EXPECT_EQ(access_of(board() + "\\none"), Access::Missing);
}

TEST_F(BoardFilesTest, LinksCleanUpAndPrivateDirectories) {
  dir.write("Board/MENU.DAT", "menu");
  EXPECT_EQ(link_file(board() + "\\menu.dat", board() + "\\menu.old"), 0);
  EXPECT_EQ(*read_all(board() + "\\MENU.OLD"), "menu");
  // An existing target name is refused with 58, not replaced.
  EXPECT_EQ(link_file(board() + "\\menu.dat", board() + "\\menu.old"), 58);

  dir.write("Board/WORK/A.TMP", "a");
  dir.write("Board/WORK/SUB/KEEP", "k");
  std::filesystem::create_symlink(dir.at("Board/MENU.DAT"), dir.at("Board/WORK/LINK"));
  // Only A.TMP counts. The sweep neither descends into SUB nor takes the link, and the file the
  // link points to survives as well.
  EXPECT_EQ(remove_regular_files(dir.at("Board/WORK")), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.at("Board/WORK/SUB/KEEP")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.at("Board/WORK/LINK")));
  EXPECT_TRUE(std::filesystem::exists(dir.at("Board/MENU.DAT")));

  const std::string made = make_unique_directory(dir.at("Board/WORK"), "MZ");
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(std::filesystem::is_directory(made));
  EXPECT_NE(made, make_unique_directory(dir.at("Board/WORK"), "MZ"));
  // A missing parent is not created; the failure shows as an empty string.
  EXPECT_TRUE(make_unique_directory(dir.at("Board/NONE"), "MZ").empty());
}

TEST_F(BoardFilesTest, MappedReaderReadsWindowsAndMakesAMissingFile) {
  dir.write("Board/USERS.DAT", "abcdefgh");
  MappedReader file;
  ASSERT_EQ(file.open(board() + "\\users.dat", false), 0);
  EXPECT_EQ(file.size(), 8u);
  std::string_view bytes;
  // The view owns no bytes, so it is compared while the reader is still open.
  ASSERT_EQ(file.map(0, 8, bytes), 0);
  EXPECT_EQ(bytes, "abcdefgh");

  MappedReader missing;
  EXPECT_EQ(missing.open(board() + "\\new.dat", false), ENOENT);
  // The second argument asks for a missing file to be created. It starts empty and gets the
  // upper-case name NEW.DAT, as the resolver names new files.
  EXPECT_EQ(missing.open(board() + "\\new.dat", true), 0);
  EXPECT_EQ(missing.size(), 0u);
  EXPECT_TRUE(std::filesystem::exists(dir.at("Board/NEW.DAT")));
  std::filesystem::create_directory(dir.at("Board/MB1"));
  MappedReader directory;
  EXPECT_EQ(directory.open(board() + "\\mb1", true), EISDIR);
}

TEST_F(BoardFilesTest, TextReadsTakeCrLfOrLfAndStopAtCtrlZ) {
  // The literal is split after \x1a because the "a" of "after" is a hex digit and would be read as
  // part of the escape.
  dir.write("Board/A.TXT", std::string("one\r\ntwo\nthree\r\n\r\nlast\x1a" "after\r\n"));
  dir.write("Board/B.TXT", "no end");
  dir.write("Board/C.TXT", "");
  // The length 15 is given because the text holds a NUL, at which a plain C string would end.
  dir.write("Board/D.TXT", std::string("cr\ronly\r\n\0nul\r\n", 15));
  using Lines = std::vector<std::string>;
  EXPECT_EQ(*read_lines(board() + "\\a.txt"), (Lines{"one", "two", "three", "", "last"}));
  EXPECT_EQ(*read_lines(board() + "\\b.txt"), (Lines{"no end"}));
  // An empty file is a successful read of no lines, not a failure and not one empty line.
  EXPECT_EQ(*read_lines(board() + "\\c.txt"), Lines{});
  // A CR without LF is ordinary text, and so is a NUL.
  EXPECT_EQ(*read_lines(board() + "\\d.txt"), (Lines{"cr\ronly", std::string("\0nul", 4)}));
  // Reading the whole file also stops at Ctrl-Z but keeps the line ends as they are.
  EXPECT_EQ(*read_all(board() + "\\a.txt"), "one\r\ntwo\nthree\r\n\r\nlast");
}

TEST_F(BoardFilesTest, FailedReadsGiveTheBoardsNumbers) {
  std::filesystem::create_directories(dir.at("Board/MB1"));
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {
      {board() + "\\MISSING.TXT", 53},
      {board() + "\\NODIR\\FILE.TXT", 76},
      {board() + "\\MB1", 75},
  };
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_FALSE(read_lines(c.name, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(BoardFilesTest, AtomicRewriteReplacesWholeAndLeavesNothingBehind) {
  dir.write("Board/STATUS.LOG", "old contents that are longer\r\n");
  // The rewritten file must keep these permission bits, though it is put in place of the old one.
  chmod(dir.at("Board/STATUS.LOG").c_str(), 0640);
  EXPECT_EQ(write_atomic(board() + "\\status.log", "new\r\n"), 0);
  EXPECT_EQ(dir.read("Board/STATUS.LOG"), "new\r\n");
  struct stat st{};
  ASSERT_EQ(stat(dir.at("Board/STATUS.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(write_atomic(board() + "\\YESTRDAY.LOG", "y"), 0);
  EXPECT_EQ(dir.read("Board/YESTRDAY.LOG"), "y");
  int entries = 0;
  // The iterator also lists names that start with a dot, so a leftover temporary would raise the
  // count above STATUS.LOG and YESTRDAY.LOG.
  for (auto& e : std::filesystem::directory_iterator(board())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // no temporary file left
  EXPECT_EQ(write_atomic(board() + "\\NODIR\\X.LOG", "x"), 76);
}

// A long log carried over from an older board: its blocks are freed by
// the next start's sweep, not by the rewrite; until then it lies whole
// under a temporary's name, and the log itself is only ever old or new.
TEST_F(BoardFilesTest, LargeOldFileIsKeptAsideUntilTheNextStart) {
  const auto entries = [&] {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(board())) names.push_back(e.path().filename());
    // A directory is listed in no fixed order. Sorted by bytes, "." comes before letters, so the
    // temporary is names[0] below.
    std::sort(names.begin(), names.end());
    return names;
  };
  // 2u << 20 is 2,097,152 bytes. Comparisons with this text use EXPECT_TRUE, so a failure does not
  // print all of it.
  const std::string large(2u << 20, 'x');
  dir.write("Board/CALLER.LOG", large);
  ASSERT_EQ(write_atomic(board() + "\\CALLER.LOG", "new\r\n", OldFile::DropAtNextStart), 0);
  EXPECT_TRUE(dir.read("Board/CALLER.LOG") == "new\r\n");
  auto names = entries();
  ASSERT_EQ(names.size(), 2u) << names[0];
  EXPECT_TRUE(names[0].starts_with(".CALLER.LOG.tw")) << names[0];
  EXPECT_TRUE(dir.read("Board/" + names[0]) == large);
  EXPECT_EQ(remove_stale_temporaries(board()), 1);
  EXPECT_EQ(entries(), std::vector<std::string>{"CALLER.LOG"});

  // A short one, or a rewrite that drops the old file now, leaves nothing.
  dir.write("Board/CALLER.LOG", std::string(1000, 'x'));
  // DropAtNextStart sets nothing aside for an old file of 1000 bytes.
  ASSERT_EQ(write_atomic(board() + "\\CALLER.LOG", "new\r\n", OldFile::DropAtNextStart), 0);
  dir.write("Board/XFER.LOG", large);
  ASSERT_EQ(write_atomic(board() + "\\XFER.LOG", "new\r\n"), 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"CALLER.LOG", "XFER.LOG"}));
}

TEST_F(BoardFilesTest, AppendRemoveRename) {
  std::filesystem::create_directory(board());
  EXPECT_EQ(append(board() + "\\error.log", "a\r\n"), 0);
  EXPECT_EQ(append(board() + "\\ERROR.LOG", "b\r\n"), 0);
  EXPECT_EQ(dir.read("Board/ERROR.LOG"), "a\r\nb\r\n");  // created in upper case, found blind
  EXPECT_EQ(append(board() + "\\NODIR\\E.LOG", "x"), 76);

  dir.write("Board/OLD.DAT", "o");
  dir.write("Board/TAKEN.DAT", "t");
  // A rename never replaces an existing file here, unlike the plain system call.
  EXPECT_EQ(rename_file(board() + "\\old.dat", board() + "\\taken.dat"), 58);
  EXPECT_EQ(rename_file(board() + "\\gone.dat", board() + "\\new.dat"), 53);
  EXPECT_EQ(rename_file(board() + "\\old.dat", board() + "\\new.dat"), 0);
  EXPECT_EQ(dir.read("Board/NEW.DAT"), "o");

  EXPECT_EQ(remove_file(board() + "\\new.dat"), 0);
  EXPECT_EQ(remove_file(board() + "\\new.dat"), 53);
}

TEST_F(BoardFilesTest, AnAppendThatFindsNoRoomLeavesTheFileAsItWas) {
  // The small disk is mounted over Board itself. As a local object it is unmounted before the
  // fixture's directory is destroyed.
  tw::testing::FullDisk disk(board());
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  const std::string before = "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n";
  // This must come before fill(), which leaves no free block for a new file.
  disk.put("ERROR.LOG", before);
  disk.fill();
  // More than the file's last block holds: part of it would go in.
  const std::string text(20000, 'x');
  // 20000 bytes need nearly five blocks of 4096. The old file's last block could take about 4000
  // of them, so a failed append has to cut those off again.
  EXPECT_EQ(append(board() + "\\ERROR.LOG", text), 61);
  EXPECT_EQ(dir.read("Board/ERROR.LOG").size(), before.size());
  EXPECT_EQ(append(board() + "\\NEW.LOG", text), 61);
  // A file the append itself created is removed when the text does not fit.
  EXPECT_FALSE(dir.has("Board/NEW.LOG"));
  std::filesystem::remove(dir.at("Board/FILL.TMP"));  // the sysop makes room
  EXPECT_EQ(append(board() + "\\ERROR.LOG", text), 0);
  EXPECT_TRUE(dir.read("Board/ERROR.LOG") == before + text) << "the text once, after the old lines";
}

TEST_F(BoardFilesTest, GlobAndWildcardDeleteScanTheDirectory) {
  for (const char* n : {"MSG00001", "msg00002", "MSG00010.BAK", "notes.txt", ".hidden"}) dir.write(std::string("Board/") + n, "x");
  std::filesystem::create_directory(dir.at("Board/MSGDIR"));
  auto names = [&](const std::string& pattern) {
    std::vector<std::string> out;
    for (const auto& p : glob(board() + "\\" + pattern)) out.push_back(std::filesystem::path(p).filename());
    return out;
  };
  using Names = std::vector<std::string>;
  // Names come sorted by bytes, capitals first. The directory MSGDIR and the dot file are left out
  // even of "*.*".
  EXPECT_EQ(names("*.*"), (Names{"MSG00001", "MSG00010.BAK", "msg00002", "notes.txt"}));
  EXPECT_EQ(names("MSG0000?"), (Names{"MSG00001", "msg00002"}));
  EXPECT_EQ(names("*.bak"), (Names{"MSG00010.BAK"}));
  EXPECT_EQ(names("NOTES.*"), (Names{"notes.txt"}));
  EXPECT_EQ(names("MSG00001.*"), (Names{"MSG00001"}));  // "NAME.*" takes NAME without extension
  EXPECT_EQ(names("x*"), Names{});
  EXPECT_TRUE(glob(board() + "\\NODIR\\*.*").empty());

  // The three are MSG00001, msg00002 and MSG00010.BAK: "msg*" without a dot also takes a name with
  // an extension. MSGDIR matches too but is a directory.
  EXPECT_EQ(remove_matching(board() + "\\msg*"), 3);
  EXPECT_TRUE(dir.has("Board/notes.txt"));
  EXPECT_TRUE(dir.has("Board/MSGDIR"));
  EXPECT_TRUE(dir.has("Board/.hidden"));
}

TEST(BoardErrorNumbers, FromErrno) {
  struct Case {
    int err;
    int number;
  };
  // Several errno values share a number, and EDOM shows the 51 given to one without its own.
  // ENOENT is always 53 here, so the 76 for a missing directory in the other tests cannot come
  // from this table alone.
  const Case cases[] = {{0, 0},       {ENOENT, 53}, {ENOTDIR, 76}, {ENAMETOOLONG, 64}, {EINVAL, 64},
                        {EEXIST, 58}, {EACCES, 75}, {EROFS, 75},   {EBADF, 52},        {EBUSY, 55},
                        {EIO, 57},    {ENOSPC, 61}, {EMFILE, 67},  {EXDEV, 74},        {EDOM, 51}};
  for (const auto& c : cases) EXPECT_EQ(board_error_from_errno(c.err), c.number) << c.err;
}

TEST_F(BoardFilesTest, RecordFileReadsAndWritesInPlace) {
  std::filesystem::create_directory(board());
  RecordFile f;
  // Records are 30 bytes long and numbered from 1. Opening creates a missing file unless the third
  // argument is false, as in the 53 case below.
  ASSERT_EQ(f.open(board() + "\\userfile.dat", 30), 0);
  EXPECT_EQ(f.count(), 0);
  EXPECT_EQ(f.write(2, "x"), 63);  // only the next record may extend the file
  EXPECT_EQ(f.write(0, "x"), 63);
  // 31 bytes do not fit a record of 30. The text is refused, not cut.
  EXPECT_EQ(f.write(1, std::string(31, 'y')), 50);
  EXPECT_EQ(f.write(1, "FIRST\r\n"), 0);
  EXPECT_EQ(f.write(2, "SECOND\r\n"), 0);
  EXPECT_EQ(f.write(1, "ONE\r\n"), 0);
  EXPECT_EQ(f.count(), 2);

  std::string rec;
  ASSERT_TRUE(f.read(1, rec));
  // A write fills the record up with zeros: 5 bytes of text and 25 of padding. Without it the
  // "\r\n" of the longer FIRST would still follow.
  EXPECT_EQ(rec, "ONE\r\n" + std::string(25, '\0'));
  ASSERT_TRUE(f.read(5, rec));  // past the end: empty
  EXPECT_EQ(rec, std::string(30, '\0'));
  EXPECT_FALSE(f.read(0, rec));

  RecordFile moved = std::move(f);
  EXPECT_FALSE(f.is_open());
  EXPECT_TRUE(moved.is_open());
  moved.close();
  // Two records of 30 bytes: the last one is padded on disk too.
  EXPECT_EQ(std::filesystem::file_size(dir.at("Board/USERFILE.DAT")), 60u);

  RecordFile g;
  EXPECT_EQ(g.open(board() + "\\NODIR\\X.DAT", 30), 76);
  EXPECT_EQ(g.open(board() + "\\MISSING.DAT", 30, false), 53);
  // Both opens failed, so there is no open file to write to.
  EXPECT_EQ(g.write(1, "x"), 52);
}

TEST_F(BoardFilesTest, ImmutableRecordFileOpensForReading) {
  dir.write("Board/USERFILE.DAT", "JOHN SMITH\r\n");
  const std::string path = dir.at("Board/USERFILE.DAT");
  if (!set_immutable(path, true)) GTEST_SKIP() << "the immutable attribute cannot be set here";
  RecordFile f;
  int opened = f.open(board() + "\\userfile.dat", 30);
  std::string rec;
  bool read = f.read(1, rec);
  // Results are only collected until the attribute is cleared. A failed ASSERT in between would
  // leave behind a file that cannot be deleted.
  int written = f.write(1, "X\r\n");
  f.close();
  set_immutable(path, false);
  EXPECT_EQ(opened, 0);  // the open for writing fails with EPERM
  EXPECT_TRUE(read);
  // The file holds 12 bytes, less than one record, and the read still succeeds.
  EXPECT_EQ(rec.substr(0, 12), "JOHN SMITH\r\n");
  EXPECT_EQ(written, 75);
}

}  // namespace
}  // namespace tw::files
