// ARCPEEK's download of one member: the packing, the protocol, the
// estimate, the driver and its log, and the accounting.
#include "xfertools/tests/xfer_fixture.h"

namespace tw::testing {
namespace {

// A typical test types keys into a viewer run, with driver_reports setting what the driver will
// log, then checks the screen, the session and the files left behind. The caller's total starts at
// 0, so after one send it equals the bytes reported.
class ArcpeekDownloadTest : public XferTest {
 protected:
  ArcpeekDownloadTest() {
    make_archive({{"A.TXT", std::string(500, 'a')}, {"B.TXT", "b"}});
    s.st.caller_lines[UserLine::DownloadBytes] = "0";
  }
  // E, the member, and No at the closing question.
  Outcome extract_a() { return keys({"E", "a.txt\r", "N"}); }
  // n counts from 1; at() turns a missing line into a test failure instead of a read past the end.
  std::string status_line(int n) const { return lines_of("STATUS.LOG").at(static_cast<std::size_t>(n - 1)); }
  // The name is at most six characters of the zip prefix followed by the extraction count, so the
  // first extraction under TARN gives TARN1.
  std::string archive() const { return work_dir(s.st) + "\\TARN1.ZIP"; }
};

TEST_F(ArcpeekDownloadTest, AGoodSendIsAccountedAndLogged) {
  // The figures below follow from this entry. At 240 characters a second, 236 gives 98.33 percent,
  // plus 1 and rounded down 99. The bytes left come from an allowance of 5 less the 800 sent,
  // -795, and a negative number is printed without the leading blank that the others have.
  driver_reports(driver_entry('Z', 800, 236));
  const Outcome o = extract_a();
  EXPECT_TRUE(o.kept("XFER"));
  const std::string out = saw();
  for (const std::string& shown :
       {std::string("\r\nDL'ing file A.TXT ZIPped with the filename TARN1.ZIP\r\n"),
        std::string("\r\n\r\nReady to Send file. Enter Receive mode now. Ctrl X twice will Abort.\r\n\r\n"),
        std::string("\r\nCPS Average.............: 236\r\n"), std::string("Efficiency..............: 99%\r\n"),
        std::string("Bytes This DL...........: 800\r\n"), std::string("Total DL Bytes..........: 800\r\n"),
        std::string("Bytes Available Until UL:-795\r\n"), std::string("Want to extract another?  (N/y/abort) > ")})
    EXPECT_NE(out.find(shown), std::string::npos) << shown << "\n" << out;
  EXPECT_EQ(out.find("No Charge"), std::string::npos);

  const std::vector<std::string> args{"CON", "port", "1", "handshake", "both", "sz", "-m", archive()};
  EXPECT_EQ(driver_args(), args);
  EXPECT_EQ(work_files(), std::vector<std::string>{"TARN1.ZIP"});  // the member moved in
  EXPECT_EQ(s.st.caller_lines[UserLine::DownloadBytes], "800");
  // account_download reads the status file, adds one and writes it back, so the file and the
  // session must agree.
  EXPECT_EQ(status_line(10), "1");
  EXPECT_EQ(s.st.status_values[StatusLine::DownloadsToday], 1);
  const auto log = lines_of("XFER.LOG");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("John Smith           DL A A.TXT        ")) << log[0];
  EXPECT_TRUE(log[0].ends_with(" - Zmodem     (99%)")) << log[0];
  // account_download puts A.TXT in this slot while the log line is written; the archive's own name
  // has to be back afterwards.
  EXPECT_EQ(s.st.transfer_lines[1], "TEST.ZIP");
  EXPECT_EQ(s.st.rezip_count, 1);
  EXPECT_EQ(s.st.entry_code, ENTRY_DOWNLOAD_ABORTED);  // the No of the closing question
}

// A download that cannot be logged (XFER.LOG unreadable, a directory in its
// place) is counted all the same, and the caller goes on to his next question.
TEST_F(ArcpeekDownloadTest, ASendThatCannotBeLoggedIsStillAccounted) {
  std::filesystem::create_directory(path("XFER.LOG"));
  driver_reports(driver_entry('Z', 800, 236));
  EXPECT_TRUE(extract_a().kept("XFER"));
  EXPECT_NE(saw().find("Want to extract another?  (N/y/abort) > "), std::string::npos) << saw();
  // Both counts are updated before write_transfer_log is called, so a failure there cannot lose
  // them.
  EXPECT_EQ(s.st.caller_lines[UserLine::DownloadBytes], "800");
  EXPECT_EQ(status_line(10), "1");
  EXPECT_EQ(s.st.transfer_lines[1], "TEST.ZIP");
  EXPECT_EQ(s.st.entry_code, ENTRY_DOWNLOAD_ABORTED);
  const std::string errors = slurp("ERROR.LOG");
  EXPECT_EQ(count_of(errors, "\r\n"), 1) << errors;
  EXPECT_TRUE(errors.ends_with(" - John Smith - ARCPEEK - XFER.LOG not written\r\n")) << errors;
}

// A record without a ratio ("N/A", "LOCAL") sets no limit: the caller is
// told no bytes available, least of all a negative count.
TEST_F(ArcpeekDownloadTest, ACallerWithoutARatioIsToldNoBytesAvailable) {
  for (const char* ratio : {"N/A", "LOCAL"}) {
    SCOPED_TRACE(ratio);
    forget_output();
    s.st.caller_lines[UserLine::DownloadRatio] = ratio;
    // The rounds share one session, so without this reset the second would end at 790 instead of
    // 395.
    s.st.caller_lines[UserLine::DownloadBytes] = "0";
    // With a ratio of 0 the formula would come to 0 - 395, the negative count that has to stay off
    // the screen.
    s.st.transfer_ratio = 0;
    driver_reports(driver_entry('Z', 395, 236));
    EXPECT_TRUE(extract_a().kept("XFER"));
    EXPECT_NE(saw().find("Total DL Bytes..........: 395\r\n"), std::string::npos) << saw();
    EXPECT_EQ(saw().find("Bytes Available"), std::string::npos) << saw();
  }
}

TEST_F(ArcpeekDownloadTest, ASecondExtractionOfTheCallGetsTheNextName) {
  driver_reports(driver_entry('Z', 100, 200));
  // Y starts the viewer over, so the second E is answered at a fresh command prompt; the A at the
  // end aborts the closing question.
  EXPECT_TRUE(keys({"E", "A.TXT\r", "Y", "E", "B.TXT\r", "A"}).kept("XFER"));
  EXPECT_NE(saw().find("ZIPped with the filename TARN2.ZIP"), std::string::npos);
  EXPECT_EQ(work_files(), std::vector<std::string>{"TARN2.ZIP"});  // the start over emptied the first
  EXPECT_EQ(status_line(10), "2");
  EXPECT_EQ(lines_of("XFER.LOG").size(), 2u);
  // The code follows the last answer, not the sends: two good downloads still end as aborted after
  // the A.
  EXPECT_EQ(s.st.entry_code, ENTRY_DOWNLOAD_ABORTED);
}

TEST_F(ArcpeekDownloadTest, AFailedOrUnreportedSendCountsNothing) {
  struct Case {
    const char* name;
    std::string reported;  // "" : the driver writes nothing
  } cases[] = {{"error", driver_entry('E', 800, 236)}, {"lost_carrier", driver_entry('L', 800, 236)}, {"silent", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget_output();
    // An earlier good transfer's entry is already in the log.
    put("DSZ.LOG", driver_entry('Z', 999, 200) + "\r\n");
    std::filesystem::remove(path("XFER.LOG"));
    // With nothing written, DSZ.LOG has the same length before and after the run, so
    // download_member does not parse it. Otherwise the old entry's 999 bytes would be charged to
    // this caller.
    if (c.reported.empty()) ::unsetenv("DSZ_ENTRY");
    else driver_reports(c.reported);
    EXPECT_TRUE(extract_a().kept("XFER"));
    EXPECT_NE(saw().find("Download Aborted\r\n"), std::string::npos);
    EXPECT_EQ(saw().find("CPS Average"), std::string::npos);
    EXPECT_EQ(s.st.caller_lines[UserLine::DownloadBytes], "0");
    EXPECT_FALSE(has("XFER.LOG"));
  }
  // Checked once after all three rounds: the day's count is written in account_download, which a
  // failed result does not reach.
  EXPECT_FALSE(has("STATUS.LOG"));
}

// PKZIP leaves a cut-off archive and says so (a full disk): nothing is
// offered or sent, the viewer starts over, ERROR.LOG is told.
TEST_F(ArcpeekDownloadTest, AnArchiveThatPkzipCutOffIsNeverSent) {
  std::filesystem::remove(path("PKZIP"));
  // The script leaves a 6-byte archive under the name in its second argument and then exits with
  // 14. A check for the file alone would find one, so the test holds only if the exit status
  // counts too.
  put("PKZIP", "#!/bin/sh\nprintf 'PK cut' > \"$2.ZIP\"\nexit 14\n");
  std::filesystem::permissions(path("PKZIP"), std::filesystem::perms::owner_all);
  driver_reports(driver_entry('Z', 800, 236));
  // The failed packing starts the viewer over, which clears the extract choice; Q then leaves
  // without a closing question, so no N is needed.
  EXPECT_TRUE(keys({"E", "a.txt\r", "Q"}).kept("XFER"));
  EXPECT_NE(saw().find("\r\n" + not_found_text(s.st) + "\r\n"), std::string::npos) << saw();
  EXPECT_EQ(saw().find("Ready to Send file"), std::string::npos);
  EXPECT_FALSE(has("DSZ.ARGS")) << "the driver never ran";
  EXPECT_EQ(work_files(), std::vector<std::string>{}) << "no cut-off archive left";
  EXPECT_EQ(s.st.caller_lines[UserLine::DownloadBytes], "0");
  const std::string log = slurp("ERROR.LOG");
  EXPECT_EQ(log.find("Error - 51 at "), 0u) << log;
  EXPECT_TRUE(log.ends_with(" - ARCPEEK - download of A.TXT: PKZIP ended with 14\r\n")) << log;
}

TEST_F(ArcpeekDownloadTest, ALocalSessionShowsTheCommandAndReadsTheLogAsItStands) {
  s.st.local_session = TRUE_FLAG;
  // The columns matter: the bytes are read from the 7 characters after the first letter, here 300,
  // and the speed from the 5 characters at index 19, here 150.
  put("DSZ.LOG", "Z    300     2 sec   150 cps X:\\OLD.ZIP\r\n");
  for (const char* k : {"E", "a.txt\r", "N"}) sysop_types(k);
  EXPECT_TRUE(run_viewer().kept("XFER"));
  const std::string screen = sysop_saw();
  // The command is printed instead of run, straight after the cursor move to row 16 that is made
  // for DSZ. No length check is made on the log in a local session, so the old entry is accounted.
  EXPECT_NE(screen.find("\x1b[16;1HDSZ CON port 1 handshake both sz -m " + archive() + "\r\n"), std::string::npos);
  EXPECT_FALSE(has("DSZ.ARGS"));
  EXPECT_NE(screen.find("Bytes This DL...........: 300\r\n"), std::string::npos);
  EXPECT_EQ(s.st.caller_lines[UserLine::DownloadBytes], "300");
}

TEST_F(ArcpeekDownloadTest, TheProtocolMenuAsksUntilOneOfItsKeys) {
  // Protocol 0 means none chosen yet, which brings up the menu after the member is packed. Q is
  // refused and C taken, hence two prompts.
  s.st.protocol = 0;
  // The entry's first letter need not match the protocol: parse_driver_entry rejects just E, L and
  // an empty entry.
  driver_reports(driver_entry('X', 800, 180));
  EXPECT_TRUE(keys({"E", "A.TXT\r", "Q", "C", "N"}).kept("XFER"));
  const std::string out = saw();
  EXPECT_EQ(count_of(out, "\r\nPROTOCOL > "), 2);
  EXPECT_NE(out.find("(C) Xmodem CRC\r\n(K) Xmodem 1k \r\n(Y) Ymodem Bat\r\n(Z) Zmodem    \r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\nProtocol now: Xmodem CRC\r\n"), std::string::npos);
  EXPECT_EQ(s.st.protocol, 1);
  EXPECT_EQ(driver_args().at(5), "sx");
  EXPECT_EQ(driver_args().at(6), "-c");
}

TEST_F(ArcpeekDownloadTest, NoChargeBytesAreShownOnlyWithAPrefixOtherThanNo) {
  struct Case {
    const char* prefix;
    bool shown;
  } cases[] = {{"TARN", true}, {"NO", false}};
  no_charge_dir(s.st) = "";  // found in every entry
  for (const auto& c : cases) {
    forget_output();
    zip_name_prefix(s.st) = c.prefix;
    driver_reports(driver_entry('Z', 800, 236));
    EXPECT_TRUE(extract_a().kept("XFER"));
    EXPECT_EQ(saw().find("No Charge Bytes This DL.: 800\r\n") != std::string::npos, c.shown) << c.prefix;
    // The second round adds to the same caller record, so its 800 comes on top of the first 800.
    EXPECT_EQ(s.st.caller_lines[UserLine::DownloadBytes], c.shown ? "800" : "1600");  // shown only, still charged
  }
}

TEST_F(ArcpeekDownloadTest, GszDrawsTheCallerBarAndBlanksItAfter) {
  protocol_driver(s.st) = "GSZ";
  driver_reports(driver_entry('Z', 800, 236));
  EXPECT_TRUE(extract_a().kept("XFER"));
  const std::string screen = sysop_saw();
  const std::string text = "John Smith : Springfield, IL : 217-555-1234 : " + s.st.today;
  // The half is rounded up so that the padded text is at least 80 wide before the cut to 79. A
  // text of 56 characters, for example, gets 12 blanks on each side, 80 in all, and loses the last
  // one.
  const std::size_t pad = (80 - text.size() + 1) / 2;
  const std::string bar = (std::string(pad, ' ') + text + std::string(pad, ' ')).substr(0, 79);
  EXPECT_NE(screen.find("\x1b[24;1H\x1b[0;30;47m"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[24;1H" + bar + "\x1b[0;1;37;40m\x1b[u"), std::string::npos);
  // After the send the same row is filled with 79 blanks, the full width of the bar, so nothing of
  // it stays on the screen.
  EXPECT_NE(screen.find("\x1b[24;1H\x1b[0;1;37;40m" + std::string(79, ' ') + "\r\n"), std::string::npos);
}

// The bar's fields come from the caller's record as the file holds them:
// what would make the sysop's terminal answer or retitle never reaches it.
TEST_F(ArcpeekDownloadTest, TheCallerBarShowsTheRecordsFieldsSafely) {
  protocol_driver(s.st) = "GSZ";
  // This sequence sets a terminal's window title. The literal is split after \x07 because f is a
  // hex digit and would be taken into the escape.
  s.st.caller_lines[UserLine::City] = "Spring\x1b]0;owned\x07" "field";
  // This sequence asks the terminal to report its cursor position, which would arrive as if typed.
  s.st.caller_lines[UserLine::PhoneNumber] = "555-1234\x1b[6n";
  driver_reports(driver_entry('Z', 800, 236));
  EXPECT_TRUE(extract_a().kept("XFER"));
  const std::string screen = sysop_saw();
  EXPECT_EQ(screen.find("\x1b]0;owned"), std::string::npos);
  EXPECT_EQ(screen.find("\x1b[6n"), std::string::npos);
  // The values expected are those in the stored record, not the ones put into the session above.
  EXPECT_NE(screen.find("John Smith : Springfield, IL : 217-555-1234 : " + s.st.today), std::string::npos);
}

// Each size is a number of seconds times the protocol's effective rate, so the time comes out
// whole: 213 seconds is 3 minutes 33, 61 is 1 and 1, 59 is 0 and 59. Zero takes the plural, and
// only 1 the singular.
TEST_F(ArcpeekDownloadTest, TheEstimateSaysMinsAndSecsExceptForOne) {
  struct Case {
    int protocol;
    long bytes;
    std::string tail;
  } cases[] = {
      {4, 213 * 216, "DL Time    : 3 mins 33 secs\r\n"},  // 213 seconds at 240 x 0.9
      {1, 61 * 180, "DL Time    : 1 min 1 sec"},         // the line is left open
      {2, 59 * 180, "DL Time    : 0 mins 59 secs\r\n"},
  };
  for (const auto& c : cases) {
    forget_output();
    s.st.protocol = c.protocol;
    download_size_text(s.st) = plain_number(c.bytes);
    extracted_member(s.st) = "A.TXT";
    // Called without a viewer run, so the protocol, the size and the member name it prints are set
    // by hand first.
    arcpeek::estimate_download_time(s, viewer);
    EXPECT_TRUE(saw().ends_with(c.tail)) << saw();
  }
}

TEST(ArcpeekDriverLog, TheLastItemIsTheEntry) {
  // The cases cover what ends an item: a line end closes one that has begun, so blank lines add
  // none; a comma splits a line, leaving extra as the last item; and the \x1a end mark hides
  // whatever follows it.
  struct Case {
    std::string log, last;
  } cases[] = {
      {"Z  100\r\nE  200\r\n", "E  200"},
      {"Z  100\r\nZ  300,extra\r\n", "extra"},
      {"Z  100\r\n\r\n\r\n", "Z  100"},
      {"Z  100\r\n\x1a" "E", "Z  100"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(arcpeek::last_driver_log_item(c.log), c.last) << c.log;

  // Index 1 to 7 holds the bytes, right-aligned, and index 19 to 23 the speed. Moving either field
  // by a column or two would cut digits off.
  const auto good = arcpeek::parse_driver_entry("Z  12345    10 sec   236 cps C:\\WORK\\TARN1.ZIP");
  EXPECT_FALSE(good.failed);
  EXPECT_EQ(good.bytes, 12345);
  EXPECT_EQ(good.cps, 236);
  // The first two carry the same figures as the good entry, so the first letter alone makes them
  // fail.
  for (const char* bad : {"E  12345    10 sec   236 cps", "L  12345    10 sec   236 cps", ""})
    EXPECT_TRUE(arcpeek::parse_driver_entry(bad).failed) << bad;
}

}  // namespace
}  // namespace tw::testing
