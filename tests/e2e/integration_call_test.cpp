// The whole board as a sysop and his callers use it: calls that end at any
// prompt by a dropped line, the sysop's keys during a call (chat, access
// change, the sysop menu and back, the orderly and the sudden ends), and
// Alt-F10 with a caller on line.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kWaiting = "Waiting for Call";

int line_count(const std::string& text) { return static_cast<int>(crlf_lines(text).size()); }

class IntegrationCall : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "SYSOP"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    write_user_file(board, {{.name = "John Smith", .password = "SECRET", .auto_pause = "1"},
                            {.name = "Mary Jones", .password = "WALRUS"}});
    write_sysop_record(board, {.name = "Tarn Sysop",
                               .password = "SYSOPPW",
                               .message_level = "32767",
                               .transfer_level = "32767"});
  }
  void start(double speed = 10) {
    StartOptions o;
    o.start_at = "2026-12-27 12:00:00";  // inside the paging hours
    o.speed = speed;
    start_board(o);
  }
  // John Smith at MAIN's menu, on the console too.
  std::unique_ptr<Caller> john_at_menu() {
    auto caller = at_main_menu("John Smith;secret");
    EXPECT_TRUE(sysop->expect(kMainMenu, 20));
    return caller;
  }
  // Nothing the board could not mend, and nothing left in the work area.
  void board_is_clean() {
    EXPECT_EQ("", board.read_file("ERROR.LOG"));
    EXPECT_TRUE(std::filesystem::is_empty(board.file("WORK")));
  }
};

// A caller who hangs up anywhere ends the call through the hang-up
// sequence: the board waits again, the call is logged once his name is
// known, and nothing is left behind. One board for each prompt, so that
// the calls run side by side.
struct DropCase {
  const char* where;
  std::vector<std::pair<std::string, std::string>> walk;  // prompt, keys
  bool logged;
};

const DropCase kDropCases[] = {
    {"name prompt", {}, false},
    {"password prompt", {{"", "John Smith\r"}, {"System Password", ""}}, false},
    {"statistics question", {{"", "John Smith;secret\r"}, {"Stat's (Y/n)? ", ""}}, true},
    {"letter text",
     {{"", "John Smith;secret\r"},
      {"Stat's (Y/n)? ", "N"},
      {kMainMenu, "F"},
      {"Subj: ", "hello\r"},
      {"Correct (Y/n/abort)? ", "Y"},
      {"1  : ", "half a line"}},
     true},
    {"graffiti wall menu", {{"", "John Smith;secret\r"}, {"Stat's (Y/n)? ", "N"}, {kMainMenu, "W"}, {"Menu? ", ""}},
     true},
    {"log-off question", {{"", "John Smith;secret\r"}, {"Stat's (Y/n)? ", "N"}, {kMainMenu, "G"}, {"abort)? ", ""}},
     true},
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.where; }

class DroppedLine : public IntegrationCall, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedLine, EndsTheCallCleanly) {
  const DropCase& c = GetParam();
  start(20);
  auto caller = call();
  for (const auto& [prompt, keys] : c.walk) {
    if (!prompt.empty()) {
      ASSERT_TRUE(caller->expect(prompt, 20)) << prompt;
    }
    if (!keys.empty()) caller->type(keys);
  }
  caller->drop();
  ASSERT_TRUE(sysop->expect(kWaiting, 30));
  EXPECT_EQ(c.logged ? 1 : 0, line_count(board.read_file("CALLER.LOG")));
  board_is_clean();
  EXPECT_EQ("", board.read_file("MAIL/0000.001")) << "a letter cut off is never sent";
}

INSTANTIATE_TEST_SUITE_P(AtEachPrompt, DroppedLine, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase>& drop) {
                           std::string name;
                           for (const char* p = drop.param.where; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The sysop at the console during a call: a chat the caller asked for,
// his access changed for good, the sysop menu from inside a password
// prompt and back, and F9's orderly end.
TEST_F(IntegrationCall, SysopKeysDuringACall) {
  start(10);
  auto caller = john_at_menu();
  caller->type("!");
  ASSERT_TRUE(caller->expect("Chat request noted.", 20));
  ASSERT_TRUE(sysop->expect(kMainMenu, 20));
  // F1 at the one-key prompt: the chat starts there and then.
  sysop->press(FKey::F1);
  ASSERT_TRUE(caller->expect("Tarn Sysop ONLINE:"));
  ASSERT_TRUE(sysop->expect("Tarn Sysop ONLINE:"));
  sysop->type("Hello John\r");
  ASSERT_TRUE(caller->expect("Hello John"));
  caller->type("Hi there\r");
  ASSERT_TRUE(sysop->expect_on_screen("Hi there"));
  sysop->press(FKey::F2);
  ASSERT_TRUE(caller->expect("Tarn Sysop OFFLINE."));
  ASSERT_TRUE(caller->expect(kMainMenu));

  // F7 asks the sysop alone; what the caller types meanwhile is no answer.
  ASSERT_TRUE(sysop->expect(kMainMenu, 20));
  sysop->press(FKey::F7);
  answer(*sysop, "Change Access? (Y/n/abort) ", "Y");
  ASSERT_TRUE(sysop->expect("Enter New Message Base Level: "));
  caller->type("9");
  sysop->type("1023\r");
  answer(*sysop, "Is this correct? (Y/n/abort)", "Y");
  answer(*sysop, "Enter New Transfer Section Access: ", "7\r");
  answer(*sysop, "Is this correct? (Y/n/abort) ", "Y");
  answer(*sysop, "Enter New (Temporary) Time Limit: ", "\r");
  answer(*sysop, "Is this correct? (Y/n/abort) ", "Y");
  EXPECT_EQ(std::string::npos, caller->out().plain().find("Change Access?")) << "the sysop's prompts are local";

  // F3 from inside the masked password prompt of P; M brings John back,
  // whose menu keys are his own again, shown in clear.
  answer(*caller, kMainMenu, "P");
  answer(*caller, "Change Personal Stats? [N/y/abort] ", "Y");
  ASSERT_TRUE(caller->expect("Password  : "));
  ASSERT_TRUE(sysop->expect("Password  : "));
  sysop->press(FKey::F3);
  answer(*sysop, "Sysop command > ", "M");
  answer(*caller, kMainMenu, "*");
  ASSERT_TRUE(caller->expect("Auto Pause off."));

  ASSERT_TRUE(sysop->expect(kMainMenu, 20));
  sysop->press(FKey::F9);
  ASSERT_TRUE(caller->expect("Elapsed time is", 20));
  EXPECT_TRUE(caller->hung_up(20));
  ASSERT_TRUE(sysop->expect(kWaiting, 30));

  const std::string chat = board.read_file("LOGS/CHAT.LOG");
  EXPECT_NE(std::string::npos, chat.find("Chat With: John Smith\r\nHello John\r\nHi there\r\n")) << chat;
  const auto john = file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_EQ(37u, john.size());
  EXPECT_EQ("1023", john[8]);
  EXPECT_EQ("7", john[9]);
  EXPECT_EQ("0", john[18]) << "the paging choice as it stood";
  EXPECT_EQ("60", john[20]);
  board_is_clean();
}

// F10 ends the session at once: for a caller nothing is recorded; for the
// sysop only his own record is saved.
TEST_F(IntegrationCall, F10EndsTheSessionAtOnce) {
  start();
  const std::string users = board.read_file("USERFILE.DAT");
  auto caller = john_at_menu();
  const std::string status_in_call = board.read_file("STATUS.LOG");
  sysop->press(FKey::F10);
  EXPECT_TRUE(caller->hung_up(20));
  ASSERT_TRUE(sysop->expect(kWaiting, 30));
  EXPECT_EQ(users, board.read_file("USERFILE.DAT"));
  EXPECT_EQ("", board.read_file("CALLER.LOG"));
  EXPECT_EQ(status_in_call, board.read_file("STATUS.LOG")) << "the call was counted; no more";

  sysop->type("S");
  ASSERT_TRUE(sysop->expect("Sysop command > ", 20));
  sysop->press(FKey::F10);
  ASSERT_TRUE(sysop->expect("Updating Tarn Sysop's user file... ", 20));
  ASSERT_TRUE(sysop->expect(kWaiting, 30));
  const std::string me = board.read_file("SYSOPUF.DAT");
  EXPECT_EQ("Tarn Sysop", line_of(me, 1));
  EXPECT_EQ("27 Dec 26", line_of(me, 12));
  EXPECT_EQ("6", line_of(me, 13)) << "the sysop's session counted";
  EXPECT_EQ("", board.read_file("CALLER.LOG"));
  board_is_clean();
}

// Alt-F10 ends the board itself, whoever is on line.
TEST_F(IntegrationCall, AltF10WithACallerOnLineEndsTheBoard) {
  start();
  auto caller = john_at_menu();
  sysop->press(FKey::AltF10);
  int status = -1;
  ASSERT_TRUE(sysop->wait_exit(20, &status));
  EXPECT_EQ(0, status);
  EXPECT_TRUE(caller->hung_up(10));
  EXPECT_EQ("", board.read_file("CALLER.LOG"));
  board_is_clean();
}

}  // namespace
}  // namespace tw::e2e
