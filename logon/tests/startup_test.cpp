// TARNWAVE's start-up: the modem dialogue, the scratch-directory clean-up
// and the re-sort check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "logon/tarnwave.h"
#include "logon/tests/call_fixture.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::CallTest;
using testing::Outcome;
using testing::run_to_end;

struct ReplyCase {
  const char* reply;
  const char* command;
  bool letter_o;
  bool accepted;
};

class ModemReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ModemReply, Accepted) {
  const ReplyCase& c = GetParam();
  EXPECT_EQ(c.accepted, modem_reply_accepted(c.reply, c.command, c.letter_o)) << c.reply;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ModemReply,
    ::testing::Values(ReplyCase{"0\r", "ATZ|", true, true},            // numeric OK
                      ReplyCase{"\r\nOK\r\n", "ATZ|", true, true},     // the reset takes the letters OK
                      ReplyCase{"\r\nOK\r\n", "ATE0V0|", false, false},  // the initialisation does not
                      ReplyCase{"ATE0V0Q0S0=0\r", "ATE0V0Q0S0=0|", false, false},  // only the echo
                      ReplyCase{"ATE0V0Q0S0=0\r0\r", "ATE0V0Q0S0=0|", false, true},
                      ReplyCase{"ATZ\r\r\n4\r", "ATZ|", true, false},  // ERROR
                      ReplyCase{"at&f0\r", "AT&F0|~~ATZ|", true, false},  // the echo in any case
                      ReplyCase{"", "ATZ|", true, false}));

// A modem on the fake line: it answers each command when its CR arrives.
class ScriptedModem : public FakeSerialLine {
 public:
  std::string reset_reply, init_reply;
  bool echo = false;
  std::string command;
  void write(std::string_view bytes) override {
    FakeSerialLine::write(bytes);
    for (char c : bytes) {
      if (c == '\n') continue;
      if (c != '\r') {
        command.push_back(c);
        continue;
      }
      if (echo) type(command + "\r");
      if (command.starts_with("ATZ")) type(reset_reply);
      if (command.starts_with("ATE0")) type(init_reply);
      command.clear();
    }
  }
};

struct DialogueCase {
  const char* what;
  const char* reset_reply;
  const char* init_reply;
  bool echo;
  bool reset_ok, init_ok;
};

class ModemDialogue : public ::testing::TestWithParam<DialogueCase> {
 protected:
  FakeClock clock;
  FakeConsole console;
  ScriptedModem modem;
  Session s{clock, console, modem};
  Tarnwave tw;
};

TEST_P(ModemDialogue, ResetThenInitialisation) {
  const DialogueCase& c = GetParam();
  assign_first_values(s.st);
  s.st.port_number = 1;
  s.st.carrier_bits = MSR_DCD;
  modem.status = MSR_DSR | MSR_CTS;  // no caller on line
  modem_reset_command(s.st) = "ATZ|";
  modem_init_command(s.st) = "ATE0V0Q0S0=0|";
  modem.reset_reply = c.reset_reply;
  modem.init_reply = c.init_reply;
  modem.echo = c.echo;
  const double start = clock.monotonic();
  EXPECT_EQ(c.reset_ok, reset_modem(s, tw));
  EXPECT_EQ(c.init_ok, initialise_modem(s, tw));
  const std::string& screen = console.output;
  EXPECT_EQ(c.reset_ok, screen.find("Reset problem; check RESET string.") == std::string::npos);
  EXPECT_EQ(c.init_ok, screen.find("Init problem; check INIT string.") == std::string::npos);
  const int failures = (c.reset_ok ? 0 : 5) + (c.init_ok ? 0 : 5);
  EXPECT_EQ(failures, testing::occurrences(screen, "Failed. Retry #"));
  // A silent modem costs each try its six seconds, and not much more.
  EXPECT_LT(clock.monotonic() - start, 10 * (6.0 + 2.0) + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Modems, ModemDialogue,
    ::testing::Values(DialogueCase{"numeric", "0\r", "0\r", false, true, true},
                      DialogueCase{"verbal", "\r\nOK\r\n", "\r\nOK\r\n", false, true, false},
                      DialogueCase{"echoing", "0\r", "0\r", true, true, true},
                      DialogueCase{"echo_without_result", "", "", true, false, false},
                      DialogueCase{"silent", "", "", false, false, false}),
    [](const auto& tp) { return std::string(tp.param.what); });

class StartUp : public CallTest {
 protected:
  Tarnwave tw;
};

TEST_F(StartUp, WorkDirectoryLosesOnlyItsOwnRegularFiles) {
  fs::create_directories(path("WORK/SUB"));
  put("WORK/PACKET.ZIP", "x");
  put("WORK/SUB/KEEP.TXT", "x");
  put("OUTSIDE.TXT", "x");
  fs::create_symlink(path("OUTSIDE.TXT"), path("WORK/LINK"));
  work_dir(s.st) = dir + "/WORK";
  clean_work_directory(s);
  EXPECT_FALSE(has("WORK/PACKET.ZIP"));
  EXPECT_TRUE(has("WORK/SUB/KEEP.TXT"));
  EXPECT_TRUE(fs::is_symlink(path("WORK/LINK")));
  EXPECT_TRUE(has("OUTSIDE.TXT"));

  // Never the board directory, a directory above it, or nothing at all.
  put("USERS.DAT", "x");
  for (const std::string& bad : {dir, dir + "/..", std::string("/"), std::string(""), std::string("  ")}) {
    work_dir(s.st) = bad;
    clean_work_directory(s);
    EXPECT_TRUE(has("USERS.DAT")) << bad;
  }
}

TEST_F(StartUp, ResortFlagHandsOverBeforeTheConfiguration) {
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  put("SORTUF.FLG", "");
  put("WAVECFG.DAT", "garbage");
  const Outcome o = run_to_end([&] { run_startup(s, tw); });
  fs::current_path(was);
  EXPECT_TRUE(o.fresh("WAVESORT"));
}

// A TARNWAVE back from the night's event hands WAVESORT the word to pass
// back, so the sort in between cannot make the event due again.
TEST_F(StartUp, ResortAfterTheEventCarriesTheWordThatItRan) {
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  put("SORTUF.FLG", "");
  const Outcome plain = run_to_end([&] { run_startup(s, tw); });
  tw.event_ran = true;  // started so by NIGHTRUN
  const Outcome after_event = run_to_end([&] { run_startup(s, tw); });
  fs::current_path(was);
  EXPECT_TRUE(plain.fresh("WAVESORT"));
  EXPECT_TRUE(plain.args.empty());
  EXPECT_TRUE(after_event.fresh("WAVESORT"));
  EXPECT_EQ(after_event.args, std::vector<std::string>{"/EVENT-RAN"});
}

TEST_F(StartUp, LostUserFileComesBackFromItsCopyBeforeTheSort) {
  // A kill between an install's two renames: USERFILE.DAT gone, the
  // previous file as UFORIG.DAT and the new one as UF2.DAT.
  std::string previous = "JOHN SMITH\r\n";
  previous.resize(512, '\x1a');  // every byte as it was, Ctrl-Z included
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  fs::remove("USERFILE.DAT");
  put("UFORIG.DAT", previous);
  put("UF2.DAT", std::string(512, ' '));
  const Outcome o = run_to_end([&] { run_startup(s, tw); });
  const bool restored = has("USERFILE.DAT") && slurp("USERFILE.DAT") == previous;
  const std::string log = slurp("ERROR.LOG");
  fs::current_path(was);
  EXPECT_TRUE(restored);
  EXPECT_TRUE(o.fresh("WAVESORT"));  // the key file is rebuilt for it
  EXPECT_NE(std::string::npos, sysop_saw().find("USERFILE.DAT was missing: restored from UFORIG.DAT."));
  EXPECT_EQ(0u, log.find("Error - 53 at "));
  EXPECT_TRUE(has("UFORIG.DAT"));

  // Only the work copy left: that one; a user file present: nothing.
  fs::remove(path("USERFILE.DAT"));
  fs::remove(path("UFORIG.DAT"));
  fs::current_path(dir);
  EXPECT_TRUE(restore_user_file(s));
  EXPECT_EQ(std::string(512, ' '), slurp("USERFILE.DAT"));
  put("UFORIG.DAT", previous);
  EXPECT_FALSE(restore_user_file(s));
  EXPECT_EQ(std::string(512, ' '), slurp("USERFILE.DAT"));
  fs::current_path(was);
}

TEST_F(StartUp, ASortThatFailedLeavesTheBoardOnTheAirWithTheFlagKept) {
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  put("SORTUF.FLG", "");
  tw.resort_failed = true;  // started so by WAVESORT
  const Outcome o = run_to_end([&] { run_startup(s, tw); });
  fs::current_path(was);
  EXPECT_EQ(Outcome::Returned, o.kind);  // on to the configuration, here missing
  EXPECT_NE(std::string::npos, sysop_saw().find("WAVECFG.DAT"));
  EXPECT_TRUE(has("SORTUF.FLG"));
}

TEST_F(StartUp, TemporariesACrashLeftAreRemoved) {
  // A fresh start: the bases' names are not in the session yet.
  for (const char* base : {"MSGS/MB1", "MSGS/MB10"}) fs::create_directories(path(base));
  put(".USERFILE.KEY.twAb12Cd", std::string(1 << 20, 'k'));
  put("MAIL/.0001.001.twQ9z8Y7", "half a letter");
  put("MSGS/MB1/.MSG00007.twaaaaaa", "half a message");
  put("MSGS/MB10/.MSG00012.twZZ09zz", "half a message");
  put("MSGS/MB1/MSG00008", "a message");
  put("MSGS/MB1/.MSG00008.tw", "the sysop's");
  put("MSGS/MB10/.NOTES.twaaaaa", "the sysop's");
  put("KEEP.twAb12Cd", "not one of ours");
  put(".KEEP", "x");
  message_root(s.st) = dir + "/MSGS";
  remove_crash_leftovers(s);
  EXPECT_FALSE(has(".USERFILE.KEY.twAb12Cd"));
  EXPECT_FALSE(has("MAIL/.0001.001.twQ9z8Y7"));
  EXPECT_FALSE(has("MSGS/MB1/.MSG00007.twaaaaaa"));
  EXPECT_FALSE(has("MSGS/MB10/.MSG00012.twZZ09zz"));
  for (const char* kept : {"MSGS/MB1/MSG00008", "MSGS/MB1/.MSG00008.tw", "MSGS/MB10/.NOTES.twaaaaa", "KEEP.twAb12Cd", ".KEEP"})
    EXPECT_TRUE(has(kept)) << kept;
}

TEST_F(StartUp, MissingConfigurationEndsTheProgram) {
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  const Outcome o = run_to_end([&] { run_startup(s, tw); });
  fs::current_path(was);
  EXPECT_EQ(Outcome::Returned, o.kind);
  EXPECT_NE(std::string::npos, sysop_saw().find("WAVECFG.DAT"));
}

}  // namespace
}  // namespace tw
