// The read-only screens: the caller log, the caller's and the board's
// statistics side by side, and yesterday's statistics.
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/config_items.h"
#include "core/display.h"
#include "core/output.h"
#include "core/records.h"
#include "core/stats.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/editor.h"
#include "mainmenu/main_menu.h"
#include "platform/board_files.h"

namespace tw {

namespace {

constexpr std::size_t kLeftColumn = 41;
constexpr int kMinutesPerDay = 1440;

// One row: the left column padded, then the right column; `right` runs
// its own line end.
void stats_row(Session& s, const Text& left, const std::function<void()>& right) {
  // The left text travels through the shared scratch_text, because pad_left_column works on that
  // field and takes no text of its own. Whatever scratch_text held before is lost.
  s.st.scratch_text = left;
  pad_left_column(s);
  print_text(s, bright_yellow(s) + s.st.scratch_text);
  right();
}

// The plain form for a finished text. It supplies colour and line end, so an empty right text
// still ends the row.
void stats_row(Session& s, const Text& left, const Text& right) {
  stats_row(s, left, [&] { print_line(s, bright_cyan(s) + right); });
}

// Halves round away from zero (29.5 becomes 30), and a negative count becomes 0.
long rounded_minutes(double minutes) { return std::max(0L, std::lround(minutes)); }

}  // namespace

void show_caller_log(Session& s) {
  auto& st = s.st;
  print_line(s, st.crlf + Text(33, ' ') + bright_cyan(s) + "Caller Log" + bright_blue(s) + st.crlf);
  show_abort_hint(s);
  print_line(s, st.crlf + bright_yellow(s) + "User Name" + Text(11, ' ') + "From" + Text(19, ' ') +
                    "On/Off       Date    Baud  Mins");
  // The colour change comes after the rule so that the log's text starts in cyan.
  print_text(s, normal_yellow(s) + rule_text(s, 75) + bright_cyan(s));
  st.file_name = board_file(s, "CALLER.LOG");
  show_caller_text_file(s);  // callers' names and cities
}

void pad_left_column(Session& s) {
  Text& t = s.st.scratch_text;
  // "Date      : 15 Mar 92" has 21 characters and gets 20 blanks. A longer text is not cut; it
  // pushes the right column along.
  if (t.size() < kLeftColumn) t.append(kLeftColumn - t.size(), ' ');
}

void show_system_stat_line(Session& s, int k) {
  const auto K = static_cast<std::size_t>(k);
  // Takes the number from status_values, whereas the system() helper of the statistics screen
  // takes the text from status_texts.
  print_line(s, bright_cyan(s) + s.st.stat_labels[K] + status_number_text(s.st.status_values[K]));
}

// 61 gives "1 hour 1 min", 125 gives "2 hrs 5 mins" and 0 gives "0 hrs 0 mins". number_as_printed
// brings its own leading blank, so none is added after the hours word.
Text minutes_today_text(Session& s, long minutes) {
  const long m = std::max(0L, minutes);
  s.st.hours_word = (m >= 60 && m <= 119) ? "hour" : "hrs";
  s.st.minutes_word = (m % 60 == 1) ? "min" : "mins";
  return std::to_string(m / 60) + " " + s.st.hours_word + number_as_printed(m % 60) + " " + s.st.minutes_word;
}

void show_user_and_system_stats(Session& s) {
  auto& st = s.st;
  const auto& L = st.caller_lines;
  const auto& labels = st.user_field_labels;
  write_status_log(s);
  refresh_date_text(s);
  print_line(s, st.crlf + bright_yellow(s) + "Your User Stats: " + Text(24, ' ') + bright_cyan(s) + st.today +
                    " System Stat's: " + bright_cyan(s) + st.crlf);

  // STATUS.LOG and the caller's record as their files hold them.
  auto system = [&](int k) {
    // Only the stored text goes through screen_safe_text; the label is used as it stands.
    return st.stat_labels[static_cast<std::size_t>(k)] + screen_safe_text(st.status_texts[static_cast<std::size_t>(k)]);
  };
  stats_row(s, screen_safe_text("From      : " + L[UserLine::City] + ", " + L[UserLine::State]), system(StatusLine::LastCaller));
  for (int k = 12; k <= 17; ++k)
    stats_row(s, labels[static_cast<std::size_t>(k)] + screen_safe_text(L[static_cast<std::size_t>(k)]), system(k - 9));

  show_online_clock(s);
  const long call_minutes = text_value(st.clock_minutes);
  // Minutes of earlier calls plus this one: 20 before and a clock at 7:30 show as 27:30. The label
  // ends without a blank because number_as_printed supplies it; the next row joins the clock text
  // directly and so has the blank in its label.
  stats_row(s, "Time Used :" + number_as_printed(st.minutes_before + call_minutes) + ":" + st.clock_seconds,
            [&] { show_system_stat_line(s, StatusLine::UploadsToday); });
  stats_row(s, "This Call : " + st.clock_minutes + ":" + st.clock_seconds,
            [&] { show_system_stat_line(s, StatusLine::DownloadsToday); });

  // The day's caller minutes with this call, never more than the day has
  // had so far.
  update_online_seconds(s);
  const double since_midnight = timer_seconds(s);
  long m = rounded_minutes(st.status_values[StatusLine::MinutesToday] + st.online_seconds / 60.0);
  // Half an hour after midnight, 50 stored minutes and 10 online make 60, which is cut to 30. Only
  // in this case is the shared value overwritten; otherwise the sum is just shown.
  if (static_cast<double>(m) > since_midnight / 60.0) {
    m = rounded_minutes(since_midnight / 60.0);
    st.status_values[StatusLine::MinutesToday] = static_cast<double>(m);
  }
  // The leading blank in " Disabled" matches the one number_as_printed puts before a limit.
  const Text limit = has_right(st.access_word, RIGHT_NO_TIME_LIMIT) ? Text(" Disabled") : number_as_printed(st.time_limit);
  stats_row(s, "Time Limit:" + limit, st.stat_labels[StatusLine::MinutesToday] + minutes_today_text(s, m));
  // Minutes times 60 seconds times 100 percent gives the factor 6000: 360 minutes at noon are
  // 2160000 / 43200 = 50. In the first second of the day the result is set to 0, which avoids
  // dividing by zero.
  const long usage = since_midnight < 1.0 ? 0 : std::lround(static_cast<double>(m) * 6000.0 / since_midnight);
  stats_row(s, "Time      : " + st.time_now, "Useage (%) :" + number_as_printed(usage) + "%");
  stats_row(s, "Date      : " + st.today, system(StatusLine::NewUsersToday));
  stats_row(s, Text("AutoPause : ") + (st.auto_pause != 0 ? "On" : "Off"), Text());
  // The range test guards the name table: a protocol number outside 1 to 4 must not be used as an
  // index.
  const Text protocol = st.protocol >= 1 && st.protocol <= 4 ? st.protocol_names[static_cast<std::size_t>(st.protocol)] : Text("None Chosen");
  // The line end passed as right text comes on top of the row's own and leaves an empty line
  // before the access lines.
  stats_row(s, "Protocol  : " + protocol, st.crlf);

  // The tests are independent, so one caller can get several of these lines.
  auto access_line = [&](bool holds, const Text& text) {
    if (holds) print_line(s, bright_green(s) + text);
  };
  access_line(st.access_word == 0 || st.access_word == 1, "Limited System Access.");
  access_line(has_right(st.access_word, MESSAGE_BASE_BITS), "Message Base Access.");
  access_line(st.transfer_access != 0, "Transfer Section Access.");
  // These are comparisons of size, not tests of single bits as in has_right.
  access_line(st.access_word >= 511 && st.transfer_access >= 2047, "Full User Access");
  access_line(has_right(st.access_word, RIGHT_SYSOP), st.right_names[5] + ".");
}

void show_yesterday_stats(Session& s) {
  auto& st = s.st;
  st.last_error = 0;
  const auto lines = files::read_lines(board_file(s, "YESTRDAY.LOG"));
  if (!lines) {
    print_line(s, st.crlf + not_found_text(st));
    return;
  }
  // A short or damaged file shows its missing figures empty.
  for (int k = 1; k <= 12; ++k)
    st.editor_lines[static_cast<std::size_t>(k)] =
        k <= static_cast<int>(lines->size()) ? (*lines)[static_cast<std::size_t>(k - 1)] : Text();
  // The figures are borrowed space in the message editor's buffer, numbered from 1 like the lines
  // of the file. Y refers to that buffer and does not copy it, so the clearing at the end must
  // stay behind the last print.
  const auto& Y = st.editor_lines;
  const long minutes = rounded_minutes(text_real_value(Y[11]));
  print_line(s, st.crlf + "Yesterdays Stat's: " + st.crlf);
  print_line(s, "Calls    : " + Y[6]);
  print_line(s, "Posts    : " + Y[7]);
  print_line(s, "Reads    : " + Y[8]);
  print_line(s, "Uploads  : " + Y[9]);
  print_line(s, "Downloads: " + Y[10]);
  print_line(s, "Time Used:" + number_as_printed(minutes / 60) + " hrs" + number_as_printed(minutes % 60) + " mins");
  // A share of the full day, rounded down by the integer division: 725 minutes show as 12 hrs 5
  // mins and 72500 / 1440 = 50%.
  print_line(s, "Useage   :" + number_as_printed(minutes * 100 / kMinutesPerDay) + "%");
  print_line(s, "New Users: " + Y[12]);
  clear_editor_buffer(s);
}

}  // namespace tw
