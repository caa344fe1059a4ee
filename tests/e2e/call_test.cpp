// A call to the real board over the telnet line: TARNWAVE on the sample
// board, the sysop's screen on a pty, a telnet caller. Scenarios of the
// log-on, the menus and the sections go here or in a file of their own
// beside it.
#include <gtest/gtest.h>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

class CallScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    start_board();
  }
};

TEST_F(CallScenario, TelnetCallerIsAnsweredAndTheBoardWaitsAgainAfterTheDrop) {
  auto caller = Caller::dial(board.telnet_port());
  // What a modem caller's own modem shows, at once: the ring, then the
  // connection, long before the board's first line.
  ASSERT_TRUE(caller->expect("RINGING\r\n", 5));
  ASSERT_TRUE(caller->expect("CONNECT 2400\r\n", 5));
  ASSERT_TRUE(caller->expect("2400 baud connection at", 20));
  ASSERT_TRUE(caller->expect(kColourQuestion));
  caller->type("Y");
  EXPECT_TRUE(caller->expect("Yes"));

  caller->drop();
  // Lost carrier: the hang-up sequence starts TARNWAVE afresh for the next call.
  EXPECT_TRUE(sysop->expect("Waiting for Call", 20));
  auto next = Caller::dial(board.telnet_port());
  EXPECT_TRUE(next->expect(kColourQuestion, 20));
}

TEST_F(CallScenario, ShutdownKeyEndsTheBoard) {
  sysop->press(FKey::AltF10);
  int status = -1;
  EXPECT_TRUE(sysop->wait_exit(10, &status)) << sysop->screen();
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tw::e2e
