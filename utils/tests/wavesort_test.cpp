// WAVESORT's run in a scratch board directory: the key file's bytes, the
// flag, the screen and what happens when a file fails.
#include "utils/wavesort.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "utils/tests/scratch_board.h"

namespace tw::utils {
namespace {

using testing::key_record;
using testing::ScratchBoard;
using testing::user_file;
using testing::user_record;

// One run of the sorter with its own console and clock, both kept after go() so that a test can
// read the screen output. The run works in the current directory, so a ScratchBoard has to exist
// before go() is called. The status starts at -1, which no check for 0 takes for a good run.
struct SortRun {
  FakeConsole console;
  FakeClock clock;
  int status = -1;
  void go() { status = run_wavesort(console, clock); }
};

TEST(Wavesort, KeyFileBytesForDeletedRecordsAndMixedCase) {
  ScratchBoard board;
  // Names as typed, deleted records between them, a hole at the end; the
  // two BOB BROWNs end up out of record order, as the board's sort leaves them.
  board.write("userfile.dat", user_file({"Zoe \x8Etoile", "bob Brown", " ", "Al Ames", "Bob brown",
                                         "ann Ames", " ", "al ames jr"}) +
                                  std::string(512, '\0'));
  // Both input files have lower-case names here, so the run has to find them without regard to
  // case.
  board.write("sortuf.flg", "");
  // 600 bytes against the 270 of nine new records: old bytes left behind the new ones would show
  // in the comparison below.
  board.write("USERFILE.KEY", std::string(30 * 20, 'k'));  // longer than the new one
  SortRun run;
  run.go();
  EXPECT_EQ(run.status, 0);
  // Nine records make the first gap 4. Its first pass exchanges slots 1 and 5, then 2 and 6, which
  // puts record 5 in slot 1 and record 2 in slot 6. Equal names are never exchanged with each
  // other, so 5 stays ahead of 2. The hole's empty name sorts before the single blank of a deleted
  // record.
  EXPECT_EQ(board.read("USERFILE.KEY"),
            key_record("", 9) + key_record(" ", 3) + key_record(" ", 7) + key_record("AL AMES", 4) +
                key_record("AL AMES JR", 8) + key_record("ANN AMES", 6) + key_record("BOB BROWN", 5) +
                key_record("BOB BROWN", 2) + key_record("ZOE \x8ETOILE", 1));
  EXPECT_FALSE(board.has("sortuf.flg"));
  EXPECT_FALSE(board.has("ERROR.LOG"));
  // The count also catches a second spelling of a name, such as a new USERFILE.DAT beside
  // userfile.dat.
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(board.dir())) ++files;
  EXPECT_EQ(files, 2) << "only the user file and the key file are left";

  const std::string& out = run.console.output;
  for (const char* label : {" SORTING TARN WAVE USER KEY FILE ", "Userfiles to Read :",
                            "Userfiles Read    :", "Sort Time         :", "Writing File #    :"})
    EXPECT_NE(out.find(label), std::string::npos) << label;
  // Deleted records and the hole count as records: all nine are read and written.
  EXPECT_NE(out.find("\x1b[6;47H 9"), std::string::npos);    // records to read
  EXPECT_NE(out.find("\x1b[10;47H 9"), std::string::npos);   // records written
  EXPECT_NE(out.find("\x1b[9;47H 0.00"), std::string::npos);  // the fake clock stands still
  // "Sorting" reads No, then Yes while sorting, then No again.
  std::size_t no = out.find("Sorting           :\x1b[0;1;32;40m No");
  std::size_t yes = out.find("\x1b[8;48HYes");
  // The blank after "No" wipes the last letter of "Yes".
  std::size_t no_again = out.find("\x1b[8;48HNo ");
  EXPECT_NE(no, std::string::npos);
  EXPECT_LT(no, yes);
  EXPECT_NE(no_again, std::string::npos);
  // This also guards the check of no against yes, which would pass if "Yes" were missing: find
  // then gives npos, and nothing is greater than that.
  EXPECT_LT(yes, no_again);
  // The frame's inside is columns 21 to 59, 39 wide. The title has 33 characters with its blanks,
  // which leaves 3 on either side and starts it in column 24.
  EXPECT_NE(out.find("\x1b[4;24H\x1b[0;1;33;40m SORTING"), std::string::npos);  // centred, yellow
  EXPECT_NE(out.find("\x1b[2;20H\xC9" + std::string(39, '\xCD') + "\xBB"), std::string::npos);
}

TEST(Wavesort, RecordNumbersOfOneToFiveDigitsAndOverLongNames) {
  ScratchBoard board;
  std::vector<std::string> names;
  // The names fall as the record numbers rise, from "user 99999" to "user 89998", always with five
  // digits, so record 1 must end up last.
  for (int i = 1; i <= 10002; ++i) names.push_back("user " + std::to_string(100000 - i));
  names[3 - 1] = "Ann Jane Longname-Smithers";      // 26 characters: one digit leaves room for 23
  names[10001 - 1] = "Twenty Characters Ok";         // 20: five digits leave room for 19
  names[10002 - 1] = "nineteen characters";          // fits exactly
  board.write("USERFILE.DAT", user_file(names));
  board.write("SORTUF.FLG", "");
  SortRun run;
  // The time of day is in seconds since midnight; the log lines below show it as 13:05:09.
  run.clock.now = WallTime{2026, 3, 4, 13 * 3600 + 5 * 60 + 9};
  run.go();
  ASSERT_EQ(run.status, 0);
  EXPECT_FALSE(board.has("SORTUF.FLG"));

  std::string key = board.read("USERFILE.KEY");
  ASSERT_EQ(key.size(), 10002U * 30);
  // A match counts only at a multiple of 30, where a key record begins, not across two neighbours.
  auto record_of = [&key](const std::string& record) {
    std::size_t at = key.find(record);
    return at != std::string::npos && at % 30 == 0;
  };
  EXPECT_TRUE(record_of(key_record("ANN JANE LONGNAME-SMITH", 3)));
  EXPECT_TRUE(record_of(key_record("USER 99993", 7)));
  EXPECT_TRUE(record_of(key_record("USER 99958", 42)));
  EXPECT_TRUE(record_of(key_record("USER 99877", 123)));
  EXPECT_TRUE(record_of(key_record("USER 95433", 4567)));
  EXPECT_TRUE(record_of(key_record("TWENTY CHARACTERS O", 10001)));
  EXPECT_TRUE(record_of(key_record("NINETEEN CHARACTERS", 10002)));
  // Sorted: the cut names are where their cut form belongs.
  EXPECT_EQ(key.substr(0, 30), key_record("ANN JANE LONGNAME-SMITH", 3));
  EXPECT_EQ(key.substr(30, 30), key_record("NINETEEN CHARACTERS", 10002));
  EXPECT_EQ(key.substr(key.size() - 30), key_record("USER 99999", 1));

  // The log gets the whole upper-cased names, the screen the cut ones. The name of exactly 19
  // characters is in neither.
  EXPECT_EQ(board.read("ERROR.LOG"),
            "Error - 50 at 13:05:09 on 03-04-2026 - ANN JANE LONGNAME-SMITHERS - WAVESORT\r\n"
            "Error - 50 at 13:05:09 on 03-04-2026 - TWENTY CHARACTERS OK - WAVESORT\r\n");
  const std::string& out = run.console.output;
  EXPECT_NE(out.find("User # 3 name cut to fit USERFILE.KEY: ANN JANE LONGNAME-SMITH"), std::string::npos);
  EXPECT_NE(out.find("User # 10001 name cut to fit USERFILE.KEY: TWENTY CHARACTERS O"), std::string::npos);
  EXPECT_NE(out.find("\x1b[6;47H 10002"), std::string::npos);
  EXPECT_NE(out.find("\x1b[7;47H 10002"), std::string::npos);
}

TEST(Wavesort, ManyCutNamesEndInOneSummaryLine) {
  ScratchBoard board;
  // At 40 characters each name is over the limit, 23 for records 1 to 9 and 22 for 10 to 20.
  board.write("USERFILE.DAT", user_file(std::vector<std::string>(20, std::string(40, 'n'))));
  SortRun run;
  run.go();
  EXPECT_EQ(run.status, 0);
  const std::string& out = run.console.output;
  EXPECT_NE(out.find("\x1b[21;1H\x1b[0;1;33;40mUser # 8 name cut"), std::string::npos);
  // Eight names get a line of their own, and the other 20 - 8 = 12 share this one.
  EXPECT_NE(out.find("\x1b[22;1H\x1b[0;1;33;40m12 more names cut to fit USERFILE.KEY (see ERROR.LOG)."),
            std::string::npos);
  EXPECT_EQ(out.find("User # 9 "), std::string::npos);
  std::string log = board.read("ERROR.LOG");
  // The log is not shortened: one line for each cut name.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 20);
}

TEST(Wavesort, MissingOrEmptyUserFileGivesAnEmptyKeyFile) {
  for (bool missing : {true, false}) {
    ScratchBoard board;
    if (!missing) board.write("USERFILE.DAT", "");
    board.write("USERFILE.KEY", key_record("OLD", 1));
    board.write("SORTUF.FLG", "");
    SortRun run;
    run.go();
    EXPECT_EQ(run.status, 0) << missing;
    // read() gives an empty string for a missing file too, so the file's existence is checked by
    // itself.
    EXPECT_TRUE(board.has("USERFILE.KEY"));
    EXPECT_EQ(board.read("USERFILE.KEY"), "");
    EXPECT_TRUE(board.has("USERFILE.DAT")) << "created empty, as the board's open does";
    EXPECT_FALSE(board.has("SORTUF.FLG"));
    EXPECT_NE(run.console.output.find("\x1b[6;47H 0"), std::string::npos);
  }
}

// A lost user file beside a copy waits for TARNWAVE's restore; a copy too
// short to restore from brings nothing back, so the empty file is sorted.
TEST(Wavesort, OnlyACopyWorthRestoringHoldsTheSortBack) {
  for (bool whole : {true, false}) {
    ScratchBoard board;
    board.write("UF2.DAT", whole ? user_file({"Ann Lee"}) : std::string("short"));
    board.write("SORTUF.FLG", "");
    SortRun run;
    run.go();
    // With a whole 512-byte record in the copy the run must fail and keep the flag; with 5 bytes
    // it must succeed and remove it.
    EXPECT_EQ(run.status == 0, !whole) << whole;
    EXPECT_EQ(board.has("SORTUF.FLG"), whole) << whole;
  }
}

TEST(Wavesort, FlagStaysUnlessTheKeyFileIsRebuilt) {
  struct Case {
    const char* what;
    // Called after the good files are written, to put one obstacle in the run's way.
    void (*spoil)(const ScratchBoard&);
  } cases[] = {
      {"key file cannot be replaced",
       [](const ScratchBoard& b) { std::filesystem::create_directory(b.path("USERFILE.KEY")); }},
      {"user file cannot be read",
       [](const ScratchBoard& b) {
         // The file has to go first, as a directory cannot be created over it.
         std::filesystem::remove(b.path("USERFILE.DAT"));
         std::filesystem::create_directory(b.path("USERFILE.DAT"));
         b.write("USERFILE.KEY", key_record("OLD", 1));
       }},
  };
  for (const auto& c : cases) {
    ScratchBoard board;
    board.write("USERFILE.DAT", user_file({"bob", "al"}));
    board.write("SORTUF.FLG", "");
    c.spoil(board);
    SortRun run;
    run.go();
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_TRUE(board.has("SORTUF.FLG")) << c.what;
    EXPECT_NE(run.console.output.find("USERFILE.KEY is not rebuilt; SORTUF.FLG is kept."),
              std::string::npos)
        << c.what;
    // In the first case a directory stands there, with no bytes to compare.
    if (!std::filesystem::is_directory(board.path("USERFILE.KEY"))) {
      EXPECT_EQ(board.read("USERFILE.KEY"), key_record("OLD", 1)) << c.what;
    }
    int left = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(board.dir())) ++left;
    // The user file, the flag, the key file and ERROR.LOG, whichever of them is a directory.
    EXPECT_EQ(left, 4) << c.what << ": no temporary file left behind";
    EXPECT_EQ(board.read("ERROR.LOG").find("Error - 75 at "), 0u) << c.what;  // and why, for the sysop
  }
}

// The flag is no precondition: the sort runs without it and ends well with nothing to remove.
TEST(Wavesort, StartedByHandWithoutTheFlag) {
  ScratchBoard board;
  board.write("USERFILE.DAT", user_file({"bob", "al"}));
  SortRun run;
  run.go();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(board.read("USERFILE.KEY"), key_record("AL", 2) + key_record("BOB", 1));
}

}  // namespace
}  // namespace tw::utils
