// A call over fakes for the log-on, application, sysop-key and hang-up
// tests: a scratch board directory with the sample board's names and
// field limits, COM1 with carrier, and answers that the caller (or the
// sysop) types one at a time, each when the program next waits for a key
// with nothing waiting on that side, so that no prompt's flush eats it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/control.h"
#include "core/output.h"
#include "core/records.h"
#include "core/session.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"

namespace tw::testing {

// Names the cases of a parameterised table by their `name`, in test
// names and in failure messages.
struct CaseName {
  // Works for any case type whose `name` converts to a string. GoogleTest wants these names unique
  // within a suite and made of letters, digits and underscores.
  template <class P> std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

class PromptClock : public FakeClock {
 public:
  struct Answer {
    std::string bytes;
    bool local = false;
    int scan = 0;  // an extended local key
    std::function<void()> first;  // done just before the answer comes
  };
  FakeConsole* console = nullptr;
  FakeSerialLine* line = nullptr;
  std::deque<Answer> answers;
  // Counts every wait, including those that deliver nothing.
  int waits = 0;

  void wait_readable(std::span<const int> fds, double timeout) override {
    FakeClock::wait_readable(fds, timeout);
    ++waits;
    if (answers.empty()) return;
    const Answer& next = answers.front();
    if (next.local ? !console->keys.empty() : !line->incoming.empty()) return;
    Answer a = next;
    answers.pop_front();
    if (a.first) a.first();
    if (a.scan) console->press_extended(a.scan);
    else if (a.local) console->type(a.bytes);
    else line->type(a.bytes);
  }
};

// Moves on by one character after a match, so overlapping matches count: "aa" occurs twice in
// "aaa".
inline int occurrences(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// Where control went when a routine left.
struct Outcome {
  // Says which of the other fields mean anything: program, args and handover go with HandOver,
  // entry with HangUp, error with Error. The rest keep their defaults, so check `kind` before
  // reading them.
  enum Kind { Returned, HandOver, HangUp, Shutdown, ResumeMenu, Error } kind = Returned;
  std::string program;
  std::vector<std::string> args;
  HandoverKind handover = HandoverKind::HANDOVER_KEEP_STATE;
  HangUpEntry entry = HangUpEntry::ModemHangUp;
  int error = 0;

  // The program must match exactly: "MAIN" and "MAIN.EXE" are different targets.
  bool fresh(const std::string& p) const {
    return kind == HandOver && handover == HandoverKind::HANDOVER_FRESH_START && program == p;
  }
  bool kept(const std::string& p) const {
    return kind == HandOver && handover == HandoverKind::HANDOVER_KEEP_STATE && program == p;
  }
  bool hang_up(HangUpEntry e) const { return kind == HangUp && entry == e; }
};

// The routines leave by throwing, and this turns each kind of throw into an Outcome. A plain
// return leaves the kind as Returned. An exception of another type is not caught and fails the
// test.
inline Outcome run_to_end(const std::function<void()>& f) {
  Outcome o;
  try {
    f();
  } catch (const HandOverTransfer& h) {
    o.kind = Outcome::HandOver;
    o.program = h.program;
    o.args = h.args;
    o.handover = h.kind;
  } catch (const HangUpTransfer& h) {
    o.kind = Outcome::HangUp;
    o.entry = h.entry;
  } catch (const ShutdownTransfer&) {
    o.kind = Outcome::Shutdown;
  } catch (const ResumeMenuTransfer&) {
    o.kind = Outcome::ResumeMenu;
  } catch (const BoardError& e) {
    o.kind = Outcome::Error;
    o.error = e.number;
  }
  return o;
}

class CallTest : public ::testing::Test {
 protected:
  PromptClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s{clock, console, line};
  std::string dir;

  CallTest() {
    // An array and not a literal, because mkdtemp replaces the X's in place. The result is a fresh
    // directory for each test.
    char pattern[] = "/tmp/twcallXXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/MAIL");
    std::filesystem::create_directories(dir + "/LOGS");
    // PromptClock types into these two, so they must be set before anything waits.
    clock.console = &console;
    clock.line = &line;
    auto& st = s.st;
    // Comes first so that the assignments after it have the last word.
    assign_first_values(st);
    s.program_name = "TARNWAVE";
    board_dir(st) = dir;
    mail_dir(st) = dir + "/MAIL";
    chat_log_dir(st) = dir + "/LOGS";
    st.port_number = 1;
    st.carrier_bits = MSR_DCD;
    line.open_ = true;
    line.dtr_ = true;
    line_speed(st) = "2400";
    minimum_speed(st) = "300";
    st.screen_lines = 25;
    st.page_length = 22;
    st.key_timeout = 360;
    guest_name(st) = "Guest User";
    sysop_name(st) = "Tarn Sysop";
    board_name(st) = "Tarn Wave BBS";
    not_found_text(st) = "not found.";
    name_prompt(st) = "Please enter your first and last name:";
    goodbye_text(st) = "Thanks for calling, come back soon!";
    more_prompt(st) = "More (Y/n)?";
    logoff_prompt(st) = "Are you sure";
    invalid_text(st) = "Invalid command or not available.";
    need_full_name_text(st) = "Please enter both your first and last name.";
    prompt_tail(st) = ">";
    logon_message_program(st) = "NO";
    logoff_message_program(st) = "NO";
    online_update_switch(st) = "YES";
    chat_log_switch(st) = "YES";
    callback_policy(st) = "NEVER";
    new_user_ratio(st) = "N/A";
    new_user_time_limit(st) = "60";
    st.new_user_level_value = 0;
    st.new_user_transfer_value = 1;
    const char* labels[] = {"",         "Name",      "Address",  "City",     "State",     "Zip Code", "Area Code",
                            "Phone",    "Password",  "Msg Level", "Xfer Level", "DL Ratio", "Last Call",
                            "Calls",    "Posts",     "Reads",    "Uploads",  "Downloads", "Mins Today",
                            "Auto Pause", "Protocol", "Time Limit", "First Call", "Birthday", "Computer",
                            "Reserved", "Reserved",  "Reserved"};
    const int mins[] = {0, 5, 1, 2, 2, 3, 3, 8, 4, 1, 1, 1, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 5, 1, 1, 1, 1};
    const int maxs[] = {0, 20, 30, 20, 2, 10, 3, 8, 12, 6, 6, 5, 9, 6, 6, 6, 10, 10, 4, 1, 1, 4, 9, 8, 20, 1, 1, 1};
    for (int k = 1; k <= 27; ++k) {
      Text l = labels[k];
      // Pads each label to 10 characters, so with ": " they all come out 12 wide. A label longer
      // than 10 would be cut.
      l.resize(10, ' ');
      st.user_field_labels[static_cast<std::size_t>(k)] = l + ": ";
      st.user_field_min[static_cast<std::size_t>(k)] = mins[k];
      st.user_field_max[static_cast<std::size_t>(k)] = maxs[k];
    }
    const char* types[] = {"", "IBM PC or compatible", "Linux PC", "Macintosh"};
    // Numbered from 1 as the caller types them: answer 2 is "Linux PC".
    for (int i = 1; i <= 3; ++i) st.computer_types[static_cast<std::size_t>(i)] = types[i];
    st.computer_type_count = 3;
    st.ansi_mode = 0;
    apply_ansi_setting(s);
    start_call_clock(s);
    refresh_date_text(s);
  }
  // Removes the whole directory, whether the test passed or not.
  ~CallTest() override { std::filesystem::remove_all(dir); }

  // --- answers ----------------------------------------------------------
  void caller_types(const std::string& bytes) { clock.answers.push_back({bytes, false, 0, {}}); }
  // The same, once `first` has been done (the sysop mends a file, say).
  void caller_types_after(const std::function<void()>& first, const std::string& bytes) {
    clock.answers.push_back({bytes, false, 0, first});
  }
  void sysop_types(const std::string& bytes) { clock.answers.push_back({bytes, true, 0, {}}); }
  void sysop_presses(int scan) { clock.answers.push_back({"", true, scan, {}}); }
  void answers(std::initializer_list<const char*> caller) {
    for (const char* a : caller) caller_types(a);
  }

  // --- files --------------------------------------------------------------
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // Looks for the exact name under the scratch directory, while slurp and lines_of find the file
  // through the session's board_file.
  bool has(const std::string& name) const { return std::filesystem::exists(path(name)); }
  void put(const std::string& name, const std::string& bytes) const {
    // Binary, so that the CRLFs in a test's text reach the disk unchanged. An existing file is
    // replaced.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // A missing file reads as empty text. Use has() where the difference matters.
  std::string slurp(const std::string& name) const {
    std::ifstream in(files::resolve(board_file(s, name)), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A missing file gives no lines, so check the size before indexing.
  std::vector<std::string> lines_of(const std::string& name) const {
    auto l = files::read_lines(board_file(s, name));
    return l ? *l : std::vector<std::string>{};
  }

  // Hashing is slow on purpose: one stored form per password a test uses.
  static std::string stored(const std::string& password) {
    // Lives as long as the test program, so tests that use the same password share one stored
    // form.
    static std::map<std::string, std::string> cache;
    auto it = cache.find(password);
    if (it == cache.end()) it = cache.emplace(password, make_stored_password(password)).first;
    return it->second;
  }

  // A complete record for a user: the name, a password, and the values a
  // caller of a few calls would have.
  static UserRecord user(const std::string& name, const std::string& password = "SECRET") {
    UserRecord r;
    const char* lines[] = {"",   "",   "1 Main St", "Springfield", "IL", "62701", "217", "555-1234", "",
                           "7",  "1",  "N/A",       "01 Jan 26",   "5",  "2",     "3",   "0",        "0",
                           "12", "1",  "4",         "60",          "01 Jan 25", "010170", "Linux PC"};
    for (int n = 2; n <= 24; ++n) r.line(n) = lines[n];
    r.line(1) = name;
    r.line(8) = stored(password);
    for (int n = 25; n <= USER_RECORD_LINES; ++n) r.line(n) = "0";
    return r;
  }

  // Writes the records as the user file (record n = users[n-1]) and a
  // sorted key file for them, each name cut to fit its key as WAVESORT
  // cuts it.
  void make_user_file(const std::vector<UserRecord>& users) {
    files::RecordFile f;
    // A failed ASSERT here leaves only this function. The test that called it is marked as failed
    // but carries on.
    ASSERT_EQ(0, f.open(user_file_path(s), USER_RECORD_LENGTH));
    for (std::size_t i = 0; i < users.size(); ++i)
      ASSERT_EQ(0, write_user_record(s, f, static_cast<std::int64_t>(i + 1), users[i]));
    // The room for the name depends on the record number, so each key is cut by its own record's
    // limit.
    std::vector<UserKeyRecord> keys;
    for (std::size_t i = 0; i < users.size(); ++i)
      keys.push_back({upper_case_text(users[i].line(1)).substr(0, key_name_room(static_cast<std::int64_t>(i + 1))),
                      static_cast<int>(i + 1)});
    // Stable, so users whose cut names are equal stay in the order of their record numbers.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const UserKeyRecord& a, const UserKeyRecord& b) { return a.key_name < b.key_name; });
    std::string bytes, rec;
    for (const auto& k : keys) {
      ASSERT_TRUE(build_key_record(k, rec));
      bytes += rec;
    }
    put("USERFILE.KEY", bytes);
  }

  // Opens the file afresh each time, so a test sees what is on disk and not the session's copy.
  UserRecord record(int n) {
    files::RecordFile f = open_user_file(s);
    UserRecord r;
    read_user_record(f, n, r);
    return r;
  }
  int user_count() {
    files::RecordFile f = open_user_file(s);
    return static_cast<int>(f.count());
  }

  // The caller of record `n` as the log-on leaves him in the session.
  void caller_on_line(int n, const UserRecord& r) {
    auto& st = s.st;
    st.caller_record_number = n;
    for (int k = 1; k <= 27; ++k) st.caller_lines[static_cast<std::size_t>(k)] = r.line(k);
    for (int k = 1; k <= 10; ++k) st.last_read[static_cast<std::size_t>(k)] = static_cast<int>(text_value(r.line(27 + k)));
    st.caller_name = r.line(1);
    st.access_word = static_cast<int>(text_value(r.line(9)));
    st.transfer_access = static_cast<int>(text_value(r.line(10)));
    st.auto_pause = static_cast<int>(text_value(r.line(19)));
    st.time_limit = static_cast<int>(text_value(r.line(21)));
    st.in_name_prompt = 0;
    s.call_recorded = false;  // a call of its own
    s.paging_forced = false;
    st.logon_clock = "12:00";
    st.logon_time_text = st.time_now;
  }

  // What the caller saw and what the local screen showed.
  std::string caller_saw() const { return line.sent; }
  // What the caller saw, without the NULs that stand for embedded LFs.
  std::string saw() const {
    std::string t = caller_saw();
    std::erase(t, '\0');
    return t;
  }
  std::string sysop_saw() const { return console.output; }
  // Needed where a test runs several calls and looks for a text that an earlier one may already
  // have sent.
  void forget_output() {
    line.sent.clear();
    console.output.clear();
  }
  static int count_of(const std::string& hay, const std::string& needle) { return occurrences(hay, needle); }
};

}  // namespace tw::testing
