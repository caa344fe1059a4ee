// The waiting screen: the box of the day's statistics, redrawn at a random
// place every minute, and the wait for a call, a local key or the daily
// event.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "core/config_items.h"
#include "core/control.h"
#include "core/daily_event.h"
#include "core/errors.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/stats.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "logon/tarnwave.h"
#include "platform/board_files.h"

namespace tw {

namespace {

constexpr double LAST_SECOND_OF_DAY = 86399.0;

Text blanks(long n) { return Text(static_cast<std::size_t>(std::max(0L, n)), ' '); }

long length(const Text& t) { return static_cast<long>(t.size()); }

// The key as the board names it: one character, or NUL and the scan code
// of an extended key.
Text key_text(const Key& k) {
  if (k.extended()) return Text{'\0', static_cast<char>(k.scan)};
  return Text(1, static_cast<char>(k.code));
}

}  // namespace

void count_sysop_mail(Session& s) {
  s.st.mailbox_count = 0;
  s.st.last_error = 0;
  // The sysop's letters are 0000.001 upwards; the count stops at the first
  // letter that cannot be opened, whatever the reason.
  for (int n = 1; n <= 999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "\\0000.%03d", n);
    if (!files::exists(mail_dir(s.st) + name)) break;
    ++s.st.mailbox_count;
  }
  try {
    read_status_log(s);
  } catch (const BoardError&) {
  }
  s.st.last_error = 0;
}

Text used_today_text(Session& s, double minutes) {
  const long m = std::max(0L, std::lround(minutes));
  s.st.hours_word = (m >= 60 && m <= 119) ? "hour" : "hrs";
  s.st.minutes_word = (m % 60 == 1) ? "min" : "mins";
  return number_as_printed(m / 60) + " " + s.st.hours_word + number_as_printed(m % 60) + " " + s.st.minutes_word;
}

Text usage_text(double minutes, double seconds_since_midnight) {
  // Just after midnight there is no elapsed day to measure against.
  const long percent = seconds_since_midnight < 1.0 ? 0 : std::lround(minutes * 6000.0 / seconds_since_midnight);
  return number_as_printed(percent) + "%";
}

void draw_waiting_box(Session& s, Tarnwave& tw) {
  const Text& E = s.st.esc_bracket;
  // STATUS.LOG as the file holds it: the last caller's name among it.
  std::vector<Text> L;
  for (const Text& t : s.st.status_texts) L.push_back(screen_safe_text(t));
  clear_screen(s);
  local_write(s, E + std::to_string(tw.box_row) + ";1H" + s.st.crlf);
  update_online_seconds(s);

  const double minutes = text_real_value(trim_and_squeeze(L[11]));
  const Text used = used_today_text(s, minutes);
  const Text usage = usage_text(minutes, timer_seconds(s));
  const Text status = s.st.port_number == 0 ? " Waiting for User " : " Waiting for Call ";
  tw.message_column = tw.box_column + 21 - static_cast<int>(L[12].size());

  const Text& name = board_name(s.st);
  const long front = length(name) / 2;
  const long back = length(name) - front;
  Text clock = s.st.time_now;
  if (clock.size() == 7) clock = " " + clock;

  const Text value = E + "0;1;33;40m";
  const Text label = E + "0;1;36;44m";
  // Two values of a row fill 29 columns between them.
  auto row = [&](const char* left_label, const Text& first, long first_len, const Text& second,
                 const char* right_label, const Text& tail) {
    return label + left_label + value + first + blanks(29 - first_len - length(second)) + value + second +
           label + right_label + tail;
  };
  const Text rows[9] = {
      E + "0;1;37;44m" + blanks(3) + s.st.today + blanks(16 - front) + E + "0;1;32;44m" + name + E +
          "0;1;37;44m" + blanks(15 - back) + clock + blanks(4) + value,
      row(" Last Caller:", L[2], length(L[2]), L[7], ":Today Posts ", value + " "),
      row("   LC Logoff:", L[3], length(L[3]), L[8], ":Today Reads ", value + " "),
      row("  LC Minutes:", L[4], length(L[4]), L[9], ":Today UL's  ", value + " "),
      row("  Used Today:", used.substr(1), length(used) - 1, L[10], ":Today DL's  ", value + " "),
      row("   Usage (%):", usage.substr(1), length(usage) - 1, L[5], ":Total Calls ", value + " "),
      row("   New Users:", L[12], length(L[12]), L[6], ":Today Calls ", value + " "),
      row("    HD Space:", s.st.work_lines[50], length(s.st.work_lines[50]), number_as_printed(s.st.mailbox_count),
          ":Mail Waiting", value),
      E + "0;7;37;40m " + local_sysop_key(s.st) + " " + label + " for Sysop Menu" + E + "0;1;33;44m" + " " + status +
          blanks(5) + E + "0;7;37;40m " + local_logon_key(s.st) + " " + label + " to Log On" + E + "0;1;30;40m",
  };
  for (const Text& r : rows) local_write(s, blanks(tw.box_column) + r + s.st.crlf);

  refresh_date_text(s);
  tw.last_minute_text = s.st.time_now;
}

bool daily_event_due(Session& s, Tarnwave& tw) {
  // The date and the second of one reading: read apart, they can fall on
  // both sides of midnight.
  const WallTime w = s.clock.wall();
  const double now = std::floor(w.seconds);
  const Text date = std::to_string(w.year * 10000 + w.month * 100 + w.day);
  bool due = false;
  if (tw.event_watch_started) {
    if (date != tw.event_watch_date)
      due = tw.event_watch_date != tw.event_done_date;  // midnight passed while the loop was busy
    else
      due = tw.event_watch_seconds < LAST_SECOND_OF_DAY && now >= LAST_SECOND_OF_DAY;
  } else if (tw.event_ran && now >= LAST_SECOND_OF_DAY) {
    // NIGHTRUN was quick: the board is back before the midnight after
    // the event it has just run.
    tw.event_done_date = date;
  }
  tw.event_watch_started = true;
  tw.event_watch_date = date;
  tw.event_watch_seconds = now;
  return due;
}

void show_waiting_screen(Session& s, Tarnwave& tw) {
  draw_waiting_box(s, tw);
  for (;;) {
    refresh_date_text(s);
    if (s.st.time_now != tw.last_minute_text) {
      count_sysop_mail(s);
      tw.random.seed(static_cast<unsigned>(s.clock.wall().seconds * 1000.0));
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      const int spare_rows = std::max(0, s.st.screen_lines - 10);
      tw.box_row = 1 + static_cast<int>(unit(tw.random) * spare_rows);
      tw.box_column = 1 + static_cast<int>(unit(tw.random) * 19);
      draw_waiting_box(s, tw);
    }
    if (daily_event_due(s, tw)) run_daily_event(s);

    const bool port = s.st.port_number > 0;
    const int status = port ? (s.line.modem_status() & s.st.carrier_bits) : 0;
    const auto key = s.console.read_key();
    tw.waiting_key = (key && key->source == KeySource::Local) ? key_text(*key) : Text();
    const Text& wk = tw.waiting_key;

    if (!wk.empty() && ((!local_logon_key(s.st).empty() && wk == local_logon_key(s.st)) ||
                        (!local_sysop_key(s.st).empty() && wk == local_sysop_key(s.st))))
      answer_call(s, tw);
    if (!wk.empty() && wk == s.st.shutdown_key) {
      local_write(s, s.st.esc_bracket + "0;37;40m" + s.st.crlf);
      throw ShutdownTransfer{};
    }
    if (port && (status == 128 || (!wk.empty() && wk.back() == '?') || s.line.bytes_waiting() > 0)) {
      // What waits at the port stays there for the speed detection.
      send_modem_escape(s, modem_escape_command(s.st));
      send_modem_command(s, modem_answer_command(s.st));
      tw.waiting_key.clear();
      answer_call(s, tw);
    }
    if (!key) {
      // Nothing to do until a key, a ring, the next second or half of it.
      const double t = s.clock.wall().seconds;
      const double to_next_second = 1.0 - (t - std::floor(t));
      const std::array<int, 2> fds{s.console.readable_fd(), port ? s.line.readable_fd() : -1};
      s.clock.wait_readable(std::span<const int>(fds), std::clamp(to_next_second, 0.05, 0.5));
    }
  }
}

}  // namespace tw
