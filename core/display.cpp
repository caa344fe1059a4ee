// Paged output and display files.
#include "core/display.h"

#include <functional>

#include "core/config_items.h"
#include "core/control.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"

namespace tw {

namespace {

constexpr char BS = 8;
constexpr int MORE_PROMPT_SECONDS = 120;
constexpr int PICKY_SECONDS = 60;  // the more-prompt's first minute
constexpr int PAUSE_SECONDS = 60;

bool is_abort_key(int c) { return c == ' ' || c == 'a' || c == 'A' || c == 3; }
bool is_next_message_key(int c) { return c == 13 || c == 'n' || c == 'N' || c == 25; }
bool is_pause_key(int c) { return c == 19 || c == 's' || c == 'S' || c == '*'; }
// Ctrl-Q, CR and LF are accepted on top of the abort keys, so a space also ends the prompt.
bool ends_more_prompt(int c) { return c == 3 || c == 17 || c == 13 || c == 10 || is_abort_key(c); }

// Extended keys become 0, a code none of the key tests above accepts.
int code_of(const Key& k) { return k.extended() ? 0 : k.code; }

// The wait of the more-prompt and the pause: the clock and the carrier are
// watched, the key time-out is not. Ends after `limit` seconds, or on a
// key that `takes` accepts (any key once the picky time has passed).
void wait_for_output_key(Session& s, int limit, int picky, const std::function<bool(int)>& takes) {
  auto& st = s.st;
  update_online_seconds(s);
  st.last_key_seconds = st.online_seconds;
  for (;;) {
    std::optional<Key> k;
    if (poll_keys(s)) k = take_key(s);
    // The sysop's keys act here too and end no wait.
    if (k && act_on_sysop_key(s, *k)) k.reset();
    if (clock_tick_lost_carrier(s)) throw HangUpTransfer(HangUpEntry::ModemHangUp);
    int waited = st.online_seconds - st.last_key_seconds;
    if (!k) {
      if (waited >= limit) return;
      wait_for_key_activity(s);
      continue;
    }
    if (waited < picky && !takes(code_of(*k))) continue;
    return;
  }
}

void to_both_unchanged(Session& s, const Text& text) {
  local_write(s, text + LOCAL_LINE_END);
  remote_write(s, text + "\r");
}

using ScreenFilterFn = Text (*)(const Text&);

// One line of scratch_text on both screens through `filter`, with the key
// checks before and after.
void show_filtered_line(Session& s, ScreenFilterFn filter) {
  auto& st = s.st;
  check_output_keys(s);
  if (st.next_message_pressed || st.output_aborted) return;
  const Text shown = filter(st.scratch_text);
  local_write(s, shown + LOCAL_LINE_END);
  if (!st.local_session) {
    remote_write(s, shown + "\r");
    wait_for_uart(s);
    check_carrier(s);
    if (!st.carrier_present) throw HangUpTransfer(HangUpEntry::ModemHangUp);
  }
  check_output_keys(s);
}

// A display file, line by line through `filter`, page by page.
void show_file_through(Session& s, ScreenFilterFn filter) {
  auto& st = s.st;
  st.line_count = 1;
  st.output_aborted = 0;
  st.last_error = 0;
  st.file_name = upper_case_text(st.file_name);
  print_line(s, bright_cyan(s));
  int error = 0;
  auto lines = files::read_lines(st.file_name, &error);
  if (!lines) {
    // Whatever keeps the file from being opened (missing, a directory, no
    // permission) is reported as a missing file.
    st.last_error = error == ERR_BAD_FILE_NAME ? ERR_BAD_FILE_NAME : ERR_FILE_NOT_FOUND;
    if (st.last_error == ERR_FILE_NOT_FOUND)
      print_line(s, st.quote_char + st.file_name + st.quote_char + " " + not_found_text(st));
    else
      print_line(s, not_found_text(st));
    st.output_aborted = TRUE_FLAG;
    return;
  }
  for (const Text& line : *lines) {
    if (st.output_aborted) break;
    st.scratch_text = line;
    show_filtered_line(s, filter);
    if (!st.output_aborted) check_page_break(s);
  }
}

}  // namespace

void check_page_break(Session& s) {
  auto& st = s.st;
  st.line_count += 1;
  if (st.auto_pause == 0 || st.line_count < st.page_length) return;
  show_status_line(s);
  Text prompt_colour = st.ansi_mode == 1 ? "\x1b[0;1;37;44m" : "";
  print_text(s, prompt_colour + more_prompt(st) + bright_cyan(s));
  local_write(s, st.local_cursor);
  wait_for_output_key(s, MORE_PROMPT_SECONDS, PICKY_SECONDS, ends_more_prompt);
  st.line_count = 1;
  Text local, remote;
  for (std::size_t i = 0; i < more_prompt(st).size(); ++i) {
    local += st.backspace_local;
    remote += st.backspace_remote;
  }
  local_write(s, local);
  remote_write(s, remote);
  local_write(s, Text(" ") + BS + bright_cyan(s));
}

void show_text_line(Session& s) { show_filtered_line(s, screen_safe_text); }

void check_output_keys(Session& s) {
  auto& st = s.st;
  st.next_message_pressed = 0;
  st.output_aborted = 0;
  if (!poll_keys(s)) return;
  // Both keys of one poll (a caller's and the sysop's) are acted on, and
  // the sysop's function keys; whatever else was typed meanwhile is not
  // kept for the next prompt.
  while (!s.pending_keys.empty()) {
    const Key k = *take_key(s);
    if (act_on_sysop_key(s, k)) continue;
    int c = code_of(k);
    if (st.output_aborted) continue;
    if (is_abort_key(c)) {
      st.output_aborted = 1;
      st.line_count = 0;
      to_both_unchanged(s, st.aborted_text);
    } else if (st.next_message_allowed && is_next_message_key(c)) {
      st.next_message_pressed = 1;
      st.next_message_allowed = 0;
      st.scratch_text = st.crlf_twice + "- next message -";
      st.line_count = 0;
      to_both_unchanged(s, st.scratch_text);
    } else if (is_pause_key(c)) {
      pause_output(s);
    }
  }
  flush_input(s);
}

void force_paging(Session& s, int value) {
  // Only the first call saves the caller's choice. With auto_pause at 1, forcing 0 and then 2
  // still leaves 1 to restore.
  if (!s.paging_forced) {
    s.st.saved_auto_pause = s.st.auto_pause;
    s.paging_forced = true;
  }
  s.st.auto_pause = value;
}

void end_forced_paging(Session& s) {
  if (!s.paging_forced) return;
  s.st.auto_pause = s.st.saved_auto_pause;
  s.paging_forced = false;
}

int caller_paging_choice(const Session& s) { return s.paging_forced ? s.st.saved_auto_pause : s.st.auto_pause; }

void pause_output(Session& s) {
  // With picky at 0 the key test is never consulted, so any key ends the pause, as do 60 seconds
  // without one.
  wait_for_output_key(s, PAUSE_SECONDS, 0, [](int) { return true; });
}

void show_text_file(Session& s) { show_file_through(s, display_safe_text); }

void show_caller_text_file(Session& s) { show_file_through(s, screen_safe_text); }

}  // namespace tw
