// The two booth files as lines: counts of choice lines, the access groups
// of issue headers, and the voter blocks of the vote file.
#include <algorithm>
#include <cmath>

#include "core/output.h"
#include "core/records.h"
#include "core/text_util.h"
#include "platform/board_files.h"
#include "vote/ballots.h"

namespace tw {

namespace {

// Groups 1-13 are all "All Users": any of bits 0-12 opens such an issue.
constexpr std::array<const char*, 3> kGroupNames = {"ALL USERS", "PRIVATE ACCESS", "CO-SYSOPS"};

const char* group_name(int group) {
  if (group <= 13) return kGroupNames[0];
  return group == 14 ? kGroupNames[1] : kGroupNames[2];
}

Text vote_line(const std::vector<Text>& lines, std::size_t at) { return at < lines.size() ? lines[at] : Text("0"); }

// Every voter block of the file as its name line and nine vote lines; a
// short last block reads its missing votes as "0".
template <class PerBlock>
std::vector<Text> rewrite_blocks(const std::vector<Text>& lines, PerBlock per_block) {
  std::vector<Text> out;
  for (std::size_t at = 0; at < lines.size(); at += VOTER_LINES) {
    std::vector<Text> votes;
    for (std::size_t i = 1; i <= VOTED_ISSUES; ++i) votes.push_back(vote_line(lines, at + i));
    out.push_back(lines[at]);
    for (Text& v : per_block(votes)) out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

long long choice_count(const Text& line) {
  return line.size() > CHOICE_TEXT_WIDTH ? text_value(line.substr(CHOICE_TEXT_WIDTH)) : 0;
}

Text with_count(const Text& line, long long count) {
  // The text keeps its columns: a count right behind a short text would
  // no longer be read from column 65.
  Text out = line.substr(0, std::min(line.size(), CHOICE_TEXT_WIDTH));
  out.resize(CHOICE_TEXT_WIDTH, ' ');
  return out + plain_number(std::clamp<long long>(count, 0, COUNT_LIMIT));
}

int choice_percent(long long count, long long total) {
  if (count == 0 || total <= 0) return 0;
  // In integers: a quotient in floating point lands just under a whole
  // percentage (29 of 100 would show 28).
  return static_cast<int>(count * 100 / total);
}

Text choice_display_line(const Session& s, int choice, const Text& line, long long total) {
  const Text count_text = line.size() > CHOICE_TEXT_WIDTH ? line.substr(CHOICE_TEXT_WIDTH) : Text();
  const Text percent = plain_number(choice_percent(choice_count(line), total));
  const long long pad =
      std::max<long long>(1, 6 - static_cast<long long>(count_text.size()) - static_cast<long long>(percent.size()));
  return bright_green(s) + number_as_printed(choice) + ") " + display_safe_text(line) + Text(static_cast<std::size_t>(pad), ' ') + percent +
         "%";
}

int issue_group(const Text& header, int access_word) {
  const Text wanted = upper_case_text(trim_and_squeeze(header));
  for (int group = 1; group <= 15; ++group) {
    if (!has_right(access_word, 1 << (group - 1))) continue;
    if (wanted.find(group_name(group)) != Text::npos) return group;
  }
  return 0;
}

std::array<int, VOTED_ISSUES + 1> votes_of(const std::vector<Text>& lines, const Text& name) {
  std::array<int, VOTED_ISSUES + 1> votes{};
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (!same_user_name(lines[at], name)) continue;
    for (int i = 1; i <= VOTED_ISSUES; ++i) {
      const std::size_t v = at + static_cast<std::size_t>(i);
      const long vote = v < lines.size() ? std::lround(text_real_value(lines[v])) : 0;
      // A vote that names no choice would move another issue's count.
      votes[static_cast<std::size_t>(i)] = vote >= 1 && vote <= CHOICES ? static_cast<int>(vote) : 0;
    }
    at += VOTED_ISSUES;
  }
  return votes;
}

std::vector<Text> with_vote(std::vector<Text> lines, const Text& name, int issue, int choice) {
  const Text digit = plain_number(choice);
  bool found = false;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (!same_user_name(lines[at], name)) continue;
    found = true;
    // A block cut short at the end of the file gets its missing votes.
    while (lines.size() < at + 1 + VOTED_ISSUES) lines.push_back("0");
    lines[at + static_cast<std::size_t>(issue)] = digit;
    at += VOTED_ISSUES;
  }
  if (!found) {
    lines.push_back(name);
    for (int i = 1; i <= VOTED_ISSUES; ++i) lines.push_back(i == issue ? digit : Text("0"));
  }
  return lines;
}

std::vector<Text> votes_after_delete(const std::vector<Text>& lines, int issue) {
  return rewrite_blocks(lines, [issue](std::vector<Text>& votes) {
    if (issue < 1 || issue > VOTED_ISSUES) return votes;
    votes.erase(votes.begin() + (issue - 1));
    votes.push_back("0");
    return votes;
  });
}

std::vector<Text> votes_after_add(const std::vector<Text>& lines, int issue) {
  return rewrite_blocks(lines, [issue](std::vector<Text>& votes) {
    if (issue < 1 || issue > VOTED_ISSUES) return votes;
    votes.insert(votes.begin() + (issue - 1), "0");
    votes.pop_back();
    return votes;
  });
}

std::vector<Text> issue_headers(const std::vector<Text>& booth_lines) {
  std::vector<Text> headers;
  for (std::size_t at = 0; at < booth_lines.size(); at += ISSUE_LINES) headers.push_back(booth_lines[at]);
  return headers;
}

Text rule_line(const Session& s) {
  Text rule = bright_blue(s);
  for (int i = 0; i < 75; ++i) rule += s.st.rule_char;
  return rule;
}

Text issue_heading(const Session& s) {
  return s.st.crlf + bright_yellow(s) + "#  Issue" + Text(38, ' ') + "Date" + Text(7, ' ') + "For";
}

Text question_heading(const Session& s) { return bright_yellow(s) + "#  Question" + Text(56, ' ') + "Votes  %"; }

bool read_booth_file(Session& s, const char* name, std::vector<Text>& lines, int* error) {
  s.st.file_name = board_file(s, name);
  int failure = 0;
  auto read = files::read_lines(s.st.file_name, &failure);
  if (error) *error = read ? 0 : failure;
  lines = read ? std::move(*read) : std::vector<Text>{};
  return read.has_value();
}

bool write_booth_file(Session& s, const char* name, const std::vector<Text>& lines) {
  s.st.file_name = board_file(s, name);
  return open_file_for_output(s, lines);
}

}  // namespace tw
