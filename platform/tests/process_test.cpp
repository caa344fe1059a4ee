/*
 * Checks how tools are started, how bytes travel in a memfd and how environment variables are set
 * and restored, using real child processes and descriptors. Tool output is redirected into a
 * scratch directory and read back from there, so the checks see what the child actually wrote. The
 * exec test forks first, because a successful exec replaces the calling process. The environment
 * test changes the variables of the test process itself and ends with its variable unset.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/memfd.h"
#include "platform/tests/temp_dir.h"

namespace tw::proc {
namespace {

using tw::testing::ScratchDir;

TEST(RunTool, ArgumentsGoByArgvNeverThroughAShell) {
  ScratchDir dir;
  std::string out = dir.at("TMP");
  // The double blank, the semicolon and $(id) would each be altered or acted on by a shell; echo
  // printing them unchanged shows the string arrived as one argument.
  EXPECT_EQ(run_tool({"/bin/echo", "a  b; touch " + dir.at("HACKED") + " $(id)"}, out), 0);
  EXPECT_EQ(dir.read("TMP"), "a  b; touch " + dir.at("HACKED") + " $(id)\n");
  EXPECT_FALSE(dir.has("HACKED"));
}

TEST(RunTool, ExitStatusRedirectionAndAppend) {
  ScratchDir dir;
  EXPECT_EQ(run_tool({"/bin/sh", "-c", "exit 3"}), 3);
  // Death by a signal is reported as 128 plus its number, here 137, so it stays apart from the
  // plain exit 3 above.
  EXPECT_EQ(run_tool({"/bin/sh", "-c", "kill -9 $$"}), 128 + 9);
  EXPECT_EQ(run_tool({"/bin/echo", "one"}, dir.at("LOG")), 0);
  EXPECT_EQ(run_tool({"/bin/echo", "two"}, dir.at("LOG"), true), 0);
  EXPECT_EQ(dir.read("LOG"), "one\ntwo\n");
  // Without the append flag the file is cut first, so both earlier lines vanish.
  EXPECT_EQ(run_tool({"/bin/echo", "three"}, dir.at("LOG")), 0);
  EXPECT_EQ(dir.read("LOG"), "three\n");
  // The tool's standard input is empty, never the board's keyboard.
  EXPECT_EQ(run_tool({"/bin/cat"}, dir.at("CAT")), 0);
  EXPECT_EQ(dir.read("CAT"), "");
}

TEST(RunTool, NoPathSearchUnlessAsked) {
  // A tool that cannot be started gives -1, as does an empty argument list; the fourth argument
  // turns the PATH search on.
  EXPECT_EQ(run_tool({"echo", "x"}), -1);
  EXPECT_EQ(run_tool({"echo", "x"}, {}, false, true), 0);
  EXPECT_EQ(run_tool({"/nonexistent/tool"}), -1);
  EXPECT_EQ(run_tool({}), -1);
}

TEST(RunShell, RunsTheSysopsCommandLine) {
  ScratchDir dir;
  EXPECT_EQ(run_shell("echo $((1 + 2)) > /dev/null; echo done", dir.at("OUT")), 0);
  EXPECT_EQ(dir.read("OUT"), "done\n");
  EXPECT_EQ(run_shell("exit 5"), 5);
}

TEST(ExecProgram, KeepsOnlyTheNamedDescriptors) {
  int kept = open("/dev/null", O_RDONLY);      // no close-on-exec of its own
  int dropped = open("/dev/null", O_RDONLY);
  // Numbers 0 to 2 are the standard streams, which the shell may have open anyway, so the check
  // needs higher ones.
  ASSERT_GE(kept, 3);
  ASSERT_GE(dropped, 3);
  std::string check = "test -e /proc/self/fd/" + std::to_string(kept) + " && ! test -e /proc/self/fd/" +
                      std::to_string(dropped);
  pid_t pid = fork();
  if (pid == 0) {
    // Control comes back only if the exec fails; _exit then ends the child before it can run the
    // remaining tests, and 99 fails the status check.
    exec_program("/bin/sh", {"sh", "-c", check}, {kept});
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // A failed exec returns its errno and leaves the kept one close-on-exec.
  EXPECT_EQ(exec_program("/nonexistent/program", {}, {kept}), ENOENT);
  EXPECT_TRUE(fcntl(kept, F_GETFD) & FD_CLOEXEC);
  close(kept);
  close(dropped);
}

TEST(ToolLines, ReadsLinesAsTheyComeInPiecesAndStopsAToolThatWouldNotEnd) {
  {
    ToolLines t({"/bin/sh", "-c", "printf 'one\\r\\ntwo\\nabcd\\r\\nabcdefghij'"});
    ASSERT_TRUE(t.started());
    std::vector<std::string> got;
    std::string line;
    while (t.next_line(line, 4)) got.push_back(line);
    // With a limit of 4, "abcd" fits exactly and its CR LF adds no empty line, while the ten
    // letters come as 4, 4 and 2, the last without a line end.
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "abcd", "abcd", "efgh", "ij"}));
  }
  {
    // Only what is read is made: the reader's end stops the tool.
    ToolLines endless({"/bin/sh", "-c", "while :; do echo y; done"});
    std::string line;
    ASSERT_TRUE(endless.next_line(line, 80));
    EXPECT_EQ(line, "y");
  }
  EXPECT_FALSE(ToolLines({"/nonexistent/tool"}).started());
  std::string line;
  EXPECT_FALSE(ToolLines({}).next_line(line, 80));
}

}  // namespace
TEST(Memfd, CarriesBytesAndIsKnownFromOtherDescriptors) {
  int fd = proc::fill_memfd(-1, 6, [](char* p) { std::memcpy(p, "state1", 6); });
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(proc::is_carrier_memfd(fd));
  // Filled again, cut to the new size.
  fd = proc::fill_memfd(fd, 2, [](char* p) { std::memcpy(p, "s2", 2); });
  ASSERT_GE(fd, 0);
  {
    proc::MemfdBytes bytes(fd);
    ASSERT_TRUE(bytes.mapped());
    EXPECT_EQ(bytes.bytes(), "s2");
    // Release hands the descriptor back, so the end of this scope does not close it.
    fd = bytes.release();
  }
  EXPECT_TRUE(proc::is_carrier_memfd(fd));  // still open after the bytes went
  ::close(fd);

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  EXPECT_FALSE(proc::is_carrier_memfd(pipe_fds[0]));
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  proc::MemfdBytes empty(proc::fill_memfd(-1, 0, [](char*) {}));
  EXPECT_FALSE(empty.mapped());
}

TEST(Environment, ScopedVariableComesBackAsItWas) {
  proc::set_environment("TW_TEST_VARIABLE", "before");
  {
    proc::ScopedEnvironment scoped("TW_TEST_VARIABLE", "during");
    EXPECT_STREQ(std::getenv("TW_TEST_VARIABLE"), "during");
  }
  // Taking a variable returns its value and also removes it, which the next line confirms.
  EXPECT_EQ(proc::take_environment("TW_TEST_VARIABLE"), "before");
  EXPECT_EQ(std::getenv("TW_TEST_VARIABLE"), nullptr);
  {
    proc::ScopedEnvironment scoped("TW_TEST_VARIABLE", "during");
  }
  // A variable that was unset before the scope is unset again after it, not left as an empty
  // string.
  EXPECT_EQ(proc::take_environment("TW_TEST_VARIABLE"), std::nullopt);
}

}  // namespace tw::proc
