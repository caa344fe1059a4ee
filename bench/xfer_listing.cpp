// What a caller feels of a long transfer section: a member in XFER picks a
// section of 2,000 or 10,000 files (XFERFILE.DAT in the board's record
// layout), timed from the key sent over the telnet line to the last byte
// of the prompt after the listing; the sysop's console is a pty, read as
// the listing goes. Against it, in the same rounds, the floor: reading the
// same XFERFILE.DAT once, and the same bytes crossing the same console pty
// and telnet line by themselves (OUTFLOOR: no board work on the way; the
// kernel's output processing on the console, a CR before every LF, is
// counted there). Goal: the listing of 10,000 files within 10 times that
// floor, file read and output together (the median of the rounds' own
// ratios). Shown beside it: the board's own part (the listing less the
// output floor) against the file read.
// Built by tests/CMakeLists.txt (it needs the harness) as
// build/bench/xfer_listing_bench.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// The processor time a process has had, in ms (user and kernel).
double cpu_ms(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r");
  if (!f) return -1;
  unsigned long long ns = 0;
  if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
  std::fclose(f);
  return static_cast<double>(ns) / 1e6;
}

// A free TCP port on 127.0.0.1.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) == 0)
    port = ntohs(at.sin_port);
  ::close(fd);
  return port;
}

// What crossed the telnet line for what the caller's client decoded.
std::string telnet_encoded(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    out.push_back(c);
    if (c == '\xff') out.push_back(c);
  }
  return out;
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

  // One listing of `files`, in ms from the key to the prompt after it; the
  // board's processor time for it in *cpu, the bytes that crossed in
  // *console_bytes and *line_bytes.
  const auto listing = [&](int files, double* cpu = nullptr, std::string* console_bytes = nullptr,
                           std::string* line_bytes = nullptr) -> double {
    board.write_file("FILES/SECTA/XFERFILE.DAT", transfer_file(files));
    read_once_ms(xfer_file);  // in the page cache, as for the floor
    caller->out().settle(0.05, 3);
    sysop.out().settle(0.05, 3);
    const std::size_t console_from = sysop.out().raw().size(), line_from = caller->out().raw().size();
    const double cpu_from = cpu_ms(sysop.pid());
    auto from = Clock::now();
    caller->send_now("A");
    if (!caller->expect(kAfterListing, 30)) return -1;
    double ms = millis(Clock::now() - from);
    if (cpu) *cpu = cpu_ms(sysop.pid()) - cpu_from;
    if (!sysop.expect(kAfterListing, 30)) return -1;
    // Up to the prompt's end: a clock redrawn after it may still be on its
    // way.
    const auto up_to_prompt = [](const std::string& raw, std::size_t from) {
      const std::size_t at = raw.rfind(kAfterListing);
      return raw.substr(from, at + std::strlen(kAfterListing) - from);
    };
    if (console_bytes) *console_bytes = up_to_prompt(sysop.out().raw(), console_from);
    if (line_bytes) *line_bytes = up_to_prompt(caller->out().raw(), line_from);
    caller->send_now("\r");
    if (!caller->expect(kSections, 30) || !sysop.expect(kSections, 30)) return -1;
    return ms;
  };
  std::string console_bytes, line_bytes;
  if (listing(2000) < 0 || listing(10000, nullptr, &console_bytes, &line_bytes) < 0) return 1;  // warm

  // The same bytes through the same kind of console and line, nothing in
  // between.
  // The pty put a CR before every LF the board wrote (the sysop's terminal
  // modes as found); the floor writes what the board wrote.
  std::string written;
  for (std::size_t i = 0; i < console_bytes.size(); ++i)
    if (!(console_bytes[i] == '\r' && i + 1 < console_bytes.size() && console_bytes[i + 1] == '\n'))
      written.push_back(console_bytes[i]);
  board.write_file("FLOOR.CON", written);
  board.write_file("FLOOR.LIN", telnet_encoded(line_bytes));
  const int floor_port = free_port();
  StartOptions floor_options = real_time;
  floor_options.args = {std::to_string(floor_port), "FLOOR.CON", "FLOOR.LIN"};
  LocalConsole floor_console(board.path(), OUTPUT_FLOOR, floor_options);
  if (!floor_console.expect("Floor ready", 20)) return 1;
  auto floor_caller = Caller::dial(floor_port);
  const auto output_floor = [&](double* cpu) -> double {
    floor_caller->out().settle(0.05, 3);
    floor_console.out().settle(0.05, 3);
    const double cpu_from = cpu_ms(floor_console.pid());
    auto from = Clock::now();
    floor_caller->send_now("A");
    if (auto got = floor_caller->expect(kAfterListing, 30); !got) {
      std::printf("%s\n", got.message());
      return -1;
    }
    double ms = millis(Clock::now() - from);
    *cpu = cpu_ms(floor_console.pid()) - cpu_from;
    if (auto got = floor_console.expect(kAfterListing, 30); !got) {
      std::printf("%s\n", got.message());
      return -1;
    }
    return ms;
  };
  if (double cpu; output_floor(&cpu) < 0) return 1;  // warm

  const int sizes[] = {2000, 10000};
  std::vector<double> list_ms[2], read_ms[2], out_ms, list_cpu, out_cpu, own_ms, own_ratios, ratios;
  for (int r = 0; r < kRounds; ++r) {
    for (int i = 0; i < 2; ++i) {
      double cpu = 0;
      double ms = listing(sizes[i], &cpu);
      if (ms < 0) {
        std::printf("xfer listing: no prompt after the listing of %d files\n", sizes[i]);
        return 1;
      }
      double floor = read_once_ms(xfer_file);
      for (int k = 0; k < 4; ++k) floor = std::min(floor, read_once_ms(xfer_file));
      list_ms[i].push_back(ms);
      read_ms[i].push_back(floor);
      if (i == 0) continue;
      list_cpu.push_back(cpu);
      double floor_cpu = 0;
      const double out = output_floor(&floor_cpu);
      if (out < 0) {
        std::printf("xfer listing: the output floor's bytes did not all come\n");
        return 1;
      }
      out_ms.push_back(out);
      out_cpu.push_back(floor_cpu);
      own_ms.push_back(ms - out);
      own_ratios.push_back((ms - out) / floor);
      ratios.push_back(ms / (floor + out));
    }
  }
  floor_caller->send_now("Q");
  caller->drop();
  for (int i = 0; i < 2; ++i)
    std::printf("listing of %5d files: median %.2f ms; reading XFERFILE.DAT once: %.3f ms\n", sizes[i],
                median(list_ms[i]), median(read_ms[i]));
  std::printf("its %zu bytes to the console and %zu to the caller by themselves: %.2f ms "
              "(processor: the board %.2f ms, the floor %.2f ms)\n",
              console_bytes.size(), line_bytes.size(), median(out_ms), median(list_cpu), median(out_cpu));
  std::printf("the board's own part of the listing of 10000 files (less the output floor): %.2f ms, %.1f times "
              "reading the file once\n",
              median(own_ms), median(own_ratios));
  const double ratio = median(ratios);
  std::printf("the listing of 10000 files against reading the file once and its output by itself: %.2f times "
              "(median of %d rounds; goal < %.0f)\n",
              ratio, kRounds, kGoal);
  return ratio < kGoal ? 0 : 1;
}
