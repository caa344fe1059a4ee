// The newest-first rewrite at the end of a call (CALLER.LOG, XFER.LOG,
// TMUSE.LOG, each with its own rule), on a log carried over from an older
// board of 100 KB and of 50 MB in the log's own line layout: the log is
// made afresh before each rewrite, and the two sizes come in turns. The
// large old log is kept aside by the rewrite and freed at the board's next
// start (remove_stale_temporaries, timed apart: no part of the rewrite).
// Goal: the rewrite of 50 MB within 2 times that of 100 KB (medians of
// many rounds).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/records.h"
#include "platform/board_files.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial_line.h"

namespace {

using namespace tw;
using Steady = std::chrono::steady_clock;

constexpr int kRounds = 31;
constexpr double kGoal = 2;

struct Log {
  const char* name;
  NewestFirstLog rule;
  std::string line;  // one old line in the log's layout
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void make_log(const std::string& path, const std::string& line, std::size_t bytes) {
  std::string block;
  while (block.size() < (1u << 20)) block += line + "\r\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::size_t done = 0; done < bytes; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - done)));
  out.close();
  // A log carried over lies on disk, not waiting in the cache to be
  // written, and the file system's journal is at rest (the last round's
  // old log freed) before the rewrite is timed.
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    ::fsync(fileno(f));
    ::syncfs(fileno(f));
    std::fclose(f);
  }
}

}  // namespace

int main() {
  char dir[] = "/tmp/twlogsXXXXXX";
  if (!mkdtemp(dir)) return 1;
  FakeClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s{clock, console, line};
  board_dir(s.st) = dir;
  const Log logs[] = {
      {"CALLER.LOG", {"CALLER.LOG", 101},
       "John Smith          Springfield, IL     10:02/10:31  27 Dec 26  2400   29"},
      {"XFER.LOG", {"XFER.LOG", 100, false, 79},
       "John Smith           DL A TARNWAVE.ZIP   10:14 am/ 27 Dec 26 - Zmodem     (97%)"},
      {"TMUSE.LOG", {"TMUSE.LOG", 500, true}, "README      John Smith          27 Dec 26   10:20 am"},
  };
  const std::size_t sizes[] = {100u << 10, 50u << 20};
  bool ok = true;
  for (const Log& log : logs) {
    NewestFirstLog rule = log.rule;
    rule.name = board_file(s, log.name);
    const std::string path = std::string(dir) + "/" + log.name;
    std::vector<double> ms[2], next_start;
    const auto timed = [](auto&& what) {
      auto from = Steady::now();
      what();
      return std::chrono::duration<double, std::milli>(Steady::now() - from).count();
    };
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < 2; ++i) {
        make_log(path, log.line, sizes[i]);
        ms[i].push_back(timed([&] {
          if (rewrite_newest_first(s, rule, [&] { return Text(log.line); }) != 0) ok = false;
        }));
        // The old log's blocks, freed where the board frees them.
        const double swept = timed([&] { files::remove_stale_temporaries(dir); });
        if (i == 1) next_start.push_back(swept);
      }
    }
    const double small = median(ms[0]), large = median(ms[1]);
    std::printf("%-10s rewrite of 100 KB: %.2f ms; of 50 MB: %.2f ms (the old log freed at the next start: %.2f ms)\n",
                log.name, small, large, median(next_start));
    std::printf("%-10s the rewrite at 50 MB against 100 KB: %.2f times (medians of %d rounds; goal < %.0f)\n",
                log.name, large / small, kRounds, kGoal);
    if (large > kGoal * small) ok = false;
    ::unlink(path.c_str());
  }
  ::rmdir(dir);
  return ok ? 0 : 1;
}
