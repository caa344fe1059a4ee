// The booth's prompt loop with its command keys, the booth menu, and the
// issue list that the statistics and the vote show.
#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/program.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/editor.h"
#include "vote/ballots.h"

namespace tw {

namespace {

constexpr int REMOTE_KEY_TIMEOUT = 360;

bool is_sysop(const Session& s) { return has_right(s.st.access_word, RIGHT_SYSOP); }

// Back to MAIN with an entry code; returns when MAIN is not there.
void hand_back_to_main(Session& s, int entry) {
  if (program_exists(s, "MAIN.EXE")) {
    s.st.entry_code = entry;
    hand_over(s, "MAIN");
  }
  show_invalid_command(s);
}

void toggle_auto_pause(Session& s) {
  // Any set flag counts as on, so the toggle always lands on 0 or 1.
  s.st.auto_pause = s.st.auto_pause != 0 ? 0 : 1;
  print_line(s, s.st.crlf + s.st.auto_pause_texts[static_cast<std::size_t>(s.st.auto_pause)]);
}

// The checks of the list: true when the caller aborted the output.
bool page_and_keys(Session& s) {
  check_page_break(s);
  check_output_keys(s);
  return s.st.output_aborted != 0;
}

// The statistics of the issue whose header is editor line p: false when
// the caller aborted the output.
bool show_issue_statistics(Session& s, int p, int lines) {
  auto& st = s.st;
  print_line(s, rule_line(s));
  print_line(s, question_heading(s));
  print_line(s, rule_line(s));
  st.line_count += 3;
  if (page_and_keys(s)) return false;
  // A last block cut short shows the choices it has.
  const int choices = std::min(CHOICES, lines - p);
  long long total = 0;
  for (int c = 1; c <= choices; ++c) total += choice_count(st.editor_lines[static_cast<std::size_t>(p + c)]);
  for (int c = 1; c <= choices; ++c) {
    st.line_count += 1;
    print_line(s, choice_display_line(s, c, st.editor_lines[static_cast<std::size_t>(p + c)], total));
    if (page_and_keys(s)) return false;
  }
  print_line(s, rule_line(s));
  return !page_and_keys(s);
}

}  // namespace

void run_ballots_program(Session& s, Booth& b) {
  if (!s.sysop_key) s.sysop_key = handle_sysop_key;
  for (;;) run_booth_once(s, b);
}

void booth_loop_top(Session&, Booth& b) { b.caller_votes.fill(0); }

void run_booth_once(Session& s, Booth& b) {
  auto& st = s.st;
  booth_loop_top(s, b);
  for (;;) {
    prepare_menu_prompt(s, TimeCheck::BeforeTag);
    flush_input(s);
    print_menu_prompt(s, {.name = "VOTING BOOTH "});
    read_menu_key(s);
    if (!st.local_session) st.key_timeout = REMOTE_KEY_TIMEOUT;
    if (run_requested_chat(s)) return;
    const Text key = st.reply;
    if (key.empty() || key == "?") {
      show_booth_menu(s);
      continue;
    }
    if (run_booth_command(s, b, key)) return;
  }
}

bool run_booth_command(Session& s, Booth& b, const Text& key) {
  auto& st = s.st;
  switch (key.size() == 1 ? key[0] : '\0') {
    case 'A':
      if (!has_right(st.access_word, MESSAGE_BASE_BITS)) {
        show_access_denied(s);
        return true;
      }
      hand_back_to_main(s, ENTRY_MESSAGE_AREA);
      return true;
    case 'D':
      if (!is_sysop(s)) break;
      show_disk_directory(s);
      return true;
    case 'L':
      if (!is_sysop(s)) break;
      load_booth_file(s);
      return true;
    case 'M':
    case 'Q':
      hand_back_to_main(s, ENTRY_MENU);
      return true;
    case 'S':
      show_voting_statistics(s, b);
      return true;
    case 'U':
      if (!is_sysop(s)) break;
      adjust_vote_file(s);
      return true;
    case 'V':
      if (st.new_caller) {
        show_access_denied(s);
        return true;
      }
      vote_on_issue(s, b);
      return true;
    case '*':
      toggle_auto_pause(s);
      return true;
    case '^':
      if (!is_sysop(s)) {
        show_sysop_only(s);
        return true;
      }
      if (program_exists(s, "SYSOP.EXE")) hand_over(s, "SYSOP");
      show_invalid_command(s);
      return true;
    default:
      break;
  }
  show_invalid_command(s);
  return false;
}

void show_booth_menu(Session& s) {
  const bool sysop = is_sysop(s);
  const Text c6 = bright_cyan(s);
  print_line(s, s.st.crlf + c6 + "[A] Abort");
  if (sysop) print_line(s, c6 + "[D] Disk Directory");
  if (sysop) print_line(s, c6 + "[L] Load/Edit Voting Booth file");
  print_line(s, c6 + "[M] Main Menu");
  print_line(s, c6 + "[S] Voting Statistics");
  if (sysop) print_line(s, c6 + "[U] User Vote File Adjust");
  print_line(s, c6 + "[V] Vote");
  print_line(s, c6 + "[*] Auto Pause Toggle");
}

void list_ballot_issues(Session& s, Booth& b) {
  auto& st = s.st;
  st.line_count = 1;
  st.output_aborted = FALSE_FLAG;
  b.issues_shown = 0;
  print_line(s, issue_heading(s));
  print_line(s, rule_line(s) + bright_green(s));

  // The vote checks its issue number against the buffer: nothing of an
  // earlier file may stay in it.
  clear_editor_buffer(s);
  std::vector<Text> file;
  if (!read_booth_file(s, "BALLOTS.DAT", file)) {
    print_line(s, st.crlf + bright_red(s) + st.file_name + " " + not_found_text(st));
    return;
  }
  const int lines = static_cast<int>(std::min<std::size_t>(file.size(), BOOTH_BUFFER_LINES));
  std::copy_n(file.begin(), lines, st.editor_lines.begin() + 1);

  for (int p = 1; p <= lines; p += ISSUE_LINES) {
    const Text& header = st.editor_lines[static_cast<std::size_t>(p)];
    if (issue_open_to(header, st.access_word)) {
      if (!st.local_session) {
        wait_for_uart(s);
        check_carrier(s);
        if (!st.carrier_present) hang_up(s);
      }
      if (b.show_statistics) print_line(s, rule_line(s));
      print_line(s, bright_cyan(s) + display_safe_text(header));  // the sysop's own text
      b.issues_shown += 1;
      if (b.show_statistics && !show_issue_statistics(s, p, lines)) return;
    }
    check_page_break(s);
  }
  print_line(s, rule_line(s) + bright_cyan(s));
}

void show_voting_statistics(Session& s, Booth& b) {
  s.st.line_count = 1;
  b.show_statistics = true;
  list_ballot_issues(s, b);
  // The booth file holds issues this caller may not see.
  clear_editor_buffer(s);
  print_line(s, s.st.crlf + bright_magenta(s) + "Issues:" + bright_white(s) + number_as_printed(b.issues_shown));
  b.show_statistics = false;
}

}  // namespace tw
