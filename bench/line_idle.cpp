// Idle CPU of the board: TARNWAVE's waiting screen, and a caller sitting at
// a prompt, each watched for a few seconds of real time through the e2e
// harness (a pty console and a telnet caller). Goal: under 1% of one core.
// Built by tests/CMakeLists.txt (it needs the harness) as
// build/bench/line_idle_bench.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/harness/harness.h"

namespace {

using tw::e2e::BoardDir;
using tw::e2e::Caller;
using tw::e2e::LocalConsole;
using tw::e2e::StartOptions;

constexpr double WATCH_SECONDS = 3.0;

// User and system time of a process, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoll(f);
    if (i == 15) stime = std::stoll(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Percent of one core used over the watch.
double watch(pid_t pid) {
  double before = cpu_seconds(pid);
  auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(WATCH_SECONDS));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 100.0 * (cpu_seconds(pid) - before) / wall;
}

StartOptions real_time() {
  StartOptions o;
  o.speed = 1;  // faketime would shorten every wait and wake the board more often
  return o;
}

// The program idle while it waits for a call, then with a caller at
// `prompt` (-1: the prompt never came).
void watch_idle(benchmark::State& state, LocalConsole& sysop, const BoardDir& board,
                const std::string& waiting_text, const std::string& prompt) {
  if (!sysop.expect(waiting_text, 60)) {
    state.SkipWithError("the program did not come to its waiting screen");
    return;
  }
  double waiting = 0, at_prompt = -1;
  for (auto _ : state) waiting = watch(sysop.pid());
  auto caller = Caller::dial(board.telnet_port());
  if (caller->expect(prompt, 60)) at_prompt = watch(sysop.pid());
  state.counters["waiting_cpu_percent"] = waiting;
  state.counters["prompt_cpu_percent"] = at_prompt;
  state.counters["goal_percent"] = 1.0;
}

void BM_WaitingScreenIdle(benchmark::State& state) {
  BoardDir board;
  if (!board.has_program("TARNWAVE")) {
    state.SkipWithError("TARNWAVE is not built");
    return;
  }
  LocalConsole sysop(board, "TARNWAVE", real_time());
  watch_idle(state, sysop, board, "Waiting for Call", "(Y/n)? ");
}
BENCHMARK(BM_WaitingScreenIdle)->Iterations(1)->Unit(benchmark::kSecond);

// The line layer alone, under the probe.
void BM_LineProbeIdle(benchmark::State& state) {
  BoardDir board;
  std::string probe = board.file("LINEPROBE");
  std::ifstream src(tw::e2e::helper_path("line_probe"), std::ios::binary);
  std::ofstream(probe, std::ios::binary) << src.rdbuf();
  chmod(probe.c_str(), 0755);
  LocalConsole sysop(board, "LINEPROBE", real_time());
  watch_idle(state, sysop, board, "WAITING FOR CALL", "Type a line: ");
}
BENCHMARK(BM_LineProbeIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
