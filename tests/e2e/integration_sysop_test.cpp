// Integration: the sysop's own session and his keys at the sysop menu.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

// Builds the sysop's record as 37 CRLF-ended lines, 27 spelled out and ten "0" lines from the
// loop. Position counts: the password is the 8th line and the two levels the 9th and 10th, so a
// line added or dropped shifts all that follow.
std::string sysop_record() {
  std::vector<std::string> l = {"Tarn Sysop", "1 Main St", "Springfield", "IL",        "62701",   "217",
                                "555-1234",   "SYSOPPW",   "32767",       "32767",     "N/A",     "01 Jan 26",
                                "5",          "0",         "0",           "0",         "0",       "0",
                                "1",          "0",         "60",          "01 Jan 25", "010170",  "Linux PC",
                                "0",          "0",         "0"};
  for (int k = 0; k < 10; ++k) l.push_back("0");
  std::string out;
  for (const auto& x : l) out += x + "\r\n";
  return out;
}

// One board process runs through five rounds, so each round also proves that the restart before it
// led back to a working waiting screen.
TEST(IntegrationSysop, F10AtTheSysopMenuRestartsTheBoard) {
  BoardDir board;
  board.write_file("SYSOPUF.DAT", sysop_record());
  LocalConsole sysop(board, "TARNWAVE");
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(sysop.expect("Waiting for Call", 30));
    sysop.type("S");
    ASSERT_TRUE(sysop.expect("Sysop command > ", 20));
    auto t0 = std::chrono::steady_clock::now();
    // ESC [21~ is the terminal sequence for F10. Odd rounds send it in two parts, 40 ms apart in
    // round 1 and 120 ms in round 3, so a lone ESC must not be taken as a finished key; even
    // rounds send it through press().
    if (round % 2) { sysop.type("\x1b"); std::this_thread::sleep_for(std::chrono::milliseconds(40 * round)); sysop.type("[21~"); } else sysop.press(FKey::F10);
    ASSERT_TRUE(sysop.expect("Modem Reset", 20)) << round;
    auto t1 = std::chrono::steady_clock::now();
    // The time is only printed; the 20-second wait is what can fail the test. In odd rounds it
    // includes the pause inside the key.
    std::cerr << "round " << round << " F10 -> restart "
              << std::chrono::duration<double>(t1 - t0).count() << " s\n";
  }
}

}  // namespace
}  // namespace tw::e2e
namespace tw::e2e {
namespace {
std::string member_record() {
  std::vector<std::string> l = {"John Smith", "1 Main St", "Springfield", "IL",        "62701",   "217",
                                "555-1234",   "SECRET",    "7",           "1",         "N/A",     "01 Jan 26",
                                "5",          "0",         "0",           "0",         "0",       "0",
                                "1",          "0",         "60",          "01 Jan 25", "010170",  "Linux PC",
                                "0",          "0",         "0"};
  for (int k = 0; k < 10; ++k) l.push_back("0");
  std::string out;
  for (const auto& x : l) out += x + "\r\n";
  // Blanks fill the record to 512 bytes; a longer text would be cut here without notice.
  out.resize(512, ' ');
  return out;
}
TEST(IntegrationSysop, F10AtTheStandInMenuDuringACall) {
  BoardDir board;
  board.write_file("SYSOPUF.DAT", sysop_record());
  board.write_file("USERFILE.DAT", member_record());
  // The key entry holds the name in capitals and the number 1, matching the single record in
  // USERFILE.DAT; its 17 bytes are padded to 30.
  std::string k = "JOHN SMITH\r\n 1 \r\n";
  k.resize(30, ' ');
  board.write_file("USERFILE.KEY", k);
  LocalConsole sysop(board, "TARNWAVE");
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(sysop.expect("Waiting for Call", 30));
    auto caller = Caller::dial(board.telnet_port());
    ASSERT_TRUE(caller->expect("(Y/n)? ", 20));
    caller->type("N");
    ASSERT_TRUE(caller->expect("name: "));
    // Name and password go in one line, so no password prompt is waited for.
    caller->type("John Smith;secret\r");
    ASSERT_TRUE(caller->expect("Stat's (Y/n)? ", 20));
    caller->type("N");
    ASSERT_TRUE(caller->expect("MAIN MENU > ", 20));
    // The console must show the menu too before F3 is pressed there.
    ASSERT_TRUE(sysop.expect("MAIN MENU > ", 20));
    sysop.press(FKey::F3);
    ASSERT_TRUE(sysop.expect("Sysop command > ", 20));
    auto t0 = std::chrono::steady_clock::now();
    sysop.press(FKey::F10);
    ASSERT_TRUE(sysop.expect("Modem Reset", 20)) << round;
    auto t1 = std::chrono::steady_clock::now();
    std::cerr << "round " << round << " F10 -> restart "
              << std::chrono::duration<double>(t1 - t0).count() << " s\n";
    // The restart must also end the caller's connection, before the next round dials in.
    EXPECT_TRUE(caller->hung_up(10));
  }
}
}  // namespace
}  // namespace tw::e2e
