#include "core/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "core/control.h"
#include "core/errors.h"
#include "core/state_bytes.h"
#include "core/tests/foundation_support.h"
#include "core/tests/state_fill.h"
#include "platform/process.h"

namespace tw {
namespace {

using testing::FoundationTest;

// A line that passes a descriptor on, as the real lines do.
class HandingLine : public FakeSerialLine {
 public:
  int fd = -1;
  int handover_fd() const override { return fd; }
  std::string handover_info() const override { return "probe fd=" + std::to_string(fd); }
};

// The exec as the tests see it: what it was asked, what it found.
struct ExecSpy {
  struct Call {
    std::string path;
    std::vector<std::string> args;
    std::vector<int> keep;
    std::string env;  // HANDOVER_ENV at the time of the exec
    std::string payload;
    bool memfd = false;  // the kind of memfd the board makes for a state
  };
  std::vector<Call> calls;
  int result = EACCES;
  bool replace = false;  // succeed: the "process" ends here

  struct Replaced {};

  ExecFunction function() {
    return [this](const std::string& path, const std::vector<std::string>& args, const std::vector<int>& keep) {
      Call c{path, args, keep, {}, {}, false};
      if (const char* e = std::getenv(HANDOVER_ENV)) {
        c.env = e;
        int fd = std::atoi(e);
        char buf[1 << 16];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
          c.payload.append(buf, static_cast<std::size_t>(n));
          at += n;
        }
        c.memfd = fcntl(fd, F_GET_SEALS) == 0;
      }
      calls.push_back(c);
      if (replace) throw Replaced{};
      return result;
    };
  }
};

class ProgramTest : public FoundationTest {
 protected:
  ExecSpy exec;
  ProgramHooks hooks;
  int bodies = 0;

  int run(std::function<void(Session&)> body) {
    hooks.body = [this, body](Session& session) {
      ++bodies;
      body(session);
    };
    return run_program_loop(s, hooks, exec.function());
  }
};

TEST_F(ProgramTest, NamesResolveInTheBoardDirectoryOnly) {
  write("MAIN", "x", true);
  write("TARNWAVE", "x", true);
  write("Sysop.exe", "x", true);
  write("XFER.EXE", "x", true);
  std::filesystem::create_directory(dir + "/MB1");
  struct Case {
    const char* name;
    const char* file;  // "" for none
  };
  const Case cases[] = {
      {"MAIN", "MAIN"},
      {"main.exe", "MAIN"},
      {"TARNWAVE.EXE", "TARNWAVE"},
      {"C:\\BOARD\\TARNWAVE.EXE", "TARNWAVE"},  // the directory part is not where programs live
      {"SYSOP", "Sysop.exe"},
      {"SYSOP.EXE", "Sysop.exe"},
      {"xfer", "XFER.EXE"},
      {"DOORS", ""},
      {"sh", ""},   // never found through PATH
      {"MB1", ""},  // a directory is no program
      {"..", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string expect = *c.file ? dir + "/" + c.file : "";
    EXPECT_EQ(resolve_program(s, c.name), expect) << c.name;
    EXPECT_EQ(program_exists(s, c.name), *c.file != 0) << c.name;
  }
  EXPECT_EQ(resolve_program(s, board_dir(s.st) + "\\main.exe"), dir + "/MAIN");
}

TEST_F(ProgramTest, HandOverPassesTheStateInAMemfdAndKeepsTheLine) {
  write("MAIN", "x", true);
  HandingLine handing;
  handing.fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  Session with_line(clock, console, handing);
  with_line.st = s.st;
  with_line.program_name = "POSTHALL";
  with_line.main_menu_point = s.main_menu_point;
  hooks.main_menu_point = [this](Session&) { ++menu_points; };
  hooks.body = [](Session& x) { hand_over(x, "MAIN.EXE"); };
  EXPECT_EQ(run_program_loop(with_line, hooks, exec.function()), 0);

  ASSERT_EQ(exec.calls.size(), 1u);
  const auto& c = exec.calls[0];
  EXPECT_EQ(c.path, dir + "/MAIN");
  EXPECT_EQ(c.args, std::vector<std::string>{"MAIN"});
  ASSERT_EQ(c.keep.size(), 2u);
  EXPECT_EQ(c.env, std::to_string(c.keep[0]));
  EXPECT_EQ(c.keep[1], handing.fd);
  EXPECT_TRUE(c.memfd);
  EXPECT_NE(c.payload.find(serialize_state(with_line.st)), std::string::npos);
  EXPECT_NE(c.payload.find(handing.handover_info()), std::string::npos);

  // The exec failed: logged, the variable gone, the program at its menu.
  EXPECT_EQ(std::getenv(HANDOVER_ENV), nullptr);
  EXPECT_NE(read("ERROR.LOG").find("Error - 75 at "), std::string::npos);
  EXPECT_NE(read("ERROR.LOG").find(" - POSTHALL\r\n"), std::string::npos);
  EXPECT_EQ(menu_points, 1);
  EXPECT_TRUE(fcntl(handing.fd, F_GETFD) & FD_CLOEXEC);
  close(handing.fd);
}

// The memfd a hand-over fills stays for the next one (here after a failed
// exec), cut to the size of the state it carries then.
TEST_F(ProgramTest, TheStateMemfdIsUsedAgainAndCutToTheNextState) {
  write("MAIN", "x", true);
  testing::fill_every_field(s.st);
  board_dir(s.st) = dir;
  int hops = 0;
  hooks.main_menu_point = [&hops](Session& x) {
    if (++hops == 1) {
      x.st.editor_lines.fill("");  // a much smaller state the second time
      hand_over(x, "MAIN");
    }
  };
  EXPECT_EQ(run([](Session& x) { hand_over(x, "MAIN"); }), 0);
  ASSERT_EQ(exec.calls.size(), 2u);
  EXPECT_EQ(exec.calls[1].keep[0], exec.calls[0].keep[0]);
  EXPECT_TRUE(exec.calls[1].memfd);
  const std::string small = serialize_state(s.st);
  ASSERT_GT(exec.calls[0].payload.size(), exec.calls[1].payload.size() + 500 * 100);
  ASSERT_GE(exec.calls[1].payload.size(), small.size());
  EXPECT_EQ(exec.calls[1].payload.substr(exec.calls[1].payload.size() - small.size()), small);
}

TEST_F(ProgramTest, FreshStartPassesNothingAndClosesTheLine) {
  write("TARNWAVE", "x", true);
  line.open("2400");
  exec.replace = true;
  EXPECT_THROW(run([](Session& x) { start_fresh(x, "TARNWAVE.EXE"); }), ExecSpy::Replaced);
  ASSERT_EQ(exec.calls.size(), 1u);
  EXPECT_EQ(exec.calls[0].path, dir + "/TARNWAVE");
  EXPECT_TRUE(exec.calls[0].keep.empty());
  EXPECT_EQ(exec.calls[0].env, "");
  EXPECT_FALSE(line.is_open());
}

TEST_F(ProgramTest, AFailedRestartOfTarnwaveEndsTheProgram) {
  EXPECT_EQ(run([](Session& x) { start_fresh(x, "TARNWAVE.EXE"); }), 1);
  EXPECT_TRUE(exec.calls.empty());  // not there: nothing to exec
  EXPECT_NE(read("ERROR.LOG").find("Error - 53 at "), std::string::npos);
  EXPECT_NE(console.output.find("TARNWAVE could not be started"), std::string::npos);
  EXPECT_EQ(bodies, 1);
}

TEST_F(ProgramTest, AFailedFreshStartOfAnotherProgramRestartsTarnwave) {
  write("TARNWAVE", "x", true);
  exec.replace = true;
  EXPECT_THROW(run([](Session& x) { start_fresh(x, "NIGHTRUN"); }), ExecSpy::Replaced);
  ASSERT_EQ(exec.calls.size(), 1u);
  EXPECT_EQ(exec.calls[0].path, dir + "/TARNWAVE");
  EXPECT_NE(read("ERROR.LOG").find("Error - 53 at "), std::string::npos);
}

TEST_F(ProgramTest, TarnwaveEndsTheCallWhenItsHandOverFails) {
  write("TARNWAVE", "x", true);
  s.program_name = "TARNWAVE";
  s.st.caller_name = "";
  exec.replace = true;
  EXPECT_THROW(run([](Session& x) { hand_over(x, "MAIN.EXE"); }), ExecSpy::Replaced);
  // No MAIN to exec: the hang-up sequence, then the fresh start.
  ASSERT_EQ(exec.calls.size(), 1u);
  EXPECT_EQ(exec.calls[0].path, dir + "/TARNWAVE");
  EXPECT_TRUE(exec.calls[0].keep.empty());
}

TEST_F(ProgramTest, AMenuPointThatFailsAtOnceEndsTheCall) {
  write("DOORS", "x", true);
  write("TARNWAVE", "x", true);
  s.st.caller_name = "";
  hooks.main_menu_point = [](Session& x) { hand_over(x, "DOORS"); };
  exec.result = ENOEXEC;
  // Every failed exec of DOORS comes back to the menu point, which asks
  // for DOORS again; the third in a row ends the call instead.
  std::size_t doors = 0;
  auto spy = exec.function();
  ExecFunction stop_at_tarnwave = [&](const std::string& path, const std::vector<std::string>& args,
                                      const std::vector<int>& keep) {
    if (path == dir + "/DOORS") ++doors;
    exec.replace = path == dir + "/TARNWAVE";
    return spy(path, args, keep);
  };
  hooks.body = [](Session& x) { hand_over(x, "DOORS"); };
  EXPECT_THROW(run_program_loop(s, hooks, stop_at_tarnwave), ExecSpy::Replaced);
  EXPECT_EQ(doors, 3u);
  EXPECT_EQ(exec.calls.back().path, dir + "/TARNWAVE");
}

TEST_F(ProgramTest, TransfersThatReachTheTop) {
  // Alt-F10: the line closed, the program ends at once.
  line.open("2400");
  EXPECT_EQ(run([](Session&) { throw ShutdownTransfer{}; }), 0);
  EXPECT_FALSE(line.is_open());

  // The trap's resume at the main-menu point, past the program's loop top.
  hooks.main_menu_point = [this](Session&) { ++menu_points; };
  menu_points = 0;
  EXPECT_EQ(run([](Session&) { throw ResumeMenuTransfer{}; }), 0);
  EXPECT_EQ(menu_points, 1);

  // Without a main-menu point the body runs again.
  hooks.main_menu_point = nullptr;
  bodies = 0;
  EXPECT_EQ(run([this](Session&) {
              if (bodies == 1) throw ResumeMenuTransfer{};
            }),
            0);
  EXPECT_EQ(bodies, 2);

  // A board error nothing handled: the trap, then the main-menu point.
  hooks.main_menu_point = [this](Session&) { ++menu_points; };
  menu_points = 0;
  s.main_menu_point = [](Session&) { throw ResumeMenuTransfer{}; };
  EXPECT_EQ(run([](Session&) { throw BoardError(ERR_INPUT_PAST_END); }), 0);
  EXPECT_NE(console.output.find("Input Past End Of Line error. MAIN MENU recover"), std::string::npos);
  EXPECT_NE(read("ERROR.LOG").find("Error - 62 at "), std::string::npos);
  EXPECT_EQ(menu_points, 1);
}

TEST_F(ProgramTest, AnUnexpectedFailureTakesTheFatalPath) {
  write("TARNWAVE", "x", true);
  exec.replace = true;
  EXPECT_THROW(run([](Session&) { throw std::runtime_error("broken"); }), ExecSpy::Replaced);
  EXPECT_NE(console.output.find("System Error # 51 - System must reset"), std::string::npos);
  EXPECT_EQ(exec.calls.back().path, dir + "/TARNWAVE");
}

TEST_F(ProgramTest, StartProgramNamesTheProgramAndArmsTheTrap) {
  start_program(s, "READROOM", hooks);
  EXPECT_EQ(s.program_name, "READROOM");
  EXPECT_EQ(console.columns, 80);
  ASSERT_TRUE(s.main_menu_point);
  EXPECT_THROW(s.main_menu_point(s), ResumeMenuTransfer);
}

// ---- across a real exec -------------------------------------------------

class RealExec : public ::testing::Test {
 protected:
  std::string out;
  char tmpl[32] = "/tmp/twexecXXXXXX";
  std::string tmp = mkdtemp(tmpl);
  int sock[2] = {-1, -1};

  ~RealExec() override { std::filesystem::remove_all(tmp); }

  // Runs `body` as a program (named MAIN) in a child whose board directory
  // holds STATEPROBE; returns the child's wait status and what the caller
  // received on the line.
  std::pair<int, std::string> run_child(std::function<void(Session&)> body, bool fill) {
    out = tmp + "/STATE";
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sock), 0);
    int stray = open("/dev/null", O_RDONLY);  // not close-on-exec, not kept
    pid_t pid = fork();
    if (pid == 0) {
      close(sock[0]);
      FakeClock clock;
      FakeConsole console;
      HandingLine line;
      line.fd = sock[1];
      auto s = std::make_unique<Session>(clock, console, line);
      if (fill) testing::fill_every_field(s->st);
      board_dir(s->st) = STATE_PROBE_DIR;
      setenv("PROBE_OUT", out.c_str(), 1);
      setenv("PROBE_LINE_FD", std::to_string(sock[1]).c_str(), 1);
      ProgramHooks hooks;
      hooks.body = body;
      start_program(*s, "MAIN", hooks);
      int rc = run_program_loop(*s, hooks, proc::exec_program);
      _exit(100 + rc);
    }
    close(stray);
    close(sock[1]);
    std::string received = read_to_end(sock[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {status, received};
  }
  // Everything the other end writes until it closes; fd is closed then.
  static std::string read_to_end(int fd) {
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return got;
  }
  std::string file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(RealExec, TheWholeStateTheLineAndNothingElseSurviveAHandOver) {
  auto [status, received] = run_child([](Session& x) { hand_over(x, "stateprobe.exe"); }, true);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(received, "hello caller");  // the line reaches the caller with nothing reopened
  EXPECT_EQ(file(out + ".REPORT"), "program STATEPROBE\nhandover variable unset\ndescriptors " +
                                       std::to_string(sock[1]) + "\nstate carried on\nline open\n");
  auto expected = std::make_unique<SessionState>();
  testing::fill_every_field(*expected);
  board_dir(*expected) = STATE_PROBE_DIR;
  auto got = std::make_unique<SessionState>();
  ASSERT_TRUE(deserialize_state(file(out), *got));
  EXPECT_EQ(testing::differing_fields(*expected, *got), "");
}

TEST_F(RealExec, AFreshStartSeesAnEmptyStateAndNoLine) {
  auto [status, received] = run_child([](Session& x) { start_fresh(x, "STATEPROBE"); }, true);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(received, "");
  EXPECT_EQ(file(out + ".REPORT"), "program STATEPROBE\nhandover variable unset\ndescriptors\nline closed\n");
  auto got = std::make_unique<SessionState>();
  ASSERT_TRUE(deserialize_state(file(out), *got));
  auto empty = std::make_unique<SessionState>();
  EXPECT_EQ(testing::differing_fields(*empty, *got), "");
}

// What a program takes up from a hand-over that is not one the board made:
// nothing, with a line on the console, at no great cost in memory.
TEST_F(RealExec, AForgedOrDamagedStateIsRefusedAndTheProgramStartsWithout) {
  auto empty = std::make_unique<SessionState>();
  const std::string none = serialize_state(*empty);
  auto one = std::make_unique<SessionState>();
  one->caller_name = "ABC";
  std::string huge = serialize_state(*one);
  huge.resize(none.size());  // the text's bytes gone again...
  for (std::size_t i = 0; i + 4 <= none.size(); ++i)
    if (huge[i] != none[i]) {  // the first byte of the text's length
      huge.replace(i, 4, std::string("\0\0\0\x04", 4));  // ...and its length 64 MiB
      break;
    }
  std::string truncated = serialize_state(*one);
  truncated.pop_back();
  auto handed = [](const std::string& state) { return std::string("TWHANDO2\xFF\xFF\xFF\xFF", 12) + std::string(4, '\0') + state; };
  struct Case {
    const char* what;
    std::string bytes;  // in a memfd; "" for a pipe
    const char* says;
  };
  const Case cases[] = {
      {"a pipe", "", "the hand-over names no state"},
      {"another magic", "TWHANDO9" + handed(none).substr(8), "of another version of the board"},
      {"a text longer than the bytes", handed(huge), "of another version of the board"},
      {"a state cut short", handed(truncated), "of another version of the board"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = -1;
    int ends[2] = {-1, -1};
    if (c.bytes.empty()) {
      ASSERT_EQ(pipe(ends), 0);
      fd = ends[0];
    } else {
      fd = memfd_create("tarnwave-state", MFD_ALLOW_SEALING);
      ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    }
    int screen[2];
    ASSERT_EQ(pipe(screen), 0);
    out = tmp + "/STATE";
    std::string hwm = tmp + "/HWM";
    pid_t pid = fork();
    if (pid == 0) {
      dup2(screen[1], 1);
      setenv(HANDOVER_ENV, std::to_string(fd).c_str(), 1);
      setenv("PROBE_OUT", out.c_str(), 1);
      setenv("PROBE_HWM", hwm.c_str(), 1);
      std::string probe = std::string(STATE_PROBE_DIR) + "/STATEPROBE";
      execl(probe.c_str(), "STATEPROBE", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(screen[1]);
    std::string shown = read_to_end(screen[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
    if (ends[1] >= 0) close(ends[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(shown.find(std::string(c.says) + "; starting without it."), std::string::npos) << shown;
    auto got = std::make_unique<SessionState>();
    ASSERT_TRUE(deserialize_state(file(out), *got));
    EXPECT_EQ(testing::differing_fields(*empty, *got), "");
    EXPECT_LT(std::atol(file(hwm).c_str()), 4096);
  }
}

}  // namespace
}  // namespace tw
