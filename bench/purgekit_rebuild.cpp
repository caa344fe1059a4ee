// PURGEKIT's rebuild of a user file of 30,000 members carried over from an
// older board (passwords in the clear on line 8), at the sysop's console:
// timed from the last answer of the criterion dialogue (a name nobody
// has, so every record is kept) to the next menu prompt. Against it, in
// turns, the floor: reading the same user file once and writing it whole
// to another file (synced, as the board writes its files). Before each
// run the clear-password file is put back. Goal: within 10 times the floor
// (the median of the rounds' own ratios).
// Built by tests/CMakeLists.txt (it needs the harness) as
// build/bench/purgekit_rebuild_bench.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/harness/board_records.h"
#include "tests/harness/harness.h"

namespace {

using namespace tw::e2e;
using Clock = std::chrono::steady_clock;

constexpr int kMembers = 30000;
constexpr int kRounds = 7;
constexpr double kGoal = 10;
constexpr char kPurgeMenu[] = "Mass Delete/Update MENU > ";

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// The floor: the file read once and written whole to another, synced.
double read_and_rewrite_ms(const std::string& from, const std::string& to) {
  auto start = Clock::now();
  std::string bytes;
  int in = ::open(from.c_str(), O_RDONLY);
  if (in < 0) return -1;
  char buf[1 << 16];
  for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(in);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return -1;
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(out);
  ::close(out);
  return millis(Clock::now() - start);
}

}  // namespace

int main() {
  BoardDir board;
  for (const char* p : {"TARNWAVE", "SYSOP", "PURGEKIT"}) {
    if (!board.has_program(p)) {
      std::printf("purgekit rebuild: %s is not built\n", p);
      return 1;
    }
  }
  std::vector<Member> members;
  for (int n = 1; n <= kMembers; ++n) members.push_back({.name = "Member " + std::to_string(n), .password = "PW" + std::to_string(n)});
  write_sysop_record(board, {.name = "Tarn Sysop", .password = "SYSOPPW", .message_level = "32767"});
  write_user_file(board, members);
  const std::string users = board.read_file("USERFILE.DAT");
  StartOptions real_time;
  real_time.speed = 1;
  LocalConsole sysop(board, "TARNWAVE", real_time);
  if (!sysop.expect("Waiting for Call", 60)) return 1;
  sysop.type("S");
  if (!sysop.expect("Sysop command > ", 30)) return 1;
  sysop.type("P");
  if (!sysop.expect(kPurgeMenu, 30)) return 1;

  std::vector<double> runs, floors, ratios;
  for (int r = 0; r < kRounds; ++r) {
    board.write_file("USERFILE.DAT", users);
    double floor = read_and_rewrite_ms(board.file("USERFILE.DAT"), board.file("FLOOR.DAT"));
    sysop.type("D");
    if (!sysop.expect("Select Search Criteria > ", 30)) return 1;
    sysop.type("N");
    if (!sysop.expect("Enter Match > ", 30)) return 1;
    sysop.type("Nobody At All\r");
    if (!sysop.expect("Do you want to confirm each deletion?", 30)) return 1;
    sysop.out().settle(0.05, 3);
    auto from = Clock::now();
    sysop.type("N");
    if (!sysop.expect(kPurgeMenu, 1200)) return 1;
    double ms = millis(Clock::now() - from);
    floor = std::min(floor, read_and_rewrite_ms(board.file("USERFILE.DAT"), board.file("FLOOR.DAT")));
    runs.push_back(ms);
    floors.push_back(floor);
    ratios.push_back(ms / floor);
  }
  const std::string after = board.read_file("USERFILE.DAT");
  if (after != users) {
    std::printf("purgekit rebuild: the kept records did not go over as they were\n");
    return 1;
  }
  std::printf("PURGEKIT on %d clear-password records: median %.0f ms; reading and rewriting the file once: %.1f ms\n",
              kMembers, median(runs), median(floors));
  const double ratio = median(ratios);
  std::printf("the rebuild against the floor: %.1f times (median of %d rounds; goal < %.0f)\n", ratio, kRounds, kGoal);
  return ratio < kGoal ? 0 : 1;
}
