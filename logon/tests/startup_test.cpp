// TARNWAVE's start-up: the modem dialogue, the scratch-directory clean-up
// and the re-sort check.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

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

// A modem on the fake line: it answers each command `delay` seconds after
// its CR arrives (by the clock below).
class ScriptedModem : public FakeSerialLine {
 public:
  std::string reset_reply, init_reply;
  bool echo = false;
  double delay = 0;
  const FakeClock* clock = nullptr;
  std::string command;
  std::vector<std::pair<double, std::string>> due;  // replies on their way
  void deliver() {
    for (auto it = due.begin(); it != due.end();) {
      if (it->first > clock->mono) {
        ++it;
        continue;
      }
      type(it->second);
      it = due.erase(it);
    }
  }
  void answer(const std::string& reply) {
    if (delay == 0) type(reply);
    else due.emplace_back(clock->mono + delay, reply);
  }
  void write(std::string_view bytes) override {
    FakeSerialLine::write(bytes);
    for (char c : bytes) {
      if (c == '\n') continue;
      if (c != '\r') {
        command.push_back(c);
        continue;
      }
      if (echo) type(command + "\r");
      if (command.starts_with("ATZ")) answer(reset_reply);
      if (command.starts_with("ATE0")) answer(init_reply);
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

// The fake clock, handing the modem's late replies over as time passes.
class ModemClock : public FakeClock {
 public:
  ScriptedModem* modem = nullptr;
  void sleep(double seconds) override {
    FakeClock::sleep(seconds);
    modem->deliver();
  }
  void wait_readable(std::span<const int> fds, double timeout) override {
    FakeClock::wait_readable(fds, timeout);
    modem->deliver();
  }
};

class ModemSteps : public ::testing::Test {
 protected:
  ModemClock clock;
  FakeConsole console;
  ScriptedModem modem;
  Session s{clock, console, modem};
  Tarnwave tw;
  ModemSteps() {
    clock.modem = &modem;
    modem.clock = &clock;
    assign_first_values(s.st);
    s.st.port_number = 1;
    s.st.carrier_bits = MSR_DCD;
    modem.status = MSR_DSR | MSR_CTS;  // no caller on line
    modem_reset_command(s.st) = "ATZ|";
    modem_init_command(s.st) = "ATE0V0Q0S0=0|";
  }
};

// The six seconds a reply may take run from the reset command itself, but
// from before the escape for the initialisation: with a carrier (the
// escape and its guard pauses first), a modem three seconds slow passes
// the reset and fails the initialisation.
TEST_F(ModemSteps, EachStepTimesItsReplyFromItsOwnMark) {
  modem.status = MSR_DCD | MSR_DSR | MSR_CTS;
  modem.reset_reply = "0\r";
  modem.init_reply = "0\r";
  modem.delay = 3;
  EXPECT_TRUE(reset_modem(s, tw));
  EXPECT_FALSE(initialise_modem(s, tw));
  EXPECT_EQ(5, testing::occurrences(console.output, "Failed. Retry #"));
}

class ModemDialogue : public ModemSteps, public ::testing::WithParamInterface<DialogueCase> {};

TEST_P(ModemDialogue, ResetThenInitialisation) {
  const DialogueCase& c = GetParam();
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

// The copies' ages as the sysop reads them, whatever the machine's zone.
class UserFileCheckTest : public StartUp {
 protected:
  void SetUp() override {
    was = fs::current_path();
    fs::current_path(dir);
    zone = getenv("TZ") ? getenv("TZ") : "";
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    fs::current_path(was);
    if (zone.empty()) unsetenv("TZ"); else setenv("TZ", zone.c_str(), 1);
    tzset();
  }
  // A file last written on `day` of March 1992 at 10:22:05 UTC.
  void put_dated(const std::string& name, const std::string& bytes, int day) {
    put(name, bytes);
    struct tm when {};
    when.tm_year = 92, when.tm_mon = 2, when.tm_mday = day, when.tm_hour = 10, when.tm_min = 22, when.tm_sec = 5;
    const struct timespec times[2] = {{timegm(&when), 0}, {timegm(&when), 0}};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
  }
  std::string notices(const UserFileCheck& c) {
    std::string all;
    for (const auto& n : c.notices) all += n + "\n";
    return all;
  }
  fs::path was;
  std::string zone;
};

std::string user_file_of(const char* first_name) {
  std::string bytes = std::string(first_name) + "\r\n";
  bytes.resize(512, '\x1a');  // every byte as it was, Ctrl-Z included
  return bytes;
}

struct LostCase {
  const char* what;
  const char* user_file;  // nullptr: missing
  int uforig_day, uf2_day;  // 0: no such copy; -1: an empty one
  const char* taken;        // nullptr: nothing restored
  const char* notice;
};

class LostUserFile : public UserFileCheckTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostUserFile, ComesBackFromTheNewerCopy) {
  const LostCase& c = GetParam();
  if (c.user_file) put("USERFILE.DAT", c.user_file);
  const auto copy = [&](const char* name, int day) {
    if (day == -1) put_dated(name, "", 20);
    if (day > 0) put_dated(name, user_file_of(name), day);
  };
  copy("UFORIG.DAT", c.uforig_day);
  copy("UF2.DAT", c.uf2_day);
  const UserFileCheck check = check_user_files(s);
  const std::string log = slurp("ERROR.LOG");
  if (!c.taken) {
    EXPECT_FALSE(check.restored);
    EXPECT_EQ(slurp("USERFILE.DAT"), c.user_file ? c.user_file : "");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(has("SORTUF.FLG"));
    return;
  }
  EXPECT_TRUE(check.restored);
  EXPECT_TRUE(check.held);
  EXPECT_EQ(slurp("USERFILE.DAT"), user_file_of(c.taken));
  const std::string said = std::string(c.notice) + "\n" +
                           "Userfiles deleted since then are back; sign-ups and changes since then are lost.\n";
  EXPECT_EQ(notices(check), said);
  // The board's own line, then what happened, on one line.
  EXPECT_EQ(0u, log.find("Error - 53 at 12:00:00 on 12-27-2026 - TARN - TARNWAVE - " + std::string(c.notice) +
                         " Userfiles deleted since then are back; sign-ups and changes since then are lost.\r\n"))
      << log;
  EXPECT_EQ(1u, std::count(log.begin(), log.end(), '\n'));
  EXPECT_TRUE(has("SORTUF.FLG"));
  EXPECT_TRUE(has("UFORIG.DAT") || c.uforig_day == 0);  // the copies stay for the sysop
  EXPECT_TRUE(s.st.caller_name.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostUserFile,
    ::testing::Values(
        LostCase{"WorkCopyNewer", nullptr, 14, 15, "UF2.DAT",
                 "USERFILE.DAT was missing: restored from UF2.DAT of 15 Mar 92 10:22 am."},
        LostCase{"PreviousNewer", nullptr, 16, 15, "UFORIG.DAT",
                 "USERFILE.DAT was missing: restored from UFORIG.DAT of 16 Mar 92 10:22 am."},
        LostCase{"SameAgeTakesThePrevious", nullptr, 15, 15, "UFORIG.DAT",
                 "USERFILE.DAT was missing: restored from UFORIG.DAT of 15 Mar 92 10:22 am."},
        LostCase{"EmptyCopyPassedOver", nullptr, 14, -1, "UFORIG.DAT",
                 "USERFILE.DAT was missing: restored from UFORIG.DAT of 14 Mar 92 10:22 am."},
        LostCase{"EmptyUserFile", "", 14, 0, "UFORIG.DAT",
                 "USERFILE.DAT was empty: restored from UFORIG.DAT of 14 Mar 92 10:22 am."},
        LostCase{"ShortUserFile", "JOHN SM", 0, 3, "UF2.DAT",
                 "USERFILE.DAT was short of one whole record: restored from UF2.DAT of 03 Mar 92 10:22 am."},
        LostCase{"NoCopy", nullptr, 0, -1, nullptr, ""}),
    [](const auto& tp) { return std::string(tp.param.what); });

TEST_F(UserFileCheckTest, AWholeUserFileStaysWhateverTheCopies) {
  const std::string users = user_file_of("KEPT") + user_file_of("ALSO");
  put("USERFILE.DAT", users);
  put("USERFILE.KEY", "ALSO\r\n 2 \r\n" + std::string(19, ' ') + "KEPT\r\n 1 \r\n" + std::string(19, ' '));
  put_dated("UF2.DAT", user_file_of("UF2"), 15);
  const UserFileCheck check = check_user_files(s);
  EXPECT_TRUE(check.notices.empty()) << notices(check);
  EXPECT_EQ(slurp("USERFILE.DAT"), users);
  EXPECT_FALSE(has("SORTUF.FLG"));
}

TEST_F(UserFileCheckTest, ARestoreIsShownBeforeTheSortTakesTheScreen) {
  put_dated("UFORIG.DAT", user_file_of("JOHN SMITH"), 14);
  const Outcome o = run_to_end([&] { run_startup(s, tw); });
  EXPECT_TRUE(o.fresh("WAVESORT"));  // the key file is rebuilt for it
  EXPECT_EQ(slurp("USERFILE.DAT"), user_file_of("JOHN SMITH"));
  EXPECT_NE(std::string::npos,
            sysop_saw().find("USERFILE.DAT was missing: restored from UFORIG.DAT of 14 Mar 92 10:22 am."));
}

TEST_F(UserFileCheckTest, WhatElseIsWrongIsNamed) {
  // A partial last record, a directory in a copy's place, and a key file
  // that no longer matches the user file: sorted again.
  put("USERFILE.DAT", user_file_of("ANN") + user_file_of("BOB") + std::string(100, 'x'));
  fs::create_directory(path("UF2.DAT"));
  put("USERFILE.KEY", "ANN\r\n 1 \r\n" + std::string(20, ' '));
  const UserFileCheck check = check_user_files(s);
  EXPECT_EQ(notices(check),
            "UF2.DAT is a directory where a data file should be.\n"
            "USERFILE.DAT ends in a partial record: 100 bytes after record 2.\n"
            "USERFILE.KEY is damaged (it has 1 records for 2 users): it is sorted again.\n");
  EXPECT_FALSE(check.held);
  EXPECT_TRUE(has("SORTUF.FLG"));
  EXPECT_TRUE(slurp("ERROR.LOG").empty());
  // With the sort due anyway the key file is left to it.
  fs::remove(path("USERFILE.KEY"));
  EXPECT_EQ(check_user_files(s).notices.size(), 2u);
  // A user file lost beside no usable copy is not restored from a directory.
  fs::remove(path("USERFILE.DAT"));
  EXPECT_FALSE(check_user_files(s).restored);
  EXPECT_FALSE(has("USERFILE.DAT"));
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
