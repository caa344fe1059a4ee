// The built WAVESORT and NIGHTRUN run in a scratch board directory, with a
// TARNWAVE stand-in there that notes it was started afresh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/tests/full_disk.h"
#include "utils/tests/scratch_board.h"

namespace tw::utils {
namespace {

using testing::key_record;
using testing::ScratchBoard;
using testing::user_file;

// Notes its start, its arguments and whether a hand-over's state came
// along (the board passes it in a memfd; a fresh start passes nothing).
const char* const TARNWAVE_STAND_IN =
    "#!/bin/sh\n"
    "state=$(ls -l /proc/self/fd | grep -c memfd)\n"
    "echo \"TARNWAVE args=$#${1:+ $*} memfd=$state\" >> run.log\n";
const char* const TARNWAVE_RAN = "TARNWAVE args=0 memfd=0\n";
// NIGHTRUN tells TARNWAVE that the night's event has had its turn.
const char* const TARNWAVE_AFTER_EVENT = "TARNWAVE args=1 /EVENT-RAN memfd=0\n";

struct Outcome {
  int status = -1;
  std::string screen;
};

Outcome run_program(const ScratchBoard& board, const std::string& program,
                    const std::string& env = {}) {
  std::string command = "cd '" + board.dir() + "' && " + env + " '" BOARD_BIN_DIR "/" + program +
                        "' </dev/null >screen.out 2>&1";
  int raw = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.screen = board.read("screen.out");
  std::remove(board.path("screen.out").c_str());
  return o;
}

TEST(Programs, WavesortRebuildsTheKeyThenStartsTarnwaveAfresh) {
  ScratchBoard board;
  board.write("USERFILE.DAT", user_file({"bob", "Al", "ann"}));
  board.write("SORTUF.FLG", "");
  board.write("tarnwave", TARNWAVE_STAND_IN, true);  // found without regard to case
  Outcome o = run_program(board, "WAVESORT");
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(board.read("USERFILE.KEY"), key_record("AL", 2) + key_record("ANN", 3) + key_record("BOB", 1));
  EXPECT_FALSE(board.has("SORTUF.FLG"));
  EXPECT_EQ(board.read("run.log"), TARNWAVE_RAN);
  EXPECT_NE(o.screen.find("Userfiles to Read :"), std::string::npos);
}

// Between NIGHTRUN and TARNWAVE (a sort due after the night's event) the
// word that the event has run goes on to TARNWAVE, whatever the sort did.
TEST(Programs, WavesortHandsOnThatTheEventHasRun) {
  for (bool sort_fails : {false, true}) {
    SCOPED_TRACE(sort_fails ? "sort fails" : "sort works");
    ScratchBoard board;
    board.write("USERFILE.DAT", user_file({"bob"}));
    board.write("SORTUF.FLG", "");
    board.write("TARNWAVE", TARNWAVE_STAND_IN, true);
    if (sort_fails) std::filesystem::create_directory(board.path("USERFILE.KEY"));
    std::string command = "cd '" + board.dir() + "' && '" BOARD_BIN_DIR "/WAVESORT' /EVENT-RAN </dev/null >/dev/null 2>&1";
    int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(board.read("run.log"), sort_fails ? "TARNWAVE args=2 /RESORT-FAILED /EVENT-RAN memfd=0\n"
                                                : TARNWAVE_AFTER_EVENT);
  }
}

TEST(Programs, WavesortThatCannotRebuildStillPutsTheBoardOnTheAir) {
  // A key file that cannot be replaced (here a directory in its place, as
  // an unwritable or immutable one refuses the rename).
  ScratchBoard board;
  board.write("USERFILE.DAT", user_file({"bob"}));
  board.write("SORTUF.FLG", "");
  board.write("TARNWAVE", TARNWAVE_STAND_IN, true);
  std::filesystem::create_directory(board.path("USERFILE.KEY"));
  Outcome o = run_program(board, "WAVESORT");
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(board.has("SORTUF.FLG"));  // the next start sorts again
  // TARNWAVE is told, so it goes on with the old key file instead of
  // starting WAVESORT again.
  EXPECT_EQ(board.read("run.log"), "TARNWAVE args=1 /RESORT-FAILED memfd=0\n");
  EXPECT_NE(o.screen.find("The board goes on with the old key file; the next start sorts again."), std::string::npos);
  EXPECT_EQ(board.read("ERROR.LOG").find("Error - 75 at "), 0u) << board.read("ERROR.LOG");
}

TEST(Programs, WavesortOnAFullDiskStillPutsTheBoardOnTheAir) {
  ScratchBoard board;
  const std::string dir = board.path("DISK");
  tw::testing::FullDisk disk(dir);
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  disk.put("USERFILE.DAT", user_file({"bob", "al"}));
  disk.put("SORTUF.FLG", "");
  disk.put("ERROR.LOG", "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n");
  disk.put("TARNWAVE", TARNWAVE_STAND_IN);
  ::chmod((dir + "/TARNWAVE").c_str(), 0755);
  disk.put("run.log", "-\n");  // room for the stand-in's line
  disk.fill();
  std::string command = "cd '" + dir + "' && '" BOARD_BIN_DIR "/WAVESORT' </dev/null >/dev/null 2>&1";
  int raw = std::system(command.c_str());
  auto read = [&](const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/SORTUF.FLG"));
  EXPECT_EQ(read("run.log"), "-\nTARNWAVE args=1 /RESORT-FAILED memfd=0\n");
  EXPECT_NE(read("ERROR.LOG").find("\r\nError - 61 at "), std::string::npos) << read("ERROR.LOG");
}

TEST(Programs, MissingTarnwaveIsSaidAndEndsNonZero) {
  for (const char* program : {"WAVESORT", "NIGHTRUN"}) {
    ScratchBoard board;
    board.write("TARNWAVE.SH", TARNWAVE_STAND_IN, true);  // not the program
    Outcome o = run_program(board, program);
    EXPECT_NE(o.status, 0) << program;
    EXPECT_NE(o.screen.find("TARNWAVE cannot be started"), std::string::npos) << program << o.screen;
    EXPECT_FALSE(board.has("run.log")) << program;
  }
}

TEST(Programs, NightrunRunsTheEventFileThenStartsTarnwaveAfresh) {
  ScratchBoard board;
  // A script of the shell: it needs no execute bit.
  board.write("EVENT.BAT",
              "echo 'nightly output'\n"
              "echo \"EVENT in $(pwd)\" >> run.log\n");
  board.write("TARNWAVE", TARNWAVE_STAND_IN, true);
  Outcome o = run_program(board, "NIGHTRUN");
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(board.read("run.log"), "EVENT in " + board.dir() + "\n" + std::string(TARNWAVE_AFTER_EVENT));
  std::size_t notice = o.screen.find("Processing TARN-Wave event file ...\r\n");
  ASSERT_NE(notice, std::string::npos) << o.screen;
  EXPECT_LT(notice, o.screen.find("nightly output\n")) << "the batch file's output stays on the screen";
  EXPECT_FALSE(board.has("ERROR.LOG"));
}

TEST(Programs, NightrunLogsAFailedEventFileAndStillStartsTarnwave) {
  struct Case {
    const char* event;  // EVENT.BAT's text; null: no file
    const char* logged;
    const char* ending;  // the line from the name on
  } cases[] = {{nullptr, "Error - 53 at ", " - EVENT.BAT - NIGHTRUN\r\n"},
               // The script's own status is no board error number: it goes after the line.
               {"echo half done\nexit 3\n", "Error - 51 at ", " - EVENT.BAT - NIGHTRUN - exit status 3\r\n"}};
  for (const auto& c : cases) {
    ScratchBoard board;
    if (c.event) board.write("EVENT.BAT", c.event);
    board.write("TARNWAVE", TARNWAVE_STAND_IN, true);
    Outcome o = run_program(board, "NIGHTRUN");
    EXPECT_EQ(o.status, 0) << o.screen;
    EXPECT_EQ(board.read("run.log"), TARNWAVE_AFTER_EVENT);
    std::string log = board.read("ERROR.LOG");
    EXPECT_TRUE(log.starts_with(c.logged)) << log;
    EXPECT_TRUE(log.ends_with(c.ending)) << log;
  }
}

TEST(Programs, NightrunEventFileIsNeverLookedUpOnPath) {
  struct Case {
    const char* file;  // in the board directory; empty: none
    bool runs;
  } cases[] = {{"", false}, {"event.bat", true}};
  for (const auto& c : cases) {
    ScratchBoard board;
    ScratchBoard elsewhere;
    elsewhere.write("EVENT.BAT", "#!/bin/sh\necho PATH >> '" + board.path("run.log") + "'\n", true);
    if (*c.file) board.write(c.file, "#!/bin/sh\necho EVENT >> run.log\n", true);
    board.write("TARNWAVE", TARNWAVE_STAND_IN, true);
    Outcome o = run_program(board, "NIGHTRUN", "PATH='" + elsewhere.dir() + ":/usr/bin:/bin'");
    EXPECT_EQ(o.status, 0) << c.file;
    EXPECT_EQ(board.read("run.log"), std::string(c.runs ? "EVENT\n" : "") + TARNWAVE_AFTER_EVENT) << c.file;
    EXPECT_NE(o.screen.find("Processing TARN-Wave event file ..."), std::string::npos);
    if (!c.runs) {
      EXPECT_NE(o.screen.find("EVENT.BAT"), std::string::npos) << "the shell's complaint";
    }
  }
}

}  // namespace
}  // namespace tw::utils
