// FILELIST end to end: a co-sysop on the caller's line goes from MAIN's
// menu into the sysop menu and FILELIST, writes the listing of section A,
// comes back through the sysop menu to MAIN, lists the section through
// XFER's menu, where the listing now stands among the section's files,
// and goes back to MAIN.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kSysopMenu = "Sysop command > ";
const char* const kSections = "Transfer section > ";

class FilelistScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "SYSOP", "FILELIST", "XFER"}); !p.empty())
      GTEST_SKIP() << p << " is not built";
    // Ann Lee: a co-sysop (access 16384 + 7) with transfer section A.
    write_user_file(board, {{.name = "Ann Lee", .password = "COSYS", .message_level = "16391"}});
    // A listed file, a private upload and a deleted record.
    board.write_file("FILES/SECTA/XFERFILE.DAT",
                     padded(crlf_text({"SAMPLE.ZIP", "300", "01 Jan 26", "Tarn Sysop", "4", "A sample archive",
                                       "with a second line", "  "}),
                            256) +
                         padded(crlf_text({"SECRET.ZIP", "99", "02 Jan 26", "Bob Brown", "0", "!Private upload",
                                           "  ", "  "}),
                                256) +
                         padded(crlf_text({" ", "", "", "", "", "", "", ""}), 256));
    start_board();
  }
};

TEST_F(FilelistScenario, CoSysopWritesTheListingAndFindsItInTheTransferSection) {
  auto caller = at_main_menu("Ann Lee;cosys");
  caller->type("^");
  answer(*caller, kSysopMenu, "F");
  ASSERT_TRUE(caller->expect("[A] General", 20));
  ASSERT_TRUE(caller->expect("[!] All Sections"));
  answer(*caller, "Select Xfer Section > ", "A");
  ASSERT_TRUE(caller->expect("Writing Xfer Section A Directory to disk.."));
  // FILELIST ends at the sysop menu, which goes back to MAIN.
  answer(*caller, kSysopMenu, "M");
  answer(*caller, kMainMenu, "X");
  answer(*caller, kSections, "A");
  ASSERT_TRUE(caller->expect("SAMPLE.ZIP", 20));
  ASSERT_TRUE(caller->expect("DIR-A.TXT"));
  ASSERT_TRUE(caller->expect("Listing of this directory"));
  answer(*caller, "ZIP file to look into (ENTER for the sections) > ", "\r");
  answer(*caller, kSections, "Q");
  ASSERT_TRUE(caller->expect(kMainMenu, 20));
  EXPECT_EQ(std::string::npos, caller->out().plain().find("SECRET.ZIP"));
  caller->drop();
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));

  const std::string listing = board.read_file("FILES/SECTA/DIR-A.TXT");
  EXPECT_EQ(listing, crlf_text({"", "Download Directory - General Files - Section A", "",
                                "#   Filename       Bytes  UL Date  DLs Description", std::string(78, '-'),
                                "1   SAMPLE.ZIP       300 01 Jan 26   4 A sample archive",
                                std::string(39, ' ') + "with a second line"}));
  // The listing's own record takes the deleted one's place.
  const auto rec = file_record(board.read_file("FILES/SECTA/XFERFILE.DAT"), 3, 256);
  ASSERT_GE(rec.size(), 8u);
  EXPECT_EQ(rec[0], "DIR-A.TXT");
  EXPECT_EQ(rec[1], std::to_string(listing.size()));
  EXPECT_EQ(rec[3], "Tarn Sysop");
  EXPECT_EQ(rec[4], "0");
  EXPECT_EQ(rec[5], "Listing of this directory");
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

}  // namespace
}  // namespace tw::e2e
