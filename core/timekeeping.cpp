// Clock, dates and the time limit.
#include "core/timekeeping.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/output.h"
#include "core/records.h"
#include "core/stats.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "platform/board_files.h"

namespace tw {

namespace {

constexpr double DAY_SECONDS = 86400.0;
constexpr const char* MONTH_NAMES = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::size_t UPGRADE_LINES = UserLine::LastHeadLine;

const Text& month_names_of(const Session& s) {
  static const Text builtin = MONTH_NAMES;
  return s.st.month_names.empty() ? builtin : s.st.month_names;
}

// Seconds of the call by the wall clock: the timer since session_start,
// plus what was carried over midnight.
double wall_elapsed(const SessionState& st, double timer) {
  return timer - st.session_start + st.timer_carry;
}

// Matches the monotonic call clock with session_start whenever a start
// was set without start_call_clock (a fresh state, or a new session_start
// given by the log-on).
void anchor_call_clock(Session& s, double timer, double mono) {
  auto& st = s.st;
  bool moved = s.clock_anchor && st.session_start != 0 && st.session_start != *s.clock_anchor;
  if (st.call_start_monotonic == 0 || moved) {
    double elapsed = wall_elapsed(st, timer);
    if (elapsed < 0) elapsed += DAY_SECONDS;  // midnight passed before we looked
    st.call_start_monotonic = mono - elapsed;
  }
  s.clock_anchor = st.session_start;
}

int whole_seconds(double seconds) {
  if (seconds <= 0) return 0;
  if (seconds >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(std::lround(seconds));
}

// Takes up a pending access change left by the user editor. The file is
// removed as soon as it is read; only a complete one naming the caller
// changes anything.
void take_up_access_upgrade(Session& s) {
  auto& st = s.st;
  st.last_error = 0;
  Text name = board_file(s, "UFUPGRAD.DAT");
  int error = 0;
  auto lines = files::read_lines(name, &error);
  if (!lines) {
    st.last_error = error;
    return;
  }
  files::remove_file(name);
  if (lines->size() < UPGRADE_LINES || !same_user_name((*lines)[0], st.caller_name)) return;
  const int old_limit = record_time_limit(st.access_word, st.caller_lines[UserLine::DailyTimeLimit]);
  for (int n : {9, 10, 21}) st.caller_lines[static_cast<std::size_t>(n)] = (*lines)[static_cast<std::size_t>(n - 1)];
  st.access_word = static_cast<int>(text_value(st.caller_lines[UserLine::MessageLevel]));
  st.transfer_access = static_cast<int>(text_value(st.caller_lines[UserLine::TransferLevel]));
  // The minutes this call has on top of the record's limit (chats and
  // writing credited, the sysop's F7) stay on top of the new one.
  st.time_limit += record_time_limit(st.access_word, st.caller_lines[UserLine::DailyTimeLimit]) - old_limit;
  recheck_sysop_tool_line(s);
}

void show_new_mail_notice(Session& s) {
  auto& st = s.st;
  st.last_error = 0;
  Text flag = board_file(s, "NEWMAIL.FLG");
  bool found = files::exists(flag);
  if (!found) st.last_error = ERR_FILE_NOT_FOUND;
  if (!found && !s.new_mail_notice) return;
  if (found) {
    files::remove_file(flag);
    s.new_mail_notice = TRUE_FLAG;
    s.new_mail_prompts = 0;  // a new letter shows for three prompts again
    st.mailbox_count += 1;
  }
  s.new_mail_prompts += 1;
  if (s.new_mail_prompts >= 4) {
    s.new_mail_prompts = 0;
    s.new_mail_notice = FALSE_FLAG;
    return;
  }
  Text notice_colour = st.ansi_mode == 1 ? "\x1b[0;1;37;45m" : "";
  print_line(s, "\r\n" + notice_colour + "You have NEW mail from " + sysop_name(st) + bright_cyan(s) + "\r\n");
}

}  // namespace

int record_time_limit(int access_word, const Text& limit_line) {
  if (has_right(access_word, RIGHT_NO_TIME_LIMIT)) return 180;
  return static_cast<int>(text_value(limit_line));
}

Text two_digit_text(int n) {
  Text t = std::to_string(n);
  return t.size() < 2 ? "0" + t : t;
}

double timer_seconds(Session& s) { return s.clock.wall().seconds; }

Text date_text(const Session& s, const WallTime& w) {
  int month = w.month < 1 || w.month > 12 ? 1 : w.month;
  Text name = month_names_of(s).substr(static_cast<std::size_t>(3 * month - 3), 3);
  return two_digit_text(w.day) + " " + name + " " + two_digit_text(((w.year % 100) + 100) % 100);
}

Text time_text(double seconds_since_midnight) {
  long seconds = static_cast<long>(std::floor(seconds_since_midnight));
  int hour = static_cast<int>(seconds / 3600) % 24;
  int minute = static_cast<int>(seconds / 60 % 60);
  const char* suffix = hour < 12 ? "am" : "pm";
  if (hour == 0) hour = 12;
  if (hour > 12) hour -= 12;
  return two_digit_text(hour) + ":" + two_digit_text(minute) + " " + suffix;
}

void refresh_date_text(Session& s) {
  s.st.today = date_text(s, s.clock.wall());
  refresh_time_text(s);
}

void refresh_time_text(Session& s) { s.st.time_now = time_text(s.clock.wall().seconds); }

void convert_date_to_yymmdd(Session& s) {
  const Text& date = s.st.reply;
  Text day = date.substr(0, 2);
  std::size_t blank = date.find(' ');
  Text month_text = blank == Text::npos ? Text() : date.substr(blank + 1, 3);
  Text year = date.size() >= 2 ? date.substr(date.size() - 2) : date;
  std::size_t at = month_text.empty() ? 0 : month_names_of(s).find(month_text);
  int month = at == Text::npos ? 1 : static_cast<int>(at) / 3 + 1;
  s.st.reply = year + two_digit_text(month) + day;
}

int compare_yymmdd(long a, long b) {
  const auto in_order = [](long yymmdd) {
    if (yymmdd < 0) return yymmdd;
    const long century = yymmdd / 10000 % 100 >= 80 ? 19 : 20;
    return century * 1000000 + yymmdd % 1000000;
  };
  const long x = in_order(a), y = in_order(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

void start_call_clock(Session& s) {
  auto& st = s.st;
  st.session_start = timer_seconds(s);
  st.timer_carry = 0;
  st.call_start_monotonic = s.clock.monotonic();
  st.online_seconds = 0;
  s.clock_anchor = st.session_start;
}

void update_online_seconds(Session& s) {
  auto& st = s.st;
  double timer = timer_seconds(s);
  double mono = s.clock.monotonic();
  anchor_call_clock(s, timer, mono);
  double elapsed = mono - st.call_start_monotonic;
  // The wall clock falls a whole day behind the monotonic one only when
  // midnight has passed (a clock change moves it by an hour).
  if (elapsed - wall_elapsed(st, timer) > DAY_SECONDS / 2) {
    while (elapsed - wall_elapsed(st, timer) > DAY_SECONDS / 2) {
      st.timer_carry += DAY_SECONDS - st.session_start;
      st.session_start = 0;
    }
    s.clock_anchor = 0.0;
    write_status_log(s);
  }
  st.online_seconds = whole_seconds(elapsed);
}

bool call_crossed_midnight(const Session& s) { return s.st.session_start == 0; }

int seconds_on_line_today(Session& s) {
  if (!call_crossed_midnight(s)) return s.st.online_seconds;
  return std::min(s.st.online_seconds, whole_seconds(timer_seconds(s)));
}

void wait_seconds(Session& s, double seconds) {
  double end = s.clock.monotonic() + seconds;
  for (;;) {
    double left = end - s.clock.monotonic();
    if (left <= 0) return;
    s.clock.sleep(left);
  }
}

void check_time_limit(Session& s) {
  auto& st = s.st;
  st.time_exceeded = FALSE_FLAG;
  if (has_right(st.access_word, RIGHT_NO_TIME_LIMIT)) return;
  update_online_seconds(s);
  st.minutes_used = static_cast<int>(std::lround(st.online_seconds / 60.0)) + st.minutes_before;
  int left = st.time_limit - st.minutes_used;
  if (left >= 0 && left < 6) {
    print_text(s, "\r\n" + bright_red(s) + "Auto Logoff in" + number_as_printed(left) + " minute" +
                      (left > 1 ? "s" : ""));
    print_line(s, ".");
  }
  if (st.minutes_used > st.time_limit) {
    print_line(s, "\r\n" + bright_red(s) + "Daily time limit exceeded!" + "\r\n");
    ring_bell(s);
    wait_seconds(s, 3);
    ring_bell(s);
    st.time_exceeded = TRUE_FLAG;
    st.orderly_logoff = 1;
  }
}

void end_call_if_time_is_up(Session& s) {
  check_time_limit(s);
  if (s.st.time_exceeded) end_call(s);
}

void show_time_left_prefix(Session& s) {
  auto& st = s.st;
  update_online_seconds(s);
  st.minutes_used = st.online_seconds / 60 + st.minutes_before;
  st.minutes_left = st.time_limit - st.minutes_used;
  Text tag = "[";
  if (st.minutes_left < 0) {
    tag = "[+";
    st.minutes_left = -st.minutes_left;
  }
  st.minutes_word = st.minutes_left == 1 ? " min" : " mins";
  tag += plain_number(st.minutes_left) + st.minutes_word + "]";
  st.prompt_prefix = st.ansi_mode == 1 ? "\x1b[0;1;37;44m" + tag + "\x1b[0;1;33;40m" : tag;
  st.prompt_prefix += " ";
  if (is_sysop_session(s)) return;
  take_up_access_upgrade(s);
  show_new_mail_notice(s);
}

namespace {

// The seconds since `start` are not charged; returns them.
int credit_time_since(Session& s, int start) {
  auto& st = s.st;
  update_online_seconds(s);
  int halted = st.online_seconds - start;
  st.halted_seconds += halted;
  st.time_limit += halted / 60;
  return halted;
}

}  // namespace

void credit_chat_time(Session& s) {
  const int chat = credit_time_since(s, s.st.chat_start_seconds);
  // A chat inside the writing of a message is credited here once: the
  // writing's own time starts that much later.
  s.st.message_start_seconds += chat;
}

void start_writing_time(Session& s) {
  update_online_seconds(s);
  s.st.message_start_seconds = s.st.online_seconds;
}

void credit_writing_time(Session& s) { (void)credit_time_since(s, s.st.message_start_seconds); }

}  // namespace tw
