// A small board for the message-area tests: a temporary board directory
// with the ten base directories, a local caller over the fakes with every
// base open, keys that arrive only while the board waits for one, and
// keys pressed the moment a given text has been shown (to abort or cut a
// display short).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/control.h"
#include "core/output.h"
#include "core/session.h"
#include "core/timekeeping.h"
#include "mail/tests/mail_fixture.h"  // TypingClock, files, the screen, the caller
#include "messages/posthall.h"

namespace tw::testing {

namespace fs = std::filesystem;

struct Outcome {
  enum Kind { Returned, HandOver, HangUp, Other } kind = Returned;
  std::string program;
};

class MessageBoard : public ::testing::Test {
 protected:
  TriggerConsole console;
  TypingClock clock{console};
  FakeSerialLine line;
  Session s{clock, console, line};
  MessageArea m;
  fs::path root;

  void SetUp() override {
    std::random_device rd;
    root = fs::temp_directory_path() / ("tw-msgs-" + std::to_string(rd()) + std::to_string(::getpid()));
    for (const char* d : {"", "MAIL", "WORK", "MSGS"}) fs::create_directories(root / d);
    for (int i = 1; i <= MESSAGE_BASES; ++i) fs::create_directories(root / "MSGS" / ("MB" + std::to_string(i)));
    set_up_local_caller(s, root, clock.now.seconds);
    SessionState& st = s.st;
    message_root(st) = (root / "MSGS").string();
    const char* names[] = {"", "General", "Linux", "Programming", "Games", "Hardware",
                           "For Sale", "Music", "Movies", "Notices", "Private"};
    for (int i = 1; i <= MESSAGE_BASES; ++i) {
      st.base_names[static_cast<std::size_t>(i)] = names[i];
      st.base_dirs[static_cast<std::size_t>(i)] = "\\MB" + std::to_string(i);
      st.posts_left[static_cast<std::size_t>(i)] = 5;
    }
    st.max_messages = 100;
    public_to_name(st) = "All";
    default_subject(st) = "Hello";
    alias_base_setting(st) = "NO";
    zip_name_prefix(st) = "TARN";
    protocol_driver(st) = "DSZ";
    st.current_base = 1;
    log_on("John Smith", RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS);
    refresh_date_text(s);
    write(root / "MAIN.EXE", "");
    s.main_menu_point = [](Session&) { throw ResumeMenuTransfer{}; };
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void use_colour() {
    s.st.ansi_mode = 1;
    apply_ansi_setting(s);
  }

  void log_on(const std::string& name, int access) {
    s.st.caller_name = name;
    s.st.caller_record_number = 1;
    s.st.caller_lines[UserLine::UserName] = name;
    s.st.caller_lines[UserLine::City] = "Dayton";
    s.st.caller_lines[UserLine::State] = "OH";
    s.st.caller_lines[UserLine::PostCount] = "3";
    s.st.caller_lines[UserLine::ReadCount] = "10";
    s.st.access_word = access;
  }

  // ---- files -------------------------------------------------------------

  static void write(const fs::path& p, const std::string& bytes) { write_file(p, bytes); }
  static std::string read(const fs::path& p) { return read_file(p); }
  fs::path msg(int base, int n) const {
    char name[16];
    std::snprintf(name, sizeof name, "MSG%05d", n);
    return root / "MSGS" / ("MB" + std::to_string(base)) / name;
  }
  bool has_msg(int base, int n) const { return fs::exists(msg(base, n)); }

  // INDEX.MSB holding these highest numbers for bases 1, 2, ...
  void set_index(std::vector<int> highs) {
    highs.resize(MESSAGE_BASES, 0);
    std::string bytes;
    for (int h : highs) bytes += " " + std::to_string(h) + " \r\n";
    write(root / "INDEX.MSB", bytes);
  }
  std::vector<int> index() const { return index(root); }
  static std::vector<int> index(const fs::path& board) {
    std::istringstream in(read(board / "INDEX.MSB"));
    std::vector<int> v;
    for (int n; in >> n;) v.push_back(n);
    return v;
  }

  // A message in the board's layout; `replies` is appended to the open
  // footer ("#12 #15 ").
  void put(int base, int n, const std::string& to, const std::string& from, const std::string& subject,
           const std::vector<std::string>& body = {"Body line"}, const std::string& replies = "") {
    std::string bytes = "\r\nTo  : " + to + "\r\nFrom: " + from + "\r\nSubj: " + subject +
                        "\r\nDate: 20 Dec 26 @ 10:00 am\r\n \r\n";
    for (const auto& l : body) bytes += l + "\r\n";
    bytes += "\r\n" + from + " from Here, XX - Replies: " + replies;
    write(msg(base, n), bytes);
  }
  // Messages first..last of a base, each with its number in subject and body.
  void fill(int base, int first, int last, const std::string& to = "All") {
    for (int n = first; n <= last; ++n)
      put(base, n, to, "Mary Jones", "Subject " + std::to_string(n), {"Text of " + std::to_string(n)});
  }

  // ---- keys and screen -----------------------------------------------------

  void type(const std::string& keys) {
    for (unsigned char c : keys) clock.pending.push_back(Key{c, 0, KeySource::Local});
  }
  std::string screen() const { return readable_screen(console.output); }
  bool shown(const std::string& text) const { return screen().find(text) != std::string::npos; }
  size_t count_shown(const std::string& what) const { return count_in(screen(), what); }
  void clear_screen_log() { console.output.clear(); }

  // Runs a routine until it returns or leaves by a hand-over or the
  // hang-up sequence; anything else fails the test. Every typed key must
  // have been used.
  Outcome run(const std::function<void()>& routine) {
    Outcome o;
    try {
      routine();
    } catch (const HandOverTransfer& t) {
      o.kind = Outcome::HandOver;
      o.program = t.program;
    } catch (const HangUpTransfer&) {
      o.kind = Outcome::HangUp;
    } catch (const ControlTransfer&) {
      o.kind = Outcome::Other;
      const std::string sc = screen();
      ADD_FAILURE() << "control left the routine; screen ends with:\n" << sc.substr(sc.size() > 1500 ? sc.size() - 1500 : 0);
    }
    EXPECT_TRUE(console.keys.empty() && clock.pending.empty())
        << "keys left over: " << console.keys.size() + clock.pending.size();
    clock.pending.clear();
    console.keys.clear();
    return o;
  }
  // The message area from its start; the keys should end it with a
  // hand-over (M at the menu, say).
  Outcome menu(const std::string& keys) {
    type(keys);
    return run([this] { start_message_area(s, m); });
  }
  // A read of the current base with the mode flags set as the menu sets
  // them.
  Outcome reading(const std::string& keys, ReadStep from = ReadStep::SetUp) {
    type(keys);
    return run([this, from] { run_reading(s, m, from); });
  }
  int last_read(int base) const { return s.st.last_read[static_cast<std::size_t>(base)]; }
};

}  // namespace tw::testing
