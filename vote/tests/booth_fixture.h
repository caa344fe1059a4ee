// The booth over fakes: the call fixture of the log-on tests (a scratch
// board directory, COM1 with carrier, answers typed one at a time as the
// program waits) with John Smith on line in BALLOTS, and helpers that
// write booth files.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "logon/tests/call_fixture.h"
#include "vote/ballots.h"

namespace tw::testing {

template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A choice line as the booth stores it: the text in columns 1-64, the
// count from column 65.
inline std::string choice(const std::string& text, int count) {
  std::string line = text;
  line.resize(64, ' ');
  return line + std::to_string(count);
}

inline std::vector<std::string> issue(const std::string& header, std::initializer_list<int> counts = {0, 0, 0, 0}) {
  std::vector<std::string> block{header};
  int c = 0;
  for (int n : counts) block.push_back(choice("Choice " + std::to_string(++c), n));
  return block;
}

inline std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A voter block: the name and the nine votes.
inline std::vector<std::string> voter(const std::string& name, std::vector<int> votes) {
  std::vector<std::string> block{name};
  votes.resize(9, 0);
  for (int v : votes) block.push_back(std::to_string(v));
  return block;
}

class BoothTest : public CallTest {
 protected:
  Booth booth;

  BoothTest() {
    auto& st = s.st;
    s.program_name = "BALLOTS";
    st.caller_name = "John Smith";
    st.caller_record_number = 1;
    st.access_word = 1;
    st.new_caller = FALSE_FLAG;
    st.time_limit = 60;
    st.auto_pause = 0;
    s.sysop_key = handle_sysop_key;
  }

  void be_sysop() { s.st.access_word = RIGHT_SYSOP | 1; }

  // BALLOTS.DAT from issue blocks.
  void put_booth(std::initializer_list<std::vector<std::string>> issues, const char* name = "BALLOTS.DAT") {
    std::vector<std::string> lines;
    for (const auto& i : issues) lines.insert(lines.end(), i.begin(), i.end());
    put(name, crlf_lines(lines));
  }
  // Issues 1 and 3 open to every member, issue 2 to co-sysops only; the
  // counts of issue 1 as given.
  void put_three_issues(std::initializer_list<int> first_counts) {
    put_booth({issue("1  Pizza on Fridays?      01 Jan 27  All Users", first_counts),
               issue("2  Sysop meeting          02 Jan 27  Co-Sysops", {5, 0, 0, 0}),
               issue("3  New message base?      03 Jan 27  all  users")});
  }
  void put_votes(std::initializer_list<std::vector<std::string>> voters) {
    std::vector<std::string> lines;
    for (const auto& v : voters) lines.insert(lines.end(), v.begin(), v.end());
    put("USERVOTE.DAT", crlf_lines(lines));
  }
  // The counts of issue n's four choices as the file holds them.
  std::vector<long long> counts(int n) const {
    const auto lines = lines_of("BALLOTS.DAT");
    std::vector<long long> out;
    for (int c = 1; c <= 4; ++c) {
      const std::size_t at = static_cast<std::size_t>(5 * (n - 1) + c);
      out.push_back(at < lines.size() ? choice_count(lines[at]) : -1);
    }
    return out;
  }

  Outcome run(const std::function<void()>& f) { return run_to_end(f); }
  // One pass of the prompt with the caller's answers.
  Outcome command(std::initializer_list<const char*> keys) {
    for (const char* k : keys) caller_types(k);
    return run([&] { run_booth_once(s, booth); });
  }

  bool answers_used() const { return clock.answers.empty(); }
};

}  // namespace tw::testing
