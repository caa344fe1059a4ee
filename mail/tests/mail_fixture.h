// A small board for the mail tests: a temporary board directory with its
// mail, work and mail-archive directories, a local session over the fakes,
// and helpers to write users, letters and keys.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <deque>
#include <functional>
#include <span>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/control.h"
#include "core/output.h"
#include "core/records.h"
#include "core/session.h"
#include "core/timekeeping.h"
#include "mail/mail.h"

namespace tw::testing {

namespace fs = std::filesystem;

struct TestUser {
  int record;
  std::string name;
  std::string last_call = "20 Dec 26";
};

// Keys the test types reach the board only while it waits for one, as a
// caller answering each prompt would: type-ahead is otherwise read (and
// discarded) by the key checks of a display.
class TypingClock : public FakeClock {
 public:
  explicit TypingClock(FakeConsole& c) : console_(c) {}
  std::deque<Key> pending;
  void wait_readable(std::span<const int> fds, double timeout) override {
    if (!pending.empty() && console_.keys.empty()) {
      console_.keys.push_back(pending.front());
      pending.pop_front();
      advance(0.01);
      return;
    }
    FakeClock::wait_readable(fds, timeout);
  }

 private:
  FakeConsole& console_;
};

// Files as bytes.
inline void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The screen without the local status line and clock (drawn between a
// cursor save and restore) and without colour and cursor sequences.
inline std::string readable_screen(const std::string& output) {
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\x1b') {
      text += output[i];
      continue;
    }
    if (output.compare(i, 3, "\x1b[s") == 0) {
      const auto restore = output.find("\x1b[u", i);
      if (restore == std::string::npos) break;
      i = restore + 2;
      continue;
    }
    std::size_t j = i + 1;
    if (j < output.size() && output[j] == '[') ++j;
    while (j < output.size() && !std::isalpha(static_cast<unsigned char>(output[j]))) ++j;
    i = j;
  }
  return text;
}

// How often `what` stands in `text`.
inline std::size_t count_in(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

// What the small boards of the mail and message tests share: the board,
// mail and work directories under `root`, the board's names and texts,
// and a local caller without colour or pauses whose call starts at
// `start` with ten hours to go.
inline void set_up_local_caller(Session& s, const fs::path& root, double start) {
  assign_first_values(s.st);
  SessionState& st = s.st;
  board_dir(st) = root.string();
  mail_dir(st) = (root / "MAIL").string();
  work_dir(st) = (root / "WORK").string();
  sysop_name(st) = "Pat Sysop";
  guest_name(st) = "Guest Caller";
  prompt_tail(st) = ">";
  invalid_text(st) = "Invalid command!";
  not_found_text(st) = "not found.";
  more_prompt(st) = "More?";
  online_update_switch(st) = "NO";
  st.local_session = TRUE_FLAG;
  st.ansi_mode = 0;
  st.auto_pause = 0;
  st.page_length = 22;
  st.time_limit = 600;
  st.session_start = start;
  st.key_timeout = 360;
  apply_ansi_setting(s);
}

// A console that acts (presses keys, mends a file) as soon as a text
// appears in the output.
class TriggerConsole : public FakeConsole {
 public:
  struct Trigger {
    std::string shown;
    std::function<void()> act;
  };
  std::vector<Trigger> triggers;

  void write(std::string_view bytes) override {
    FakeConsole::write(bytes);
    std::vector<std::function<void()>> due;
    for (auto it = triggers.begin(); it != triggers.end();) {
      if (output.find(it->shown, armed_at_) == std::string::npos) {
        ++it;
        continue;
      }
      due.push_back(std::move(it->act));
      it = triggers.erase(it);
    }
    for (auto& act : due) act();
  }
  void when_shown(const std::string& shown, std::function<void()> act) {
    armed_at_ = output.size();
    triggers.push_back({shown, std::move(act)});
  }
  void press_when_shown(const std::string& shown, const std::string& pressed) {
    when_shown(shown, [this, pressed] { type(pressed); });
  }

 private:
  std::size_t armed_at_ = 0;
};

class MailBoard : public ::testing::Test {
 protected:
  TriggerConsole console;
  TypingClock clock{console};
  FakeSerialLine line;
  Session s{clock, console, line};
  fs::path root;

  void SetUp() override {
    std::random_device rd;
    root = fs::temp_directory_path() / ("tw-mail-" + std::to_string(rd()) + std::to_string(::getpid()));
    for (const char* d : {"", "MAIL", "WORK", "XFER", "XFER/MAILC"}) fs::create_directories(root / d);
    set_up_local_caller(s, root, clock.now.seconds);
    SessionState& st = s.st;
    mail_zip_dir(st) = (root / "XFER" / "MAILC").string();
    st.section_dirs[3] = mail_zip_dir(st);
    st.section_names[3] = "Mail Archive";
    st.section_count = 3;
    default_city(st) = "Springfield";
    default_state(st) = "IL";
    log_on("John Smith", 1, RIGHT_NO_TIME_LIMIT | 1);
    refresh_date_text(s);
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void log_on(const std::string& name, int record, int access) {
    s.st.caller_name = name;
    s.st.caller_record_number = record;
    s.st.caller_lines[UserLine::UserName] = name;
    s.st.caller_lines[UserLine::City] = "Dayton";
    s.st.caller_lines[UserLine::State] = "OH";
    s.st.access_word = access;
    s.st.transfer_access = 0;
  }

  // USERFILE.DAT and a sorted USERFILE.KEY. A record whose name is " "
  // is a deleted one; `keys` may add stale entries.
  void write_users(const std::vector<TestUser>& users, std::vector<std::pair<std::string, int>> keys = {}) {
    int highest = 0;
    for (const auto& u : users) highest = std::max(highest, u.record);
    std::string dat(static_cast<std::size_t>(highest) * 512, '\0');
    for (const auto& u : users) {
      std::string rec;
      for (int l = 1; l <= 37; ++l) {
        std::string text = "0";
        if (l == 1) text = u.name;
        if (l == 12) text = u.last_call;
        rec += text + "\r\n";
      }
      rec.resize(512, ' ');
      dat.replace(static_cast<std::size_t>(u.record - 1) * 512, 512, rec);
      std::string key;
      for (char c : u.name) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      keys.emplace_back(key.substr(0, key_name_room(u.record)), u.record);  // cut as WAVESORT cuts it
    }
    std::sort(keys.begin(), keys.end());
    std::string key_file;
    for (const auto& [k, n] : keys) {
      std::string rec = k + "\r\n " + std::to_string(n) + " \r\n";
      rec.resize(30, ' ');
      key_file += rec;
    }
    write(root / "USERFILE.DAT", dat);
    write(root / "USERFILE.KEY", key_file);
  }

  void write_sysop_record(const std::string& last_call = "25 Dec 26") {
    std::string rec;
    for (int l = 1; l <= 37; ++l) rec += (l == 1 ? sysop_name(s.st) : l == 12 ? last_call : std::string("0")) + "\r\n";
    write(root / "SYSOPUF.DAT", rec);
  }

  static void write(const fs::path& p, const std::string& bytes) { write_file(p, bytes); }
  static std::string read(const fs::path& p) { return read_file(p); }

  fs::path letter_path(int owner, int number) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.%03d", owner, number);
    return root / "MAIL" / buf;
  }
  // A letter in the board's layout from `from` with `subject`.
  void put_letter(int owner, int number, const std::string& from, const std::string& subject,
                  const std::string& body = "Hello.") {
    write(letter_path(owner, number), "To  : Someone\r\nFrom: " + from + "\r\nSubj: " + subject +
                                          "\r\nDate: 01 Dec 26 @ 10:00 am\r\n \r\n" + body + "\r\n \r\n" + from +
                                          " from Here, XX\r\n");
  }
  // Letters 1..n of John Smith (mailbox 0001), told apart by their body.
  void fill(int n, int owner = 1) {
    for (int i = 1; i <= n; ++i) put_letter(owner, i, "Sender " + std::to_string(i), "Subject " + std::to_string(i),
                                            "Body " + std::to_string(i));
  }
  // Which of the original letters the mailbox holds now, in order.
  std::vector<int> bodies(int owner = 1) {
    std::vector<int> kept;
    for (int i = 1; fs::exists(letter_path(owner, i)); ++i) {
      const std::string text = read(letter_path(owner, i));
      const auto p = text.find("Body ");
      kept.push_back(p == std::string::npos ? 0 : std::stoi(text.substr(p + 5)));
    }
    return kept;
  }
  std::vector<std::string> mail_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "MAIL")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  void type(const std::string& keys) {
    for (unsigned char c : keys) clock.pending.push_back(Key{c, 0, KeySource::Local});
  }
  const std::string& out() const { return console.output; }
  size_t count_of(const std::string& what) const { return count_in(out(), what); }
  static std::string readable(const std::string& screen) { return readable_screen(screen); }

  // Runs a routine; a control transfer (the call ended by a key time-out
  // because the test ran out of keys, say) fails the test with the screen.
  void run(const std::function<void(Session&)>& routine) {
    try {
      routine(s);
    } catch (const ControlTransfer&) {
      const std::string o = readable(out());
      FAIL() << "control left the routine; screen ends with:\n" << o.substr(o.size() > 1500 ? o.size() - 1500 : 0);
    }
    EXPECT_TRUE(console.keys.empty() && clock.pending.empty())
        << "keys left over: " << console.keys.size() + clock.pending.size();
    clock.pending.clear();
    console.keys.clear();
  }
  // The hand-over a routine ends in: the program's name, "" when none.
  std::string handed_over_to(const std::function<void(Session&)>& routine) {
    try {
      routine(s);
    } catch (const HandOverTransfer& t) {
      clock.pending.clear();
      return t.program;
    }
    return "";
  }
  // A program file in the board directory, for hand-overs to find.
  void add_program(const std::string& name) const { write(root / name, "stand-in"); }
};

}  // namespace tw::testing
