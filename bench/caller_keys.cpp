// What a caller feels: a member logged on through the real telnet line on
// 127.0.0.1 presses menu keys, timed from the key sent to the last byte of
// the next prompt. Keys that stay in MAIN, keys that hand over to
// POSTHALL, READROOM and BALLOTS and back to MAIN, and the bare exec of a
// trivial program linked as the board's programs are (BARE) come in
// turns, key by key, so that a machine that slows down during the run weighs on all
// alike. A key that changes programs cannot cost less than its exec plus
// the work of a key that stays: that sum is its floor, measured in each
// round. Goals: a key that changes programs answers within 10 ms at the
// 95th percentile, and its median stays within 1.5 times the floor (the
// median of the rounds' own ratios). Also reported: the seconds from a TCP
// connect to the first byte the caller sees and to the colour question.
// Built by tests/CMakeLists.txt (it needs the harness) as
// build/bench/caller_keys_bench.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/board_records.h"
#include "tests/harness/harness.h"

namespace {

using namespace tw::e2e;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 50;
constexpr double kPromptSeconds = 10;
constexpr char kMainMenu[] = "MAIN MENU > ";

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A key and the prompt it leads to.
struct Step {
  const char* key;
  const char* prompt;
};

// Keys that stay in MAIN: the menu screen again, three times a round.
const Step kSameProgram[] = {{"?", kMainMenu}, {"?", kMainMenu}, {"?", kMainMenu}};
// Into each section and back with its key for MAIN.
const Step kCrossProgram[] = {
    {"A", "General [1] > "}, {"M", kMainMenu},                // POSTHALL
    {"T", "Select File By Letter > "}, {"M", kMainMenu},      // READROOM
    {"V", "VOTING BOOTH > "}, {"M", kMainMenu},               // BALLOTS
};
const char* const kCrossNames[] = {"MAIN to POSTHALL", "POSTHALL to MAIN", "MAIN to READROOM",
                                   "READROOM to MAIN", "MAIN to BALLOTS", "BALLOTS to MAIN"};
constexpr std::size_t kCrossSteps = std::size(kCrossProgram);

// The time from the key to the prompt, in ms; negative when it never came.
double press(Caller& caller, const Step& step) {
  caller.out().settle(0.05, 3);  // the board waits at its prompt
  auto from = Clock::now();
  caller.send_now(step.key);
  if (!caller.expect(step.prompt, kPromptSeconds)) return -1;
  return millis(Clock::now() - from);
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// One bare exec of BARE (fork, exec, exit, wait), in ms; negative when it
// did not run.
double bare_exec() {
  auto from = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execl(BARE_PROGRAM, BARE_PROGRAM, "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return millis(Clock::now() - from);
}

// Every key of `steps` once; false when a prompt never came.
bool press_all(Caller& caller, const Step* begin, const Step* end, std::vector<double>& into) {
  std::vector<double> times;
  for (const Step* s = begin; s != end; ++s) {
    double ms = press(caller, *s);
    if (ms < 0) {
      std::printf("caller keys: no \"%s\" after the key %s\n", s->prompt, s->key);
      return false;
    }
    times.push_back(ms);
  }
  into.insert(into.end(), times.begin(), times.end());
  return true;
}

}  // namespace

int main() {
  BoardDir board;
  for (const char* p : {"TARNWAVE", "MAIN", "POSTHALL", "READROOM", "BALLOTS"}) {
    if (!board.has_program(p)) {
      std::printf("caller keys: %s is not built\n", p);
      return 1;
    }
  }
  write_user_file(board, {{.name = "John Smith", .password = "SECRET"}});
  StartOptions real_time;
  real_time.speed = 1;
  LocalConsole sysop(board, "TARNWAVE", real_time);
  if (!sysop.expect("Waiting for Call", 60)) return 1;

  // The call: from the connect to the first byte and to the colour question.
  auto connect = Clock::now();
  auto caller = Caller::dial(board.telnet_port());
  while (caller->out().raw().empty() && !caller->out().closed() && Clock::now() - connect < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  double first_byte = millis(Clock::now() - connect) / 1000;
  if (!caller->expect("Would you like ANSI Color/Graphics (Y/n)? ", 60)) return 1;
  double question = millis(Clock::now() - connect) / 1000;
  caller->type("N");
  if (!caller->expect("Please enter your first and last name: ", 20)) return 1;
  caller->type("John Smith;secret\r");
  if (!caller->expect("Display User and System Stat's (Y/n)? ", 20)) return 1;
  caller->type("N");
  if (!caller->expect(kMainMenu, 20)) return 1;

  // One round untimed, so that every program file is in the page cache.
  std::vector<double> same, cross, bare, ratios, warm;
  std::vector<double> each[kCrossSteps];
  if (!press_all(*caller, std::begin(kSameProgram), std::end(kSameProgram), warm) ||
      !press_all(*caller, std::begin(kCrossProgram), std::end(kCrossProgram), warm))
    return 1;
  // Within a round the three kinds alternate key by key (a key that stays
  // at each arrival in MAIN, every hand-over followed by a bare exec), so
  // a burst of load falls on the key and its floor alike.
  static_assert(std::size(kSameProgram) * 2 == kCrossSteps);
  for (int r = 0; r < kRounds; ++r) {
    std::vector<double> s, c, b;
    for (std::size_t i = 0; i < kCrossSteps; ++i) {
      if (i % 2 == 0 && !press_all(*caller, kSameProgram + i / 2, kSameProgram + i / 2 + 1, s)) return 1;
      if (!press_all(*caller, kCrossProgram + i, kCrossProgram + i + 1, c)) return 1;
      b.push_back(bare_exec());
    }
    if (*std::min_element(b.begin(), b.end()) < 0) {
      std::printf("caller keys: %s did not run\n", BARE_PROGRAM);
      return 1;
    }
    ratios.push_back(median(c) / (median(b) + median(s)));
    bare.insert(bare.end(), b.begin(), b.end());
    same.insert(same.end(), s.begin(), s.end());
    cross.insert(cross.end(), c.begin(), c.end());
    for (std::size_t i = 0; i < kCrossSteps; ++i) each[i].push_back(c[i]);
  }
  caller->drop();

  double cross95 = quantile(cross, 0.95), ratio = median(ratios);
  std::printf("from a TCP connect: the first byte after %.2f s, the colour question after %.2f s\n", first_byte,
              question);
  std::printf("in turns, %d rounds (%zu keys that stay in MAIN, %zu that change programs):\n", kRounds, same.size(),
              cross.size());
  std::printf("a key that stays in MAIN: median %.2f ms, 95th percentile %.2f ms\n", median(same),
              quantile(same, 0.95));
  std::printf("a key that changes programs: median %.2f ms, 95th percentile %.2f ms (goal < 10)\n", median(cross),
              cross95);
  for (std::size_t i = 0; i < kCrossSteps; ++i)
    std::printf("  %-17s median %.2f ms, 95th percentile %.2f ms\n", kCrossNames[i], median(each[i]),
                quantile(each[i], 0.95));
  std::printf("a bare exec of a trivial program linked like the board's: median %.2f ms\n", median(bare));
  std::printf("changing programs against its floor (a bare exec plus a key that stays): %.2f times "
              "(median of the rounds' ratios; goal < 1.5)\n",
              ratio);
  return cross95 < 10 && ratio < 1.5 ? 0 : 1;
}
