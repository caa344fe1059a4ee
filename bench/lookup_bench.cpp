// The log-on's name look-up on a key file of 100,000 users: at most 18
// key records read, and under a millisecond per look-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/config_items.h"
#include "core/records.h"

namespace {

constexpr int USERS = 100000;
constexpr std::size_t MAX_PROBES = 18;
constexpr double MAX_SECONDS = 0.001;
bool goal_missed = false;

std::string key_name(int i) {
  char name[24];
  std::snprintf(name, sizeof name, "USER %06d", i);
  return name;
}

struct KeyFile {
  KeyFile() {
    char pattern[] = "/tmp/lookup_bench.XXXXXX";
    dir = mkdtemp(pattern);
    std::string bytes, record;
    for (int i = 1; i <= USERS; ++i) {
      tw::build_key_record({key_name(i), i}, record);
      bytes += record;
    }
    std::ofstream(dir + "/USERFILE.KEY", std::ios::binary) << bytes;
    // The records the look-ups land on bear their keys out; the rest of
    // the user file is a hole.
    std::fstream users(dir + "/USERFILE.DAT", std::ios::binary | std::ios::out);
    for (int i : {1, USERS / 2 + 17, USERS, 4242}) {
      std::string lines = key_name(i) + "\r\n";
      lines.resize(tw::USER_RECORD_LENGTH, ' ');
      users.seekp(static_cast<std::streamoff>(i - 1) * tw::USER_RECORD_LENGTH);
      users << lines;
    }
  }
  ~KeyFile() { std::filesystem::remove_all(dir); }
  std::string dir;
};

// One look-up: the user number found for `name` and the key records it
// read.
struct Found {
  int number;
  std::size_t reads;
};

// Runs a look-up over names before, inside and after the keys, and checks
// the goal: the right record, at most 18 key records, under a millisecond.
template <class LookUp> void run_look_ups(benchmark::State& state, LookUp look_up) {
  static KeyFile keys;
  tw::FakeClock clock;
  tw::FakeConsole console;
  tw::FakeSerialLine line;
  tw::Session s(clock, console, line);
  tw::board_dir(s.st) = keys.dir;
  const std::string names[] = {key_name(1), key_name(USERS / 2 + 17), key_name(USERS), "USER 1", "ZZZ", "AAA"};
  std::size_t most_reads = 0, looked_up = 0;
  double seconds = 0;
  for (auto _ : state) {
    for (const auto& name : names) {
      const auto start = std::chrono::steady_clock::now();
      const Found f = look_up(s, name);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      benchmark::DoNotOptimize(f.number);
      most_reads = std::max(most_reads, f.reads);
      ++looked_up;
    }
  }
  const int found = look_up(s, key_name(4242)).number;
  const double mean = seconds / static_cast<double>(looked_up);
  state.counters["most_key_records_read"] = static_cast<double>(most_reads);
  state.counters["mean_us_per_lookup"] = mean * 1e6;
  const char* missed = found != 4242              ? "the look-up found the wrong record"
                       : most_reads > MAX_PROBES  ? "a look-up read more than 18 key records"
                       : mean > MAX_SECONDS       ? "a look-up took a millisecond or more"
                                                  : nullptr;
  if (missed) {
    goal_missed = true;
    state.SkipWithError(missed);
  }
}

void LookUpUserKey(benchmark::State& state) {
  run_look_ups(state, [](tw::Session& s, const std::string& name) {
    s.st.lookup_name = name;
    tw::look_up_user_key(s);
    return Found{s.st.loop_index, tw::last_key_probes().size()};
  });
}
BENCHMARK(LookUpUserKey);

// The same goal for the search by name with the record it returns (the
// log-on's and the mail's).
void FindUserByName(benchmark::State& state) {
  run_look_ups(state, [](tw::Session& s, const std::string& name) {
    tw::UserRecord rec;
    const int n = tw::find_user_by_name(s, name, &rec);
    return Found{n, tw::last_key_probes().size()};
  });
}
BENCHMARK(FindUserByName);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return goal_missed ? 1 : 0;
}
