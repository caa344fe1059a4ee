// The caller's line end to end: LINEPROBE (a small program that drives the
// line as TARNWAVE does) with a pty as the local console and a telnet
// client as the caller, under faketime so the modem's pacing and guard
// times pass ten times faster.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

class LineScenario : public ::testing::Test {
 protected:
  LineScenario() {
    std::filesystem::copy_file(helper_path("line_probe"), board.file("LINEPROBE"),
                               std::filesystem::copy_options::overwrite_existing);
    sysop = std::make_unique<LocalConsole>(board, "LINEPROBE");
  }

  // A caller who has been answered and greeted.
  std::unique_ptr<Caller> answered_caller() {
    EXPECT_TRUE(sysop->expect("MODEM READY"));
    EXPECT_TRUE(sysop->expect("WAITING FOR CALL"));
    auto caller = Caller::dial(board.telnet_port());
    EXPECT_TRUE(sysop->expect("RING"));
    EXPECT_TRUE(sysop->expect("CONNECT 2400"));  // the modem's "10"
    EXPECT_TRUE(caller->expect("Welcome to the line probe\r\n"));
    EXPECT_TRUE(caller->expect("Type a line: "));
    return caller;
  }

  BoardDir board;
  std::unique_ptr<LocalConsole> sysop;
};

TEST_F(LineScenario, CallerIsAnsweredAndTalksWithTheBoard) {
  auto caller = answered_caller();
  caller->type("hello board\r");
  EXPECT_TRUE(sysop->expect("CALLER TYPED hello board"));
  EXPECT_TRUE(caller->expect("You typed hello board\r\n"));
  EXPECT_TRUE(caller->expect_on_screen("You typed hello board"));

  caller->type("BYE\r");
  EXPECT_TRUE(caller->expect("Goodbye"));
  EXPECT_TRUE(caller->hung_up());  // DTR dropped: the connection closes
  EXPECT_TRUE(sysop->expect("HUNG UP"));
  int status = -1;
  EXPECT_TRUE(sysop->wait_exit(10, &status));
  EXPECT_EQ(status, 0);
}

TEST_F(LineScenario, DroppedCallerIsALostCarrier) {
  auto caller = answered_caller();
  caller->drop();
  EXPECT_TRUE(sysop->expect("LOST CARRIER", 5));
}

TEST_F(LineScenario, HandOverKeepsTheCallerOnline) {
  auto caller = answered_caller();
  caller->type("HANDOVER\r");
  EXPECT_TRUE(sysop->expect("TAKEN UP ONLINE"));
  EXPECT_TRUE(caller->expect("Still with you"));

  // Only one caller at a time: nobody else gets the line during the call.
  EXPECT_EQ(Caller::try_dial(board.telnet_port()), nullptr);

  caller->type("after the hand-over\r");
  EXPECT_TRUE(sysop->expect("CALLER TYPED after the hand-over"));
  caller->type("BYE\r");
  EXPECT_TRUE(caller->hung_up());
}

TEST_F(LineScenario, FunctionKeysReachTheBoardDecoded) {
  ASSERT_TRUE(sysop->expect("WAITING FOR CALL"));
  sysop->press(FKey::F1);
  EXPECT_TRUE(sysop->expect("KEY F1"));
  sysop->press(FKey::F10);
  EXPECT_TRUE(sysop->expect("KEY F10"));
  sysop->press(FKey::AltF10);
  EXPECT_TRUE(sysop->expect("KEY ALT-F10"));
  sysop->type("q");
  EXPECT_TRUE(sysop->wait_exit(5));
}

}  // namespace
}  // namespace tw::e2e
