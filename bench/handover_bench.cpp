// One hand-over with every field of the session state filled (the state
// into a sealed memfd, the exec of the next program, the state taken over
// there), against the bare exec of a trivial program linked the same way,
// in the same run. Each measures a chain of hops, so that the fork that
// starts a chain is shared out: the hand-overs go from STATEPROBE to
// STATEPROBE, the bare execs from BARE to BARE.
// Goals: a hand-over costs under 1.5 times a bare exec, and the receiving
// program's peak resident memory stays under 4 MiB.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/config_items.h"
#include "core/program.h"
#include "core/tests/state_fill.h"
#include "platform/process.h"

namespace {

using namespace tw;

// The sending program, made once: every child forks off with it ready.
struct Sender {
  FakeClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s{clock, console, line};
  ProgramHooks hooks;
  explicit Sender(bool keep_state) {
    testing::fill_every_field(s.st);
    board_dir(s.st) = STATE_PROBE_DIR;
    hooks.body = keep_state ? [](Session& x) { hand_over(x, "STATEPROBE"); }
                            : [](Session& x) { start_fresh(x, "STATEPROBE"); };
    start_program(s, "MAIN", hooks);
  }
};

Sender& sender(bool keep_state) {
  static Sender keep(true), fresh(false);
  return keep_state ? keep : fresh;
}

bool wait_ok(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr int kHops = 10;

bool hand_over_chain(bool keep_state, int hops) {
  Sender& from = sender(keep_state);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("PROBE_CHAIN", std::to_string(hops - 1).c_str(), 1);
    // A program started afresh knows no board directory: it is the
    // current one.
    if (!keep_state && (setenv("PROBE_FRESH", "1", 1) != 0 || chdir(STATE_PROBE_DIR) != 0)) _exit(1);
    _exit(100 + run_program_loop(from.s, from.hooks, proc::exec_program));
  }
  return wait_ok(pid);
}

void BM_BareExec(benchmark::State& state) {
  std::string hops = std::to_string(kHops - 1);
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      execl(BARE_PROGRAM, BARE_PROGRAM, hops.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (!wait_ok(pid)) state.SkipWithError("the bare program did not run");
  }
  state.SetItemsProcessed(state.iterations() * kHops);
}

// Hand-overs of the full state, or fresh starts of the same program.
void BM_HandOver(benchmark::State& state) {
  bool keep = state.range(0) != 0;
  sender(keep);
  for (auto _ : state)
    if (!hand_over_chain(keep, kHops)) state.SkipWithError("the hand-over failed");
  state.SetItemsProcessed(state.iterations() * kHops);
}

BENCHMARK(BM_BareExec)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandOver)->ArgName("state")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> micros;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred) micros[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// The receiving program's peak resident memory after a hand-over, in KiB.
long receiver_peak_kib() {
  char path[] = "/tmp/twhwmXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  setenv("PROBE_HWM", path, 1);
  bool ok = hand_over_chain(true, 1);
  unsetenv("PROBE_HWM");
  long kib = -1;
  std::ifstream in(path);
  if (ok) in >> kib;
  unlink(path);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collect report;
  benchmark::RunSpecifiedBenchmarks(&report);
  double bare = report.micros["BM_BareExec/real_time"] / kHops;
  double hand = report.micros["BM_HandOver/state:1/real_time"] / kHops;
  double fresh = report.micros["BM_HandOver/state:0/real_time"] / kHops;
  long peak = receiver_peak_kib();
  if (bare <= 0 || hand <= 0 || fresh <= 0 || peak < 0) {
    std::printf("hand-over benchmark: a run failed\n");
    return 1;
  }
  double ratio = hand / bare;
  std::printf("\none hand-over of a full state: %.0f us; one bare exec: %.0f us; ratio %.2f (goal < 1.5)\n", hand,
              bare, ratio);
  std::printf("one fresh start of the same program: %.0f us; the state's own share: %.2f times that\n", fresh,
              hand / fresh);
  std::printf("the state's own cost: %.0f us, %.2f times a bare exec\n", hand - fresh, (hand - fresh) / bare);
  std::printf("peak resident memory of the receiving program: %ld KiB (goal < 4096)\n", peak);
  return ratio < 1.5 && peak < 4096 ? 0 : 1;
}
