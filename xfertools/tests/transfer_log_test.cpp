// XFER.LOG: the line layout and the newest-first rewrite.
#include "platform/tests/full_disk.h"
#include "xfertools/tests/xfer_fixture.h"

namespace tw::testing {
namespace {

// The tag brings its own blanks, because the line puts none between the caller's name and the tag.
// write_transfer_log takes the percentage from viewer.efficiency, so its new line can be compared
// with transfer_log_line(s, 99).
class TransferLogTest : public XferTest {
 protected:
  TransferLogTest() {
    s.st.transfer_log_tag = " DL ";
    s.st.transfer_lines[1] = "A.TXT";
    viewer.efficiency = 99;
  }
  std::string old_line(std::size_t length, char fill) const { return std::string(length, fill); }
};

TEST_F(TransferLogTest, TheLineHasItsFixedColumns) {
  s.st.caller_name = "Twenty Characters Ab";  // exactly 20
  // The letter is 64 + section, so 3 gives 'C'.
  s.st.current_section = 3;
  s.st.time_now = "03:07 pm";
  s.st.today = "27 Dec 26";
  const std::string text = arcpeek::transfer_log_line(s, 99);
  EXPECT_EQ(text, "Twenty Characters Ab DL C A.TXT          03:07 pm/27 Dec 26 - Zmodem     (99%)");
  EXPECT_EQ(text.size(), 76u + 2);
  // Padding never cuts: this name has 30 characters and moves the later columns ten to the right.
  s.st.caller_name = "A Much Longer Name Than Twenty";
  EXPECT_TRUE(arcpeek::transfer_log_line(s, 5).starts_with("A Much Longer Name Than Twenty DL C"));
}

TEST_F(TransferLogTest, ANewLogHoldsTheOneLine) {
  arcpeek::write_transfer_log(s, viewer);
  const auto log = lines_of("XFER.LOG");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], arcpeek::transfer_log_line(s, 99));
  EXPECT_EQ(slurp("XFER.LOG"), log[0] + "\r\n");
}

TEST_F(TransferLogTest, OldLinesOfThirtyOrFewerAreDroppedAndLongOnesCut) {
  // One line for each case: 30 characters are dropped, 31 kept, an empty line dropped, 120 cut to
  // 79.
  put("XFER.LOG", old_line(30, 'a') + "\r\n" + old_line(31, 'b') + "\r\n\r\n" + old_line(120, 'c') + "\r\n");
  arcpeek::write_transfer_log(s, viewer);
  const std::vector<std::string> expected{arcpeek::transfer_log_line(s, 99), old_line(31, 'b'), old_line(79, 'c')};
  EXPECT_EQ(lines_of("XFER.LOG"), expected);
  // The rewrite must leave no old log text behind in the session's editor lines.
  for (std::size_t i = 0; i < s.st.editor_lines.size(); ++i) ASSERT_EQ(s.st.editor_lines[i], "") << i;
}

TEST_F(TransferLogTest, AtMostTheFirstHundredOldLinesSurvive) {
  std::string bytes;
  for (int i = 1; i <= 150; ++i) {
    // Line 50 is too short to keep: it still counts among the hundred read.
    const std::string n = std::to_string(i);
    bytes += (i == 50 ? n : old_line(40, 'x') + n) + "\r\n";
  }
  put("XFER.LOG", bytes);
  arcpeek::write_transfer_log(s, viewer);
  const auto log = lines_of("XFER.LOG");
  ASSERT_EQ(log.size(), 100u);
  EXPECT_EQ(log[1], old_line(40, 'x') + "1");
  EXPECT_EQ(log[50], old_line(40, 'x') + "51");
  EXPECT_EQ(log[99], old_line(40, 'x') + "100");
}

// No room for the rewrite: the old log stays whole, the sysop gets one line
// naming it, the caller reads nothing of it.
TEST_F(TransferLogTest, ALogOnAFullDiskStaysAsItWas) {
  FullDisk disk(path("FULL"));
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  const std::string old = old_line(40, 'a') + "\r\n" + old_line(40, 'b') + "\r\n";
  disk.put("XFER.LOG", old);
  // The error line is appended after the disk is full, so this file must already exist for the
  // report to find space.
  disk.put("ERROR.LOG", "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n");  // with room in its block
  board_dir(s.st) = path("FULL");
  // Filling comes last, since both logs have to be put on the disk first.
  disk.fill();
  arcpeek::write_transfer_log(s, viewer);
  EXPECT_EQ(slurp("XFER.LOG"), old);
  const std::string errors = slurp("ERROR.LOG");
  // The line put there beforehand and one new one: the failure is reported once.
  // write_transfer_log returns nothing, so this log is where the failure shows.
  EXPECT_EQ(count_of(errors, "\r\n"), 2) << errors;
  EXPECT_TRUE(errors.ends_with(" - John Smith - ARCPEEK - XFER.LOG not written\r\n")) << errors;
  EXPECT_EQ(saw(), "");
}

}  // namespace
}  // namespace tw::testing
