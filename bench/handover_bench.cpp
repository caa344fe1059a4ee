// One hand-over with every field of the session state filled (the state
// into a memfd, the exec of the next program, the state taken over there),
// against a fresh start of the same program and the bare exec of a trivial
// program linked the same way as the board's programs, in the same run.
// Each measures a chain of hops, so that the fork that starts a chain is
// shared out: the hand-overs go from STATEPROBE to STATEPROBE, the bare
// execs from BARE to BARE. Goals: the state's own cost (a hand-over less a
// fresh start) stays under half a bare exec, and the receiving program's
// peak resident memory stays under 4 MiB.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>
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

bool bare_chain(const char* program, int hops) {
  std::string left = std::to_string(hops - 1);
  pid_t pid = fork();
  if (pid == 0) {
    execl(program, program, left.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return wait_ok(pid);
}

void BM_BareExec(benchmark::State& state) {
  for (auto _ : state)
    if (!bare_chain(BARE_PROGRAM, kHops)) state.SkipWithError("the bare program did not run");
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

// One hop of each kind, in microseconds: chains timed in turns, so that a
// machine that slows down or speeds up during the run weighs on all kinds
// alike; the medians over the rounds, and the median of the rounds' own
// ratios of the state's own cost to a bare exec.
struct Hops {
  double bare = 0, hand = 0, fresh = 0, ratio = 0;
  bool ok = true;
};

Hops timed_in_turns(int rounds) {
  std::vector<double> bare, hand, fresh, ratio;
  auto time = [](auto&& chain, bool& ok) {
    auto from = std::chrono::steady_clock::now();
    ok = chain() && ok;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from).count() / kHops;
  };
  Hops h;
  for (int r = 0; r < rounds; ++r) {
    bare.push_back(time([] { return bare_chain(BARE_PROGRAM, kHops); }, h.ok));
    hand.push_back(time([] { return hand_over_chain(true, kHops); }, h.ok));
    fresh.push_back(time([] { return hand_over_chain(false, kHops); }, h.ok));
    ratio.push_back((hand.back() - fresh.back()) / bare.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  h.bare = median(bare);
  h.hand = median(hand);
  h.fresh = median(fresh);
  h.ratio = median(ratio);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Hops h = timed_in_turns(201);
  long peak = receiver_peak_kib();
  if (!h.ok || peak < 0) {
    std::printf("hand-over benchmark: a run failed\n");
    return 1;
  }
  std::printf("\nin turns, medians of 201 rounds of %d hops each:\n", kHops);
  std::printf("one hand-over of a full state: %.0f us; one fresh start of the same program: %.0f us\n", h.hand,
              h.fresh);
  std::printf("one bare exec of a trivial program linked like a board program: %.0f us\n", h.bare);
  std::printf("the state's own cost: %.0f us, %.2f times a bare exec (goal < 0.5)\n", h.hand - h.fresh, h.ratio);
  std::printf("peak resident memory of the receiving program: %ld KiB (goal < 4096)\n", peak);
  return h.ratio < 0.5 && peak < 4096 ? 0 : 1;
}
