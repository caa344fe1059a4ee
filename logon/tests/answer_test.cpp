// Answering a call: the speed table, refusals, the local log-on and the
// sysop's key.
#include <gtest/gtest.h>

#include "logon/tarnwave.h"
#include "logon/tests/call_fixture.h"
#include "platform/tests/full_disk.h"

namespace tw {
namespace {

using testing::CallTest;
using testing::Outcome;
using testing::run_to_end;

// `reply` is the modem's raw text with its carriage returns, and `speed` is the exact word
// speed_from_reply must give for it. An empty `speed` means that no speed may be read from the
// reply.
struct SpeedCase {
  const char* reply;
  const char* speed;
};

class SpeedTable : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedTable, FromResultDigits) { EXPECT_EQ(GetParam().speed, speed_from_reply(GetParam().reply)); }

// A lone 1 gives no speed, while a 2 followed by 1 gives "0300", so the 1 counts there because of
// the ring before it. A 10 is enough by itself, even without a closing carriage return.
INSTANTIATE_TEST_SUITE_P(Replies, SpeedTable,
                         ::testing::Values(SpeedCase{"2\r10\r", "2400"},  // "10" wins over the ring's 2
                                           SpeedCase{"2\r5\r", "1200"}, SpeedCase{"2\r1\r", "0300"},
                                           SpeedCase{"1\r", ""}, SpeedCase{"", ""}, SpeedCase{"10", "2400"}));

class Answer : public CallTest {
 protected:
  Tarnwave tw;
  Answer() {
    local_logon_key(s.st) = "L";
    local_sysop_key(s.st) = "S";
    modem_busy_command(s.st) = "ATH1";
  }
  // An empty key stands for a call on the line, "L" and "S" for the keys set in the constructor.
  // answer_call never returns, so run_to_end turns the control transfer that ends it into an
  // Outcome. Input has to be queued before this is called.
  Outcome answer(const std::string& key = "") {
    tw.waiting_key = key;
    return run_to_end([&] { answer_call(s, tw); });
  }
};

// By the speed table this reply means 0300, below the minimum of 1200. BAUD.DAT must not exist
// afterwards, so the refusal has to come before the speed is written.
TEST_F(Answer, CallerBelowTheMinimumSpeedIsRefused) {
  minimum_speed(s.st) = "1200";
  line.type("2\r1\r");
  EXPECT_TRUE(answer().hang_up(HangUpEntry::ModemHangUp));
  EXPECT_NE(std::string::npos, caller_saw().find("Sorry, Tarn Wave BBSdoesn't support 0300 baud....\r"));
  EXPECT_FALSE(has("BAUD.DAT"));
}

// The modem status holds data set ready without the carrier bit. The wait is measured on the
// fixture's clock and must end between 30.5 and 33.5 seconds.
TEST_F(Answer, NoCarrierWithinHalfAMinute) {
  line.status = MSR_DSR;
  const double start = clock.monotonic();
  EXPECT_TRUE(answer().hang_up(HangUpEntry::ModemHangUp));
  EXPECT_NE(std::string::npos, sysop_saw().find("NO CARRIER"));
  EXPECT_NEAR(32.0, clock.monotonic() - start, 1.5);
}

// The queued reply would read as 1200 by the speed table. The configured 9600 must win in the
// file, on the port and in the text to the caller.
TEST_F(Answer, FixedSpeedIsNeverDetected) {
  line_speed(s.st) = "9600";
  line.type("2\r5\r");
  caller_types("n");  // no colour
  EXPECT_TRUE(answer().hang_up(HangUpEntry::ModemHangUp));  // silent at the name prompt
  EXPECT_EQ("9600\r\n", slurp("BAUD.DAT"));
  EXPECT_EQ("9600", line.speed);
  EXPECT_NE(std::string::npos, caller_saw().find("9600 baud connection at "));
  EXPECT_EQ(0, s.st.ansi_mode);
  EXPECT_NE(std::string::npos, caller_saw().find(name_prompt(s.st)));
  EXPECT_TRUE(s.st.in_name_prompt);
}

TEST_F(Answer, AFailedBaudFileIsLoggedAndTheCallGoesOn) {
  testing::FullDisk disk(path("FULL"));
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  disk.put("BAUD.DAT", "1200\r\n");  // the last call's
  disk.put("ERROR.LOG", "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n");
  // The old files go onto the disk first, because nothing more fits once it is full.
  disk.fill();
  board_dir(s.st) = path("FULL");
  line.type("2\r10\r");
  caller_types("n");
  EXPECT_TRUE(answer().hang_up(HangUpEntry::ModemHangUp));  // silent at the name prompt
  EXPECT_NE(std::string::npos, caller_saw().find(name_prompt(s.st)));
  EXPECT_EQ(std::string::npos, caller_saw().find("System Error #"));
  // The leading CR LF makes sure that the new entry starts a line of its own after an earlier one.
  EXPECT_NE(std::string::npos, slurp("ERROR.LOG").find("\r\nError - 61 at "));
  EXPECT_FALSE(has("FULL/BAUD.DAT"));  // never the last call's speed for this one
}

// BAUD.DAT still gets a speed here, 2400, although no modem reply was queued.
TEST_F(Answer, LocalLogOnStaysOffTheLine) {
  sysop_types("\r");  // Enter: colour on
  EXPECT_TRUE(answer("L").hang_up(HangUpEntry::ModemHangUp));
  EXPECT_TRUE(s.st.local_session);
  EXPECT_EQ(1800, s.st.key_timeout);
  EXPECT_EQ(22, s.st.page_length);
  EXPECT_EQ(1, s.st.ansi_mode);
  EXPECT_EQ("2400\r\n", slurp("BAUD.DAT"));
  EXPECT_EQ("ATH1\r\n", caller_saw());  // the busy string and nothing else
  EXPECT_EQ("Keyboard", s.st.caller_lines[UserLine::PhoneNumber]);
  EXPECT_FALSE(s.st.sysop_session);
}

TEST_F(Answer, SysopKeyNeedsTheSysopProgram) {
  EXPECT_TRUE(answer("S").hang_up(HangUpEntry::ModemHangUp));
  EXPECT_NE(std::string::npos, sysop_saw().find(invalid_text(s.st)));
  EXPECT_FALSE(s.st.sysop_session);
}

TEST_F(Answer, SysopKeyWithADamagedRecordRestarts) {
  put("SYSOP.EXE", "#!/bin/sh\n");
  // One file is empty and the other stops after two of the 37 lines a record has. Both passes
  // share one session, so the second also shows that the first left no sysop rights behind.
  for (const char* bytes : {"", "Tarn Sysop\r\n1 Main St\r\n"}) {
    put("SYSOPUF.DAT", bytes);
    EXPECT_TRUE(answer("S").fresh("TARNWAVE.EXE"));
    EXPECT_FALSE(s.st.sysop_session);
    EXPECT_NE(sysop_name(s.st), s.st.caller_name);
    EXPECT_EQ(bytes, slurp("SYSOPUF.DAT"));
  }
  EXPECT_NE(std::string::npos, slurp("ERROR.LOG").find("Error - 62 at"));
}

TEST_F(Answer, SysopKeyHandsOverWithTheSysopsRecord) {
  put("SYSOP.EXE", "#!/bin/sh\n");
  std::string bytes;
  UserRecord r = user("Tarn Sysop");
  r.line(9) = "32767";
  for (int n = 1; n <= 37; ++n) bytes += r.line(n) + "\r\n";
  put("SYSOPUF.DAT", bytes);
  EXPECT_TRUE(answer("S").kept("SYSOP"));
  EXPECT_TRUE(s.st.sysop_session);
  EXPECT_EQ("Tarn Sysop", s.st.caller_name);
  EXPECT_EQ("6", s.st.caller_lines[UserLine::CallCount]);  // one call more
  EXPECT_EQ(32767, s.st.access_word);
  EXPECT_EQ(60, s.st.time_limit);
  EXPECT_EQ(0, s.st.minutes_before);
  EXPECT_EQ(0, s.st.in_name_prompt);
}

}  // namespace
}  // namespace tw
