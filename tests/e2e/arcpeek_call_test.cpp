// ARCPEEK end to end: from MAIN's menu through the transfer section XFER
// into an archive of section A and back. A telnet caller views a member;
// the sysop, logged on at the keyboard, extracts one, which a local session
// does not send but still accounts from the driver's log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process.h"
#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

class ArcpeekScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "XFER", "ARCPEEK", "PKZIP", "PKUNZIP"}); !p.empty())
      GTEST_SKIP() << p << " is not built";
    // John Smith: message base 1, transfer section A, no more-prompts, no
    // protocol chosen.
    write_user_file(board, {{.name = "John Smith", .password = "SECRET", .message_level = "1"}});
    board.write_file("README.TXT", "Welcome to the sample archive.\r\nSecond line of the read-me.\r\n");
    board.write_file("TOOL.EXE", "MZ");
    ASSERT_EQ(0, proc::run_tool({board.file("PKZIP"), "-m", board.file("FILES/SECTA/SAMPLE.ZIP"),
                                 board.file("README.TXT"), board.file("TOOL.EXE")}));
    board.write_file("FILES/SECTA/XFERFILE.DAT",
                     padded(crlf_text({"SAMPLE.ZIP", "300", "01 Jan 26", "Tarn Sysop", "0", "A sample archive", "  ",
                                       "  "}),
                            256));
    // Five times faster: the online clock on the sysop's screen then
    // leaves it quiet between ticks long enough for the keys to go in.
    StartOptions o;
    o.speed = board_speed();
    start_board(o);
  }
  virtual double board_speed() const { return 5; }

  // At MAIN's menu, on either side: into SAMPLE.ZIP.
  template <class Side> void into_the_archive(Side& side) {
    side.type("X");
    answer(side, "Transfer section > ", "A");
    ASSERT_TRUE(side.expect("A sample archive"));
    answer(side, "ZIP file to look into (ENTER for the sections) > ", "sample.zip\r");
    ASSERT_TRUE(side.expect("Archive View of SAMPLE.ZIP"));
    ASSERT_TRUE(side.expect("README.TXT"));
    ASSERT_TRUE(side.expect("Totals:"));
  }
  // Back through XFER to MAIN's menu.
  template <class Side> void back_to_main(Side& side) {
    answer(side, "Transfer section > ", "Q");
    ASSERT_TRUE(side.expect(kMainMenu));
  }
};

TEST_F(ArcpeekScenario, CallerViewsAMemberAndGoesBackThroughTheTransferSection) {
  auto caller = Caller::dial(board.telnet_port());
  log_on_to_main_menu(*caller, "John Smith;secret");
  into_the_archive(*caller);

  answer(*caller, "[V]iew, [E]xtract, or [Q]uit? > ", "V");
  answer(*caller, "Select file to view by name > ", "tool.exe\r");
  ASSERT_TRUE(caller->expect("You can't view one of those!"));
  answer(*caller, "[V]iew, [E]xtract, or [Q]uit? > ", "V");
  answer(*caller, "Select file to view by name > ", "readme.txt\r");
  ASSERT_TRUE(caller->expect("Welcome to the sample archive."));
  ASSERT_TRUE(caller->expect("Second line of the read-me."));
  answer(*caller, "Want to view another?  (N/y/abort) > ", "N");
  back_to_main(*caller);

  caller->drop();
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ(board.read_file("TMP"), "");
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

// A member of two minutes a day who lingers in the viewer is logged off as
// soon as it hands him back to the transfer section, before its prompt.
TEST_F(ArcpeekScenario, ACallerWhoseTimeRanOutInTheViewerIsLoggedOffBackInTheTransferSection) {
  write_user_file(board, {{.name = "John Smith", .password = "SECRET", .message_level = "1", .daily_minutes = "2"}});
  auto caller = Caller::dial(board.telnet_port());
  const auto dialled = std::chrono::steady_clock::now();
  log_on_to_main_menu(*caller, "John Smith;secret");
  into_the_archive(*caller);
  answer(*caller, "[V]iew, [E]xtract, or [Q]uit? > ", "V");
  answer(*caller, "Select file to view by name > ", "readme.txt\r");
  ASSERT_TRUE(caller->expect("Want to view another?  (N/y/abort) > "));
  // Three minutes of the board's clock at five times the speed.
  std::this_thread::sleep_until(dialled + std::chrono::seconds(36));
  caller->type("N");
  EXPECT_TRUE(caller->expect("Daily time limit exceeded!", 20));
  EXPECT_TRUE(caller->hung_up(30)) << "no prompt after the limit";
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
}

TEST_F(ArcpeekScenario, ALineDroppedInsideTheViewerKeepsTheCallersPaging) {
  auto caller = Caller::dial(board.telnet_port());
  log_on_to_main_menu(*caller, "John Smith;secret");
  into_the_archive(*caller);
  ASSERT_TRUE(caller->expect("[V]iew, [E]xtract, or [Q]uit? > "));
  caller->drop();  // the viewer pauses every page meanwhile
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));
  const auto john = file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_GE(john.size(), 19u);
  EXPECT_EQ("0", john[18]);  // no more-prompts, as he chose
  EXPECT_EQ("6", john[12]);  // the call was saved
}

// In real time: the modem's half minute for a caller who takes nothing is
// a real one here.
class ArcpeekDownloadScenario : public ArcpeekScenario {
 protected:
  void SetUp() override {
    if (access("/usr/bin/rz", X_OK) != 0) GTEST_SKIP() << "lrzsz's rz is not installed";
    ArcpeekScenario::SetUp();
  }
  double board_speed() const override { return 1; }
};

// A caller whose client stopped taking the board's screens (his window is
// full, and the board's side holds what he has not taken) starts a
// Zmodem download: the screens that waited, "Ready to Send ..." last,
// reach him before the transfer, and the file comes intact.
TEST_F(ArcpeekDownloadScenario, ACallerWhoseWindowIsFullGetsTheTextBeforeTheFile) {
  std::string info;
  for (int i = 0; info.size() < 512 * 1024; ++i)
    info += "Line " + std::to_string(i) + " of the system information, long enough to scroll.\r\n";
  board.write_file("INFO", info);
  auto caller = Caller::dial(board.telnet_port());
  log_on_to_main_menu(*caller, "John Smith;secret");

  // The sysop's screen shows every prompt the caller no longer reads.
  ASSERT_TRUE(sysop->expect(kMainMenu));
  caller->hold_reading();
  std::size_t on_the_way = 0;
  for (int round = 0;; ++round) {
    ASSERT_LT(round, 40) << "the line never filled: " << on_the_way << " bytes on the way";
    caller->type("I");
    ASSERT_TRUE(sysop->expect(kMainMenu, 30));
    const std::size_t now = caller->bytes_on_the_way();
    // The line took less than half of this screen: the rest waits at the board.
    if (round > 0 && now < on_the_way + info.size() / 2) break;
    on_the_way = now;
  }
  caller->type("X");
  answer(*sysop, "Transfer section > ", "A");
  // The caller types; the sysop's screen shows the prompts.
  ASSERT_TRUE(sysop->expect("ZIP file to look into (ENTER for the sections) > ", 20));
  caller->type("sample.zip\r");
  ASSERT_TRUE(sysop->expect("[V]iew, [E]xtract, or [Q]uit? > ", 20));
  caller->type("E");
  ASSERT_TRUE(sysop->expect("Select file to Extract by name > ", 20));
  caller->type("readme.txt\r");
  ASSERT_TRUE(sysop->expect("PROTOCOL > ", 20));
  caller->type("Z");
  ASSERT_TRUE(sysop->expect("Ready to Send file.", 20));

  const std::string into = board.file("RECEIVED");
  std::filesystem::create_directory(into);
  caller->receive_zmodem_into(into);
  caller->resume_reading();
  int status = -1;
  ASSERT_TRUE(caller->zmodem_done(60, &status)) << "no transfer";
  EXPECT_EQ(status, 0);
  const std::string before = caller->seen_before_zmodem();
  EXPECT_NE(before.find("Ready to Send file. Enter Receive mode now. Ctrl X twice will Abort."), std::string::npos)
      << "the text came after the transfer; the caller saw before it: ..."
      << before.substr(before.size() - std::min<std::size_t>(before.size(), 300));
  const std::string sent = board.read_file("WORK/TARN1.ZIP");
  EXPECT_NE(sent, "");
  EXPECT_EQ(board.read_file("RECEIVED/TARN1.ZIP"), sent);
  answer(*caller, "Want to extract another?  (N/y/abort) > ", "N");
  back_to_main(*caller);
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

// A telnet caller downloads as the README tells him: with zssh's ztelnet,
// the escape key (Ctrl-@) at "Ready to Send", then rz. The file comes
// intact, with every byte value a telnet line must escape in it.
TEST_F(ArcpeekScenario, ATelnetCallerDownloadsWithZtelnet) {
  if (access("/usr/bin/ztelnet", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0)
    GTEST_SKIP() << "zssh's ztelnet or lrzsz's rz is not installed";
  std::string binary;
  for (unsigned v = 1; binary.size() < 65536; v = v * 1103515245u + 12345u) binary += static_cast<char>(v >> 16);
  binary += std::string("\xff\xff\r\n\r\0\x18\x11\x13", 9);
  board.write_file("BINARY.DAT", binary);
  ASSERT_EQ(0, proc::run_tool({board.file("PKZIP"), "-m", board.file("FILES/SECTA/SAMPLE.ZIP"), board.file("BINARY.DAT")}));
  const std::string into = board.file("RECEIVED");
  std::filesystem::create_directory(into);
  StartOptions client;
  client.speed = 1;
  client.args = {"127.0.0.1", std::to_string(board.telnet_port())};
  LocalConsole caller(into, "/usr/bin/ztelnet", client);
  log_on_to_main_menu(caller, "John Smith;secret");
  into_the_archive(caller);
  answer(caller, "[V]iew, [E]xtract, or [Q]uit? > ", "E");
  answer(caller, "Select file to Extract by name > ", "binary.dat\r");
  answer(caller, "PROTOCOL > ", "Z");
  ASSERT_TRUE(caller.expect("Ready to Send file. Enter Receive mode now.", 20));
  caller.type(std::string(1, '\0'));
  answer(caller, "zssh >", "rz\r");
  ASSERT_TRUE(caller.expect("Transfer complete", 60));
  ASSERT_TRUE(caller.expect("Want to extract another?  (N/y/abort) > ", 20));
  const std::string sent = board.read_file("WORK/TARN1.ZIP");
  EXPECT_GT(sent.size(), 65536u);
  EXPECT_TRUE(board.read_file("RECEIVED/TARN1.ZIP") == sent) << "the file did not come intact";
  caller.type("N");
  back_to_main(caller);
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

TEST_F(ArcpeekScenario, SysopAtTheKeyboardExtractsAMemberAndTheDownloadIsAccounted) {
  // What the driver reported last; a local session sends nothing itself.
  board.write_file("DSZ.LOG", "Z    512     2 sec   230 cps " + board.file("WORK/TARN1.ZIP") + "\r\n");
  sysop->type("L");
  log_on_to_main_menu(*sysop, "John Smith;secret");
  into_the_archive(*sysop);

  answer(*sysop, "[V]iew, [E]xtract, or [Q]uit? > ", "E");
  answer(*sysop, "Select file to Extract by name > ", "readme.txt\r");
  answer(*sysop, "PROTOCOL > ", "Z");
  ASSERT_TRUE(sysop->expect("Protocol now: Zmodem"));
  ASSERT_TRUE(sysop->expect("ZIPped with the filename TARN1.ZIP"));
  ASSERT_TRUE(sysop->expect("DSZ CON port 1 handshake both sz -m "));
  ASSERT_TRUE(sysop->expect("Efficiency..............: 96%", 20));
  ASSERT_TRUE(sysop->expect("Total DL Bytes..........: 512"));
  answer(*sysop, "Want to extract another?  (N/y/abort) > ", "N");
  back_to_main(*sysop);

  EXPECT_TRUE(board.read_file("XFER.LOG").starts_with("John Smith           DL A README.TXT   "))
      << board.read_file("XFER.LOG");
  EXPECT_EQ(line_of(board.read_file("STATUS.LOG"), 10), "1");  // downloads today
  EXPECT_NE(board.read_file("WORK/TARN1.ZIP"), "");
  EXPECT_EQ(board.read_file("WORK/README.TXT"), "");  // moved into the download archive
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

}  // namespace
}  // namespace tw::e2e
