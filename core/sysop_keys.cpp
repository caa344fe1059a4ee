// Sysop function keys, chat (CHAT.LOG) and the access change of F7.
#include "core/sysop_keys.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "core/config_items.h"
#include "core/control.h"
#include "core/display.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/stats.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"

namespace tw {

namespace {

// Does not return: main_menu_point, when set, is expected to leave by itself, and if it is unset
// or comes back, the throw takes over.
[[noreturn]] void go_to_main_menu_point(Session& s) {
  if (s.main_menu_point) s.main_menu_point(s);
  throw ResumeMenuTransfer{};
}

// --- answers from the local keyboard only ---------------------------------
// F7's dialogue is the sysop's: what the caller types meanwhile stays
// waiting on the line and is discarded at the end. A function key pressed
// meanwhile waits for the key wait after it.

Key wait_local_key(Session& s) {
  update_online_seconds(s);
  s.st.last_key_seconds = s.st.online_seconds;
  for (;;) {
    if (auto k = s.console.read_key()) {
      if (k->source != KeySource::Local) continue;
      if (is_shutdown_key(*k)) shut_down_program(s);
      if (k->extended() && k->scan >= SCAN_F1 && k->scan <= SCAN_F10) {
        s.pending_keys.push_back(*k);
        continue;
      }
      return *k;
    }
    check_idle_and_carrier(s);
    const std::array<int, 1> fds{s.console.readable_fd()};
    s.clock.wait_readable(std::span<const int>(fds), 0.25);
  }
}

// A line of at most `max` characters, starting with `preset` typed; the
// first printable key replaces the preset, BS edits it.
Text read_local_answer(Session& s, const Text& preset, std::size_t max) {
  Text reply = preset;
  bool preset_shown = !reply.empty();
  local_write(s, bright_white(s) + reply);
  for (;;) {
    local_write(s, s.st.local_cursor);
    const Key k = wait_local_key(s);
    if (k.extended()) continue;
    const int c = k.code;
    if (c == 13) {
      local_write(s, " \b" + s.st.crlf);
      return reply;
    }
    if (c == 8 || c == 127) {
      if (!reply.empty()) {
        reply.pop_back();
        local_write(s, s.st.backspace_local);
      }
      preset_shown = false;
      continue;
    }
    if (c < 32 || c > 126) continue;
    if (preset_shown) {
      for (std::size_t i = 0; i < reply.size(); ++i) local_write(s, s.st.backspace_local);
      reply.clear();
      preset_shown = false;
    }
    if (reply.size() >= max) continue;
    reply.push_back(static_cast<char>(c));
    local_write(s, Text(1, static_cast<char>(c)));
  }
}

// No makes ask_access_value ask the same step again and Abort makes it give up. The opening
// question of change_caller_access treats the two alike.
enum class Answer { Yes, No, Abort };

// Enter counts as Yes. Keys outside the list are ignored without echo, and the loop ends only with
// one of the three answers.
Answer read_local_yes_no_abort(Session& s) {
  local_write(s, s.st.local_cursor);
  for (;;) {
    const Key k = wait_local_key(s);
    if (k.extended()) continue;
    switch (k.code) {
      case 13:
      case 10:
      case 'Y':
      case 'y':
        local_write(s, s.st.yes_word + s.st.crlf);
        return Answer::Yes;
      case 'N':
      case 'n':
        local_write(s, s.st.no_word + s.st.crlf);
        return Answer::No;
      case 'A':
      case 'a':
        local_write(s, "Abort" + s.st.crlf);
        return Answer::Abort;
      default:
        break;
    }
  }
}

// A whole number within [lo, hi]; false for anything else.
bool whole_number(const Text& t, long lo, long hi, long& out) {
  // The length limit comes before std::stol so that the digits cannot overflow a long. Empty text
  // is refused here too, which makes t[0] valid below.
  if (t.empty() || t.size() > 6) return false;
  std::size_t i = (t[0] == '-') ? 1 : 0;
  // A lone "-" has no digits and would make std::stol throw.
  if (i == t.size()) return false;
  for (std::size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return false;
  // out is overwritten even when the range test then fails, so callers may use it only after true.
  out = std::stol(t);
  return out >= lo && out <= hi;
}

// The texts and the inclusive range of one question, which let ask_access_value serve the message
// level, the transfer access and the time limit.
struct AccessStep {
  const char* current_label;
  const char* enter_label;
  const char* new_label;
  const char* confirm;
  long lo, hi;
};

// One step of F7: asks until the sysop confirms (true, value in `out`) or
// aborts (false).
bool ask_access_value(Session& s, const AccessStep& step, const Text& current, long& out) {
  for (;;) {
    local_write(s, s.st.crlf + bright_yellow(s) + step.current_label + current);
    local_write(s, s.st.crlf + bright_cyan(s) + step.enter_label);
    const Text answer = trim_and_squeeze(read_local_answer(s, trim_and_squeeze(current), 5));
    long value = 0;
    if (!whole_number(answer, step.lo, step.hi, value)) {
      local_write(s, s.st.crlf + bright_red(s) + invalid_text(s.st));
      continue;
    }
    local_write(s, s.st.crlf + bright_green(s) + step.new_label + plain_number(value));
    local_write(s, s.st.crlf + bright_yellow(s) + step.confirm);
    const Answer a = read_local_yes_no_abort(s);
    if (a == Answer::Abort) return false;
    if (a == Answer::Yes) {
      out = value;
      return true;
    }
  }
}

// A value of 0 or -1 leaves the caller marked as new; it takes a number above 0 in the given line
// to clear the mark.
void clear_new_caller_when_validated(Session& s, int line) {
  if (text_value(s.st.caller_lines[static_cast<std::size_t>(line)]) > 0 && s.st.new_caller)
    s.st.new_caller = FALSE_FLAG;
}

// The chat is over, however it ended: its time is not charged.
void close_chat(Session& s) {
  // The flag makes this work once per chat: end_chat or go_to_sysop_menu may already have closed
  // it when the handler in run_sysop_chat calls again, and the time must not be credited twice.
  if (!s.st.chat_active) return;
  s.st.chat_active = 0;
  credit_chat_time(s);
}

// --- the keys -------------------------------------------------------------

void end_chat(Session& s) {
  // Outside a chat F2 has nothing to end.
  if (!s.st.chat_active) return;
  // This runs inside the chat's own read_input_line. chat_ended does not stop the chat by itself;
  // the loop in run_sysop_chat sees it once that read returns.
  print_line(s, " " + s.st.crlf_twice + sysop_name(s.st) + " OFFLINE.");
  s.st.chat_ended = 1;
  s.st.sysop_chat = FALSE_FLAG;
  close_chat(s);
}

// F3 works both ways: from SYSOP and its tools it leads back to MAIN, from other programs to
// SYSOP.
void go_to_sysop_menu(Session& s) {
  // In TARNWAVE nobody has logged on yet: the sysop menu would carry an
  // unchecked caller on to MAIN. The sysop's own way in is the waiting
  // screen's sysop key.
  if (s.program_name == "TARNWAVE") return;
  print_line(s, " ");
  close_chat(s);
  const Text& p = s.program_name;
  if (p == "SYSOP" || p == "PURGEKIT" || p == "ROSTER" || p == "CATALOG") {
    s.st.entry_code = ENTRY_MENU;
    hand_over(s, "MAIN");
  }
  // Without SYSOP.EXE the caller gets the invalid-command message and the main menu point; that
  // call does not return, so the hand-over below is not tried.
  if (!program_exists(s, "SYSOP.EXE")) {
    show_invalid_command(s);
    go_to_main_menu_point(s);
  }
  hand_over(s, "SYSOP");
}

[[noreturn]] void end_call_in_order(Session& s) {
  local_write(s, " \b" + s.st.crlf);
  // These two fields are set before the logoff screen because nothing after it in this function
  // would run.
  s.st.orderly_logoff = 1;
  s.st.saved_auto_pause = caller_paging_choice(s);
  show_logoff_screen(s);
}

void save_sysop_record_now(Session& s) {
  refresh_date_text(s);
  settle_caller_record(s, caller_paging_choice(s));
  local_write(s, s.st.crlf + bright_blue(s) + "Updating " + s.st.caller_name + "'s user file... " + s.st.crlf);
  if (int err = write_sysop_record(s, caller_record(s))) throw BoardError(err);
  local_write(s, s.st.crlf);
  save_message_counts(s);
  local_write(s, s.st.crlf);
}

// The record and the message counts are saved for the sysop's own session alone; with a caller on
// line F10 goes straight to the restart, without the logoff screen that F9 shows.
[[noreturn]] void end_session_at_once(Session& s) {
  if (is_sysop_session(s)) run_ending_step(s, [&] { save_sysop_record_now(s); });
  start_fresh(s, "TARNWAVE.EXE");
}

}  // namespace

bool is_sysop_session(const Session& s) { return s.st.sysop_session != 0; }

bool caller_is_sysop(const Session& s) { return s.st.caller_name == sysop_name(s.st); }

bool line_may_drive_sysop_tools(const Session& s) {
  return s.st.local_session || is_sysop_session(s) || has_right(s.st.access_word, RIGHT_SYSOP);
}

void keep_sysop_tool_local(Session& s) {
  // The flag must come first, since recheck_sysop_tool_line does nothing without it.
  s.in_sysop_tool = true;
  recheck_sysop_tool_line(s);
  // Drops what was typed ahead before the line was shut, so that it cannot answer a tool's first
  // prompt.
  if (s.line_shut) flush_input(s);
}

void recheck_sysop_tool_line(Session& s) {
  // Works in both directions, and leaves line_shut untouched outside a tool.
  if (s.in_sysop_tool) s.line_shut = !line_may_drive_sysop_tools(s);
}

bool is_guest_name(const Session& s, const Text& name) {
  return same_user_name(guest_name(s.st), name);
}

bool is_guest_caller(const Session& s) { return is_guest_name(s, s.st.caller_name); }

void handle_sysop_key(Session& s, int scan) {
  if (scan < SCAN_F1 || scan > SCAN_F10) return;
  switch (scan) {
    case SCAN_F1:
      // During one-key input the chat is only noted, and clearing one_key_mode marks that input as
      // interrupted; run_requested_chat starts the chat from the menu prompt.
      if (s.st.one_key_mode) {
        s.st.sysop_chat = TRUE_FLAG;
        s.st.one_key_mode = FALSE_FLAG;
      } else {
        run_sysop_chat(s);
      }
      break;
    case SCAN_F2:
      end_chat(s);
      break;
    case SCAN_F3:
      go_to_sysop_menu(s);
      break;
    case SCAN_F7:
      change_caller_access(s);
      // The new access may give or take the sysop's right, which decides whether the caller's line
      // may drive the tool.
      recheck_sysop_tool_line(s);
      break;
    case SCAN_F9:
      end_call_in_order(s);
      break;
    case SCAN_F10:
      end_session_at_once(s);
      break;
    default:
      break;  // F4, F5, F6, F8
  }
}

bool run_requested_chat(Session& s) {
  if (!s.st.sysop_chat) return false;
  // Taken up as the chat starts: a chat left for the sysop menu (F3) is
  // not asked for again at the next program's prompt.
  s.st.sysop_chat = FALSE_FLAG;
  run_sysop_chat(s);
  return true;
}

void run_sysop_chat(Session& s) {
  // F1 pressed during a chat arrives here again through read_input_line and must not restart it.
  if (s.st.chat_active) return;
  const bool logging = upper_case_text(trim_and_squeeze(chat_log_switch(s.st))) == "YES";
  const std::string log_name = chat_log_dir(s.st) + "\\CHAT.LOG";
  if (logging) {
    refresh_date_text(s);
    files::append(log_name, Text(25, ' ') + s.st.today + " - " + s.st.time_now + "\r\n" + Text(22, ' ') +
                                "Chat With: " + s.st.caller_name + "\r\n");
  }
  update_online_seconds(s);
  s.st.chat_start_seconds = s.st.online_seconds;
  // Input settings left by the interrupted prompt are cleared so that chat lines come in as typed.
  // They are not put back afterwards.
  s.st.upper_case = FALSE_FLAG;
  s.st.force_upper = FALSE_FLAG;
  s.st.capitalise_words = FALSE_FLAG;
  s.st.one_key_mode = FALSE_FLAG;
  s.st.input_mode = 0;
  s.st.chat_active = 1;
  s.st.chat_ended = 0;
  // The chat is with the caller, whatever sysop tool it interrupts.
  const bool line_was_shut = std::exchange(s.line_shut, false);
  print_line(s, s.st.crlf + sysop_name(s.st) + " ONLINE: " + s.st.crlf);
  try {
    while (!s.st.chat_ended) {
      read_input_line(s);
      // A sysop key ends the line in progress; nothing typed, nothing to log.
      const bool keyed_away = s.st.reply.empty() && s.st.key_code != 13;
      if (logging && !keyed_away) files::append(log_name, s.st.reply + "\r\n");
    }
  } catch (...) {
    // The end of the call (F9, a lost line) or a hand-over ends the chat too.
    close_chat(s);
    // Passed on so that the ending or hand-over that broke into the chat still takes place.
    throw;
  }
  s.st.chat_ended = 0;
  s.st.chat_requested = FALSE_FLAG;
  // The saved state is put back first; inside a tool the next call then replaces it by what the
  // caller's present access allows.
  s.line_shut = line_was_shut;
  recheck_sysop_tool_line(s);  // F7 during the chat
}

void change_caller_access(Session& s) {
  auto& L = s.st.caller_lines;
  local_write(s, s.st.crlf_twice + bright_green(s) + "Change Access? (Y/n/abort) ");
  if (read_local_yes_no_abort(s) != Answer::Yes) {
    flush_input(s);
    return;
  }
  long value = 0;
  const AccessStep level{"Current Message Base Level: ", "Enter New Message Base Level: ",
                         "New Message Base Level: ", "Is this correct? (Y/n/abort)", -1, 32767};
  if (!ask_access_value(s, level, L[UserLine::MessageLevel], value)) {
    flush_input(s);
    return;
  }
  L[UserLine::MessageLevel] = plain_number(value);
  s.st.access_word = static_cast<int>(value);

  const AccessStep transfer{"Current Transfer Section Access: ", "Enter New Transfer Section Access: ",
                            "New Transfer Section Access: ", "Is this correct? (Y/n/abort) ", 0, 32767};
  if (!ask_access_value(s, transfer, L[UserLine::TransferLevel], value)) {
    flush_input(s);
    clear_new_caller_when_validated(s, 9);
    return;
  }
  L[UserLine::TransferLevel] = plain_number(value);
  s.st.transfer_access = static_cast<int>(value);

  const AccessStep limit{"Current Time Limit: ", "Enter New (Temporary) Time Limit: ", "New Time Limit: ",
                         "Is this correct? (Y/n/abort) ", 0, 32767};
  const bool changed = ask_access_value(s, limit, number_as_printed(s.st.time_limit), value);
  if (changed) s.st.time_limit = static_cast<int>(value);  // this call only; line 21 stays
  flush_input(s);
  clear_new_caller_when_validated(s, 10);
}

void show_access_denied(Session& s) { print_line(s, s.st.crlf + "Access not authorized."); }

void show_sysop_only(Session& s) { print_line(s, s.st.crlf + "System Operators only."); }

}  // namespace tw
