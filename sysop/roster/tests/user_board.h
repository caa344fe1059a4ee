// A small board for the user-file tools' tests: the mail tests' board (a
// temporary board directory, a local session over the fakes, keys typed
// one at a time as the program waits) with the user-field labels and
// lengths of the sample board, a few computer types, base, right and
// section names, the sysop on line and helpers to write and read
// USERFILE.DAT.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/records.h"
#include "mail/tests/mail_fixture.h"

namespace tw::testing {

using Lines = std::vector<std::string>;

// A user record's 37 lines; `set` replaces lines by number.
inline Lines user_lines(const std::string& name, const std::map<int, std::string>& set = {}) {
  Lines l = {name, "1 Main St", "Springfield", "IL",        "62701", "217",      "555-1234", "SECRET", "7",
             "1",  "N/A",       "20 Dec 26",   "5",         "2",     "3",        "0",        "0",      "0",
             "1",  "0",         "60",          "01 Jan 25", "0101",  "Linux PC", "0",        "0",      "0"};
  for (int k = 0; k < 10; ++k) l.push_back("0");
  for (const auto& [k, v] : set) l[static_cast<std::size_t>(k - 1)] = v;
  return l;
}
inline Lines blank_lines() { return Lines(37, " "); }

class UserBoard : public MailBoard {
 protected:
  void SetUp() override {
    MailBoard::SetUp();
    SessionState& st = s.st;
    const char* labels[] = {"",           "Name",       "Address",  "City",       "State",      "Zip Code",
                            "Area Code",  "Phone",      "Password", "Msg Level",  "Xfer Level", "DL Ratio",
                            "Last Call",  "Calls",      "Posts",    "Reads",      "Uploads",    "Downloads",
                            "Mins Today", "Auto Pause", "Protocol", "Time Limit", "First Call", "Birthday",
                            "Computer",   "Reserved",   "Reserved", "Reserved"};
    const int minimum[] = {0, 5, 1, 2, 2, 3, 3, 8, 4, 1, 1, 1, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 1, 1, 1, 1, 1};
    const int maximum[] = {0, 20, 30, 20, 2, 10, 3, 8, 12, 6, 6, 5, 9, 6, 6, 6, 10, 10, 4, 1, 1, 4, 9, 8, 20, 1, 1, 1};
    for (std::size_t k = 1; k <= 27; ++k) {
      std::string label = labels[k];
      label.resize(10, ' ');
      st.user_field_labels[k] = label + ": ";
      st.user_field_min[k] = minimum[k];
      st.user_field_max[k] = maximum[k];
    }
    const char* types[] = {"", "IBM PC", "Linux PC", "Amiga"};
    for (std::size_t k = 1; k <= 3; ++k) st.computer_types[k] = types[k];
    st.computer_type_count = 3;
    for (std::size_t k = 1; k <= 10; ++k) st.base_names[k] = "B" + std::to_string(k);
    const char* rights[] = {"", "Reserved", "No Post Limit", "Long Editor", "No Time Limit", "Sysop"};
    for (std::size_t k = 1; k <= 5; ++k) st.right_names[k] = rights[k];
    st.section_names[1] = "General";
    st.section_names[2] = "Utilities";
    new_user_ratio(st) = "N/A";
    new_user_time_limit(st) = "45";
    // The sysop on line, from the waiting screen's sysop key.
    st.caller_name = sysop_name(st);
    st.caller_record_number = 0;
    st.sysop_session = TRUE_FLAG;
    st.access_word = 32767;
    st.caller_lines[UserLine::LastCallDate] = "25 Dec 26";
    st.scan_record_number = 0;
  }

  void write_user_file(const std::vector<Lines>& records) const {
    std::string bytes;
    for (const auto& r : records) {
      std::string rec;
      EXPECT_TRUE(build_record(r, USER_RECORD_LENGTH, rec));
      bytes += rec;
    }
    write(root / "USERFILE.DAT", bytes);
  }
  static std::vector<Lines> records_of(const std::string& bytes) {
    std::vector<Lines> out;
    for (std::size_t at = 0; at + USER_RECORD_LENGTH <= bytes.size(); at += USER_RECORD_LENGTH)
      out.push_back(record_lines(bytes.substr(at, USER_RECORD_LENGTH), 37));
    return out;
  }
  std::vector<Lines> user_file() const { return records_of(read(root / "USERFILE.DAT")); }
  bool has(const std::string& name) const { return fs::exists(root / name); }

  // How often the screen as read shows a text.
  std::size_t seen(const std::string& what) const {
    const std::string o = screen();
    std::size_t n = 0;
    for (auto p = o.find(what); p != std::string::npos; p = o.find(what, p + what.size())) ++n;
    return n;
  }
  // The caller on the line instead of at the keyboard: what the line
  // carries is what a remote sysop sees.
  void go_remote() {
    s.st.local_session = FALSE_FLAG;
    s.st.port_number = 1;
    s.st.carrier_bits = MSR_DCD;
  }
  // The local screen as read: no colours, no status line, and without the
  // block cursor and the blank that the key waits draw and take back.
  std::string screen() const {
    std::string o = readable(out());
    for (const std::string cursor : {"\xdb\b", " \b"})
      for (auto p = o.find(cursor); p != std::string::npos; p = o.find(cursor, p)) o.erase(p, cursor.size());
    return o;
  }
};

}  // namespace tw::testing
