// ARCPEEK end to end: from MAIN's menu through the transfer section XFER
// into an archive of section A and back. A telnet caller views a member;
// the sysop, logged on at the keyboard, extracts one, which a local session
// does not send but still accounts from the driver's log.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

// John Smith: password in the clear, message base 1, transfer section A,
// no more-prompts, no protocol chosen.
std::string john_smith_record() {
  const char* fields[] = {"John Smith", "1 Main St", "Springfield", "IL", "62701", "217", "555-1234", "SECRET",
                          "1", "1", "N/A", "01 Jan 26", "5", "0", "0", "0", "0", "0", "0", "0", "60",
                          "01 Jan 25", "010170", "Linux PC"};
  std::string rec;
  for (const char* f : fields) rec += std::string(f) + "\r\n";
  for (int k = 25; k <= 37; ++k) rec += "0\r\n";
  rec.resize(512, ' ');
  return rec;
}

std::string transfer_record(const std::vector<std::string>& lines) {
  std::string rec;
  for (const auto& l : lines) rec += l + "\r\n";
  rec.resize(256, ' ');
  return rec;
}

// Line n of a CR LF text.
std::string line_of(const std::string& text, int n) {
  std::size_t at = 0;
  for (int k = 1; k < n && at != std::string::npos; ++k) {
    at = text.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  if (at == std::string::npos) return "";
  return text.substr(at, text.find("\r\n", at) - at);
}

class ArcpeekScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"TARNWAVE", "MAIN", "XFER", "ARCPEEK", "PKZIP", "PKUNZIP"})
      if (!board.has_program(p)) GTEST_SKIP() << p << " is not built";
    board.write_file("USERFILE.DAT", john_smith_record());
    std::string key = "JOHN SMITH\r\n 1 \r\n";
    key.resize(30, ' ');
    board.write_file("USERFILE.KEY", key);
    board.write_file("README.TXT", "Welcome to the sample archive.\r\nSecond line of the read-me.\r\n");
    board.write_file("TOOL.EXE", "MZ");
    ASSERT_EQ(0, proc::run_tool({board.file("PKZIP"), "-m", board.file("FILES/SECTA/SAMPLE.ZIP"),
                                 board.file("README.TXT"), board.file("TOOL.EXE")}));
    board.write_file("FILES/SECTA/XFERFILE.DAT",
                     transfer_record({"SAMPLE.ZIP", "300", "01 Jan 26", "Tarn Sysop", "0", "A sample archive", "  ",
                                      "  "}));
    // Five times faster: the online clock on the sysop's screen then
    // leaves it quiet between ticks long enough for the keys to go in.
    StartOptions o;
    o.speed = 5;
    sysop = std::make_unique<LocalConsole>(board, "TARNWAVE", o);
    ASSERT_TRUE(sysop->expect("Waiting for Call", 20));
  }

  // From MAIN's menu into SAMPLE.ZIP, on either side.
  template <class Side> void into_the_archive(Side& side) {
    answer(side, "MAIN MENU > ", "X");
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
    ASSERT_TRUE(side.expect("MAIN MENU > "));
  }
  template <class Side> void answer(Side& side, const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(side.expect(prompt, 20)) << prompt;
    side.type(keys);
  }

  BoardDir board;
  std::unique_ptr<LocalConsole> sysop;
};

TEST_F(ArcpeekScenario, CallerViewsAMemberAndGoesBackThroughTheTransferSection) {
  auto caller = Caller::dial(board.telnet_port());
  answer(*caller, "Would you like ANSI Color/Graphics (Y/n)? ", "N");
  answer(*caller, "Please enter your first and last name: ", "John Smith;secret\r");
  answer(*caller, "Display User and System Stat's", "N");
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

TEST_F(ArcpeekScenario, SysopAtTheKeyboardExtractsAMemberAndTheDownloadIsAccounted) {
  // What the driver reported last; a local session sends nothing itself.
  board.write_file("DSZ.LOG", "Z    512     2 sec   230 cps " + board.file("WORK/TARN1.ZIP") + "\r\n");
  sysop->type("L");
  answer(*sysop, "Would you like ANSI Color/Graphics (Y/n)? ", "N");
  answer(*sysop, "Please enter your first and last name: ", "John Smith;secret\r");
  answer(*sysop, "Display User and System Stat's", "N");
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
