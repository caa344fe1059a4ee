// A session over fakes for the output, display, input and clock tests: the
// first values assigned, COM1 with carrier, a remote caller without
// colour, the call's clock started at noon, and keys that arrive at given
// seconds of the call.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/output.h"
#include "core/session.h"
#include "core/timekeeping.h"

namespace tw::testing {

// Keys handed over to the console or the line when the clock reaches
// their time (seconds after the clock was made).
class ScriptedClock : public FakeClock {
 public:
  struct Arrival {
    double at;
    std::string bytes;
    bool local;
    int scan = 0;  // an extended local key instead of bytes
  };

  FakeConsole* console = nullptr;
  FakeSerialLine* line = nullptr;
  std::vector<Arrival> script;

  void wait_readable(std::span<const int> fds, double timeout) override {
    FakeClock::wait_readable(fds, timeout);
    deliver();
  }
  void sleep(double seconds) override {
    FakeClock::sleep(seconds);
    deliver();
  }
  double since_start() const { return mono - start_; }
  void at(double t, std::string bytes, bool local = false) { script.push_back({t, std::move(bytes), local}); }
  void extended_at(double t, int scan) { script.push_back({t, "", true, scan}); }

 private:
  double start_ = mono;
  void deliver() {
    for (auto it = script.begin(); it != script.end();) {
      if (it->at > since_start()) {
        ++it;
        continue;
      }
      if (it->scan) console->press_extended(it->scan);
      else if (it->local) console->type(it->bytes);
      else line->type(it->bytes);
      it = script.erase(it);
    }
  }
};

class IoTest : public ::testing::Test {
 protected:
  ScriptedClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s{clock, console, line};

  IoTest() {
    clock.console = &console;
    clock.line = &line;
    assign_first_values(s.st);
    s.st.port_number = 1;
    s.st.carrier_bits = MSR_DCD;
    prompt_tail(s.st) = ">";
    more_prompt(s.st) = "More?";
    not_found_text(s.st) = "File not found";
    invalid_text(s.st) = "Invalid command";
    sysop_name(s.st) = "SYSOP NAME";
    s.st.caller_name = "JOHN DOE";
    s.st.time_limit = 60;
    s.st.page_length = 22;
    start_call_clock(s);
    apply_ansi_setting(s);
  }

  void clear_output() {
    console.output.clear();
    line.sent.clear();
  }
  void use_colour() {
    s.st.ansi_mode = 1;
    apply_ansi_setting(s);
  }
  void go_local() { s.st.local_session = TRUE_FLAG; }
  // The call's seconds by the fake clock.
  double call_seconds() const { return clock.since_start(); }
};

// A scratch board directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/twioXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }
  std::string path;
};

}  // namespace tw::testing
