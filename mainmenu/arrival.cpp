// MAIN's start: the dispatch on the hand-over code and the full arrival
// of a new call with its welcome, counters, statistics, mail check and
// opening bulletin.
#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/stats.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/mail.h"
#include "mainmenu/main_menu.h"
#include "platform/board_files.h"

namespace tw {

namespace {

constexpr std::size_t kBulletinDateColumn = 29;
constexpr const char* kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

Text bulletin_file(const Session& s) { return board_dir(s.st) + "\\ob"; }

bool digits_only(const Text& t) { return !t.empty() && t.find_first_not_of("0123456789") == Text::npos; }

void print_bulletin_header(Session& s, int indent, Colour colour_after) {
  print_line(s, s.st.crlf_twice + Text(static_cast<std::size_t>(indent), ' ') + bright_yellow(s) +
                    "Opening Bulletin" + colour(s, colour_after) + s.st.crlf);
}

void show_bulletin_file(Session& s) {
  s.st.file_name = bulletin_file(s);
  show_text_file(s);
}

}  // namespace

void run_main_program(Session& s, MainMenu& m) {
  if (!s.sysop_key) s.sysop_key = handle_sysop_key;
  set_log_off_mail_sender(send_email);
  if (m.arrived) run_main_menu(s, m);
  start_main_menu(s, m);
}

void start_main_menu(Session& s, MainMenu& m) {
  // From here on a recovered error resumes at the menu's loop top.
  m.arrived = true;
  switch (s.st.entry_code) {
    case ENTRY_MENU:
      break;
    case ENTRY_MESSAGE_AREA:
      enter_message_area(s);
      break;
    case ENTRY_MAIL_THEN_LOGOFF:
      send_email(s);
      // The log-off road: an orderly end, not a lost line.
      s.st.orderly_logoff = 1;
      show_logoff_screen(s);
    case ENTRY_ERROR_RECOVERY:
      handle_system_error(s, 0);
      start_fresh(s, "TARNWAVE.EXE");  // the trap's fatal path ends there anyway
    case ENTRY_HANG_UP:
      hang_up(s);
    default:
      run_full_arrival(s);
      break;
  }
  run_main_menu(s, m);
}

void run_full_arrival(Session& s) {
  auto& st = s.st;
  clear_screen(s);
  show_status_line(s);
  print_line(s, bright_cyan(s) + board_name(st) + " Welcomes " + st.caller_name + "!");

  // One call more: the counters as the file holds them now, plus one. A
  // guest back from signing up is the same phone call, counted already.
  if (st.entry_code != ENTRY_SIGN_UP) {
    read_status_log(s);
    st.status_values[StatusLine::CallsTotal] += 1;
    st.status_texts[StatusLine::CallsTotal] =
        plain_number(static_cast<long long>(st.status_values[StatusLine::CallsTotal]));
    st.status_values[StatusLine::CallsToday] += 1;
    write_status_log(s);
  }

  bool show_stats = is_guest_caller(s);
  if (!show_stats) {
    print_text(s, st.crlf + bright_green(s) + "Display User and System Stat's" + st.yes_no_suffix);
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    show_stats = st.answer_yes != 0;
  }
  if (show_stats) {
    show_user_and_system_stats(s);
    st.line_count = st.page_length + 5;
    check_page_break(s);
  }

  check_mailbox(s);
  show_opening_bulletin_on_arrival(s);
}

long record_date_value(const Text& date) {
  const Text t = trim_and_squeeze(date);
  const auto blank = t.find(' ');
  if (blank == Text::npos || blank == 0 || blank > 2) return -1;
  const Text day = t.substr(0, blank);
  const Text month = t.substr(blank + 1, 3);
  const Text year = t.size() >= 2 ? t.substr(t.size() - 2) : Text();
  if (!digits_only(day) || !digits_only(year) || t.size() < blank + 1 + 3 + 1 + 2) return -1;
  const auto at = Text(kMonthNames).find(month);
  if (month.size() != 3 || at == Text::npos || at % 3 != 0) return -1;
  const long month_number = static_cast<long>(at / 3 + 1);
  return std::stol(year) * 10000 + month_number * 100 + std::stol(day);
}

long bulletin_date(const Text& first_line) {
  if (first_line.size() < kBulletinDateColumn) return -1;
  std::size_t width = 9;
  if (first_line.size() >= kBulletinDateColumn + 8 && first_line[kBulletinDateColumn + 7] == ' ') width = 8;
  return record_date_value(first_line.substr(kBulletinDateColumn - 1, width));
}

void show_opening_bulletin_on_arrival(Session& s) {
  auto& st = s.st;
  st.last_error = 0;
  int error = 0;
  const auto lines = files::read_lines(bulletin_file(s), &error);
  if (!lines) {
    print_line(s, st.crlf + bright_red(s) + bulletin_file(s) + " not found.");
    return;
  }
  if (is_guest_caller(s)) {
    print_bulletin_header(s, 26, Colour::BrightCyan);
    show_bulletin_file(s);
    return;
  }
  // A bulletin without a date (an empty file, a short first line) is
  // shown on the caller's first call only.
  const long dated = lines->empty() ? -1 : bulletin_date(lines->front());
  const long last_call = record_date_value(st.caller_lines[UserLine::LastCallDate]);
  const bool first_call = text_value(st.caller_lines[UserLine::CallCount]) == 1;
  if ((dated >= 0 && compare_yymmdd(dated, last_call) >= 0) || first_call) show_opening_bulletin(s);
}

void show_opening_bulletin(Session& s) {
  print_bulletin_header(s, 30, Colour::BrightBlue);
  show_abort_hint(s);
  print_line(s, bright_cyan(s));
  show_bulletin_file(s);
}

}  // namespace tw
