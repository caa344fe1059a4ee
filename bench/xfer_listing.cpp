// What a caller feels of a long transfer section: a member in XFER picks a
// section of 2,000 or 10,000 files (XFERFILE.DAT in the board's record
// layout), timed from the key sent over the telnet line to the last byte
// of the prompt after the listing; the sysop's console is a pty, read as
// the listing goes. Against it, in turns, the floor: reading the same
// XFERFILE.DAT once. Goal: the listing of 10,000 files within 10 times
// that floor (the median of the rounds' own ratios).
// Built by tests/CMakeLists.txt (it needs the harness) as
// build/bench/xfer_listing_bench.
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

constexpr int kRounds = 15;
constexpr char kSections[] = "Transfer section > ";
constexpr char kAfterListing[] = "ZIP file to look into (ENTER for the sections) > ";
constexpr double kGoal = 10;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// A section's XFERFILE.DAT of `files` records (256 bytes, 8 lines): every
// third file with a second description line.
std::string transfer_file(int files) {
  std::string bytes;
  for (int n = 1; n <= files; ++n) {
    const std::string number = std::to_string(n);
    std::vector<std::string> lines = {"FILE" + number + ".ZIP",
                                      std::to_string(1000 + n * 37 % 900000),
                                      "27 Dec 26",
                                      "Tarn Sysop",
                                      std::to_string(n % 50),
                                      "Utility number " + number + " for the board's callers",
                                      n % 3 == 0 ? "with its documentation and the sources" : "  ",
                                      "  "};
    bytes += padded(crlf_text(lines), 256);
  }
  return bytes;
}

// The floor: the file read once, as a program reads it.
double read_once_ms(const std::string& path) {
  auto from = Clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  static char buf[1 << 16];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
  ::close(fd);
  return millis(Clock::now() - from);
}

}  // namespace

int main() {
  BoardDir board;
  for (const char* p : {"TARNWAVE", "MAIN", "XFER"}) {
    if (!board.has_program(p)) {
      std::printf("xfer listing: %s is not built\n", p);
      return 1;
    }
  }
  write_user_file(board, {{.name = "John Smith", .password = "SECRET"}});
  const std::string xfer_file = board.file("FILES/SECTA/XFERFILE.DAT");
  StartOptions real_time;
  real_time.speed = 1;
  LocalConsole sysop(board, "TARNWAVE", real_time);
  if (!sysop.expect("Waiting for Call", 60)) return 1;
  auto caller = Caller::dial(board.telnet_port());
  if (!caller->expect("Would you like ANSI Color/Graphics (Y/n)? ", 60)) return 1;
  caller->type("N");
  if (!caller->expect("Please enter your first and last name: ", 20)) return 1;
  caller->type("John Smith;secret\r");
  if (!caller->expect("Display User and System Stat's (Y/n)? ", 20)) return 1;
  caller->type("N");
  if (!caller->expect("MAIN MENU > ", 20)) return 1;
  caller->type("X");
  if (!caller->expect(kSections, 20)) return 1;

  // One listing of `files`, in ms from the key to the prompt after it.
  const auto listing = [&](int files) -> double {
    board.write_file("FILES/SECTA/XFERFILE.DAT", transfer_file(files));
    read_once_ms(xfer_file);  // in the page cache, as for the floor
    caller->out().settle(0.05, 3);
    auto from = Clock::now();
    caller->send_now("A");
    if (!caller->expect(kAfterListing, 30)) return -1;
    double ms = millis(Clock::now() - from);
    caller->send_now("\r");
    if (!caller->expect(kSections, 30)) return -1;
    return ms;
  };
  const int sizes[] = {2000, 10000};
  std::vector<double> list_ms[2], floor_ms[2], ratios;
  if (listing(2000) < 0) return 1;  // warm
  for (int r = 0; r < kRounds; ++r) {
    for (int i = 0; i < 2; ++i) {
      double ms = listing(sizes[i]);
      if (ms < 0) {
        std::printf("xfer listing: no prompt after the listing of %d files\n", sizes[i]);
        return 1;
      }
      double floor = read_once_ms(xfer_file);
      for (int k = 0; k < 4; ++k) floor = std::min(floor, read_once_ms(xfer_file));
      list_ms[i].push_back(ms);
      floor_ms[i].push_back(floor);
      if (i == 1) ratios.push_back(ms / floor);
    }
  }
  caller->drop();
  for (int i = 0; i < 2; ++i)
    std::printf("listing of %5d files: median %.2f ms; reading XFERFILE.DAT once: %.3f ms\n", sizes[i],
                median(list_ms[i]), median(floor_ms[i]));
  const double ratio = median(ratios);
  std::printf("the listing of 10000 files against reading the file once: %.1f times (median of %d rounds; goal < %.0f)\n",
              ratio, kRounds, kGoal);
  return ratio < kGoal ? 0 : 1;
}
