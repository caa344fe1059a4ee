// The vote: the caller picks an issue and a choice, confirms, and the
// booth rewrites the count in BALLOTS.DAT and the caller's block in
// USERVOTE.DAT. Until the confirmation the change lives only in the loaded
// copy of the booth file.
#include <algorithm>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/text_util.h"
#include "core/records.h"
#include "mail/editor.h"
#include "platform/board_files.h"
#include "vote/ballots.h"

namespace tw {

namespace {

// The issue number typed, when it names an issue the list has just shown
// to this caller; 0 otherwise.
int chosen_issue(const Session& s, const Text& key) {
  if (key.size() != 1 || key[0] < '1' || key[0] > '9') return 0;
  const int n = key[0] - '0';
  const Text& header = s.st.editor_lines[static_cast<std::size_t>(ISSUE_LINES * (n - 1) + 1)];
  return issue_open_to(header, s.st.access_word) ? n : 0;
}

// Step 1-4: the issue list until the caller names an issue or leaves (0).
int choose_issue(Session& s, Booth& b) {
  auto& st = s.st;
  for (;;) {
    b.show_statistics = false;
    list_ballot_issues(s, b);
    print_line(s, st.crlf + bright_magenta(s) + "Issues:" + bright_white(s) + number_as_printed(b.issues_shown) + st.crlf);
    print_text(s, bright_green(s) + "Select an Issue to Vote upon " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    const Text key = st.reply;
    if (key.empty() || key == "A" || key == "Q" || key == "M") return 0;
    if (int n = chosen_issue(s, key)) return n;
    show_invalid_command(s);
  }
}

// The issue as loaded for the vote: the whole booth file and the issue's
// header at index h (choice c at h + c).
struct LoadedIssue {
  std::vector<Text> lines;
  std::size_t h = 0;
  bool has_choice(int c) const { return c >= 1 && c <= CHOICES && h + static_cast<std::size_t>(c) < lines.size(); }
  Text& choice(int c) { return lines[h + static_cast<std::size_t>(c)]; }
  void add_to_count(int c, long long delta) { choice(c) = with_count(choice(c), choice_count(choice(c)) + delta); }
};

void show_issue(Session& s, LoadedIssue& issue) {
  long long total = 0;
  for (int c = 1; c <= CHOICES; ++c)
    if (issue.has_choice(c)) total += choice_count(issue.choice(c));
  print_line(s, issue_heading(s));
  print_line(s, rule_line(s));
  print_line(s, bright_yellow(s) + display_safe_text(issue.lines[issue.h]));
  print_line(s, rule_line(s));
  print_line(s, question_heading(s));
  print_line(s, rule_line(s));
  for (int c = 1; c <= CHOICES; ++c)
    if (issue.has_choice(c)) print_line(s, choice_display_line(s, c, issue.choice(c), total));
  print_line(s, rule_line(s) + bright_cyan(s));
}

// Step 9 when a vote stands: false when the caller keeps it (or aborts).
bool agree_to_change(Session& s, LoadedIssue& issue, int old_vote) {
  auto& st = s.st;
  print_line(s, st.crlf + bright_red(s) + "You have already voted on this issue!");
  print_line(s, st.crlf + bright_yellow(s) + "Your Vote was:" + st.crlf + st.crlf + bright_magenta(s) + display_safe_text(issue.choice(old_vote)) +
                    st.crlf);
  print_text(s, bright_green(s) + "Do you wish to change your vote? (N/y/abort) " + bright_cyan(s) + prompt_tail(st) + " ");
  st.default_yes = FALSE_FLAG;
  read_yes_no_abort(s);
  if (!st.answer_yes) return false;
  print_line(s, "");
  return true;
}

// Steps 9-12: the choice, confirmed; 0 when the caller leaves.
int choose_and_confirm(Session& s, LoadedIssue& issue, int old_vote) {
  auto& st = s.st;
  bool withdrawn = false;
  for (;;) {
    if (old_vote > 0) {
      if (!agree_to_change(s, issue, old_vote)) return 0;
      // The old vote comes off once, however often the caller comes back.
      if (!withdrawn) issue.add_to_count(old_vote, -1);
      withdrawn = true;
    }
    print_text(s, st.crlf + bright_cyan(s) + "Your Vote? [[#] or [A]bort] " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    const Text key = st.reply;
    if (key.empty() || key == "A") return 0;
    const int c = key.size() == 1 ? key[0] - '0' : 0;
    if (!issue.has_choice(c)) {
      show_invalid_command(s);
      flush_input(s);
      continue;
    }
    print_line(s, st.crlf + bright_green(s) + key + ") " + display_safe_text(issue.choice(c)) + st.crlf);
    print_text(s, bright_red(s) + "Please confirm your vote... [Y/n/abort] " + bright_cyan(s) + prompt_tail(st) + " ");
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_yes) return c;
    if (st.bad_answer) return 0;
  }
}

}  // namespace

void vote_on_issue(Session& s, Booth& b) {
  const int n = choose_issue(s, b);
  // The list left the whole booth file in the buffer, issues this caller
  // may not see included.
  clear_editor_buffer(s);
  if (n == 0) return;

  std::vector<Text> vote_lines;
  if (read_booth_file(s, "USERVOTE.DAT", vote_lines)) {
    const auto votes = votes_of(vote_lines, s.st.caller_name);
    std::copy(votes.begin() + 1, votes.end(), b.caller_votes.begin() + 1);
  }
  LoadedIssue issue;
  issue.h = static_cast<std::size_t>(ISSUE_LINES * (n - 1));
  if (!read_booth_file(s, "BALLOTS.DAT", issue.lines) || issue.h >= issue.lines.size()) return;

  show_issue(s, issue);
  int old_vote = b.caller_votes[static_cast<std::size_t>(n)];
  // A vote for a choice line the issue no longer has is no vote.
  if (!issue.has_choice(old_vote)) old_vote = 0;
  const int c = choose_and_confirm(s, issue, old_vote);
  if (c == 0) return;
  issue.add_to_count(c, 1);

  // The vote file is read before anything is written: one that is there
  // but unreadable goes to the error trap with both files as they were,
  // and is never replaced by one holding this caller alone.
  std::vector<Text> votes;
  int error = 0;
  if (!read_booth_file(s, "USERVOTE.DAT", votes, &error) && error != ERR_FILE_NOT_FOUND) {
    handle_system_error(s, error);
    return;
  }
  // The booth file first; the voter is recorded only with the count. The
  // new vote file waits in uvtemp.dat until the count is written and then
  // takes its place by a rename, which needs no room: a full disk leaves
  // both files as they were and the call goes on.
  const Text temp = board_file(s, "uvtemp.dat");
  int failed = write_text_file(temp, with_vote(std::move(votes), s.st.caller_name, n, c));
  if (!failed) {
    failed = write_text_file(board_file(s, "BALLOTS.DAT"), issue.lines);
    if (!failed) failed = files::replace_file(temp, board_file(s, "USERVOTE.DAT"));
    if (failed) (void)files::remove_file(temp);
  }
  s.st.file_name = board_file(s, "USERVOTE.DAT");
  if (failed) tell_not_written(s, failed, "Vote NOT recorded.");
}

}  // namespace tw
