// Log-off command and hang-up sequence: the log-off screen, the good-bye,
// the modem hang-up and the bookkeeping of the call (CALLER.LOG, the
// caller's record, the message programs, STATUS.LOG), then a fresh start.
#include "core/hangup.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/command_line.h"
#include "core/config_items.h"
#include "core/daily_event.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/program.h"
#include "core/stats.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"
#include "platform/process.h"

namespace tw {

namespace {

std::function<void(Session&)>& log_off_mail_sender() {
  static std::function<void(Session&)> sender;
  return sender;
}

void send_mail_to_sysop(Session& s) {
  s.st.mail_recipient = sysop_name(s.st);
  if (log_off_mail_sender()) log_off_mail_sender()(s);
}

[[noreturn]] void go_to_main_menu_point(Session& s) {
  if (s.main_menu_point) s.main_menu_point(s);
  throw ResumeMenuTransfer{};
}

Text padded(Text t, std::size_t width) {
  if (t.size() < width) t.append(width - t.size(), ' ');
  return t;
}

bool setting_is_no(const Text& item) { return upper_case_text(trim_and_squeeze(item)) == "NO"; }

// --- the three entries --------------------------------------------------

void show_logoff_screen_steps(Session& s) {
  force_paging(s, 0);
  run_ending_step(s, [&] {
    s.st.file_name = board_file(s, "CB" + s.st.display_ext);
    show_text_file(s);
  });
  if (!setting_is_no(logoff_message_program(s.st))) {
    run_ending_step(s, [&] {
      print_line(s, s.st.crlf_twice);
      s.st.file_name = board_file(s, logoff_message_file(s.st));
      show_caller_text_file(s);  // a program's output
    });
  }
  run_ending_step(s, [&] {
    print_line(s, s.st.crlf + bright_magenta(s) + "   You logged in at " + s.st.logon_time_text);
    refresh_date_text(s);
    print_line(s, bright_cyan(s) + " Logging you out at " + s.st.time_now);
    update_online_seconds(s);
    print_line(s, bright_white(s) + "    Elapsed time is" + number_as_printed(s.st.online_seconds / 60) +
                      " mins" + number_as_printed(s.st.online_seconds % 60) + " secs.");
  });
}

void end_call_steps(Session& s) {
  if (s.st.caller_name.size() > 4 && s.st.orderly_logoff == 0 && s.st.in_name_prompt == 0 &&
      s.st.local_session == 0) {
    local_write(s, s.st.crlf_twice + bright_red(s) + "Lost Carrier" + s.st.crlf);
  }
  run_ending_step(s, [&] {
    print_line(s, s.st.crlf + goodbye_text(s.st));
    print_line(s, "");
    wait_for_uart(s);
  });
  wait_seconds(s, 2);
}

void hang_up_steps(Session& s) {
  run_ending_step(s, [&] { flush_input(s); });
  run_ending_step(s, [&] {
    drop_dtr(s);
    wait_seconds(s, 1);
    check_carrier(s);
    if (s.st.carrier_present) {
      send_modem_escape(s, modem_escape_command(s.st));
      send_modem_command(s, modem_hangup_command(s.st));
    }
  });
}

// --- the bookkeeping ------------------------------------------------------

bool call_is_recorded(const Session& s) {
  if (is_sysop_session(s)) return true;
  const auto len = static_cast<int>(s.st.caller_name.size());
  if (len < s.st.user_field_min[UserLine::UserName] || len > s.st.user_field_max[UserLine::UserName]) return false;
  return s.st.caller_record_number != 0 && s.st.in_name_prompt == 0;
}

void write_caller_log(Session& s) {
  local_write(s, bright_yellow(s) + "Updating Caller Log... ");
  NewestFirstLog log;
  log.name = board_file(s, "CALLER.LOG");
  log.keep = static_cast<std::size_t>(s.st.log_keep_lines > 0 ? s.st.log_keep_lines : 100) + 1;
  if (const int error = rewrite_newest_first(s, log, [&] { return caller_log_line(s); }))
    (void)append_error_log(s, error, "CALLER.LOG not written");
  local_write(s, s.st.crlf);
}

void save_caller_record(Session& s) {
  settle_caller_record(s, s.st.saved_auto_pause);
  local_write(s, s.st.crlf_twice + bright_blue(s) + "Updating " + s.st.caller_name + "'s user file... " +
                     s.st.crlf);
  UserRecord rec = caller_record(s);
  int err = 0;
  if (is_sysop_session(s)) {
    err = write_sysop_record(s, rec);
  } else {
    if (is_guest_caller(s)) {
      // The shared guest record starts every call afresh.
      rec.line(UserLine::AutoPauseChoice) = "1";
      for (int k = 1; k <= 10; ++k) rec.line(UserLine::last_read(k)) = "0";
    }
    files::RecordFile f = open_user_file(s);
    err = write_user_record(s, f, s.st.caller_record_number, rec);
  }
  local_write(s, s.st.crlf);
  if (err) throw BoardError(err);
}

void run_message_program(Session& s, const Text& program, const Text& file, const char* what) {
  local_write(s, s.st.esc_bracket + "2J");
  local_write(s, s.st.crlf + bright_yellow(s) + "Shelling to " + program + what + s.st.crlf);
  const std::string out = board_file(s, file);
  files::remove_file(out);
  proc::run_shell(board_command_line(s, program), files::resolve(out), true);
  local_write(s, s.st.esc_bracket + "2J");
}

void run_message_programs(Session& s) {
  if (!item_contains(online_update_switch(s.st), "N")) return;
  if (!setting_is_no(logon_message_program(s.st)))
    run_ending_step(s, [&] {
      run_message_program(s, logon_message_program(s.st), logon_message_file(s.st),
                          " and updating logon message");
    });
  if (!setting_is_no(logoff_message_program(s.st)))
    run_ending_step(s, [&] {
      run_message_program(s, logoff_message_program(s.st), logoff_message_file(s.st),
                          " and updating logoff message");
    });
}

void update_statistics(Session& s) {
  local_write(s, s.st.crlf + bright_cyan(s) + "Updating System Statistic's Log... ");
  read_status_log(s);  // the file as it stands now
  refresh_date_text(s);
  update_online_seconds(s);
  s.st.call_minutes = s.st.online_seconds / 60;
  s.st.status_texts[StatusLine::LastCallerLogoff] = s.st.time_now;
  s.st.status_texts[StatusLine::LastCallerMinutes] = plain_number(s.st.call_minutes);
  s.st.status_texts[StatusLine::LastCaller] = s.st.caller_name;
  s.st.status_values[StatusLine::MinutesToday] += s.st.call_minutes;
  const double since_midnight = timer_seconds(s) / 60.0;
  double& minutes_today = s.st.status_values[StatusLine::MinutesToday];
  if (minutes_today > since_midnight) minutes_today = since_midnight;
  write_status_log(s);
  local_write(s, s.st.crlf + s.st.crlf);
}

// Steps 2-9 of the bookkeeping; false when the call is an application
// awaiting validation (a caller-log line only).
bool record_call_steps(Session& s) {
  run_ending_step(s, [&] { write_caller_log(s); });
  for (auto& l : s.st.editor_lines) l.clear();
  if (s.st.access_word == -1) return false;
  run_ending_step(s, [&] { save_caller_record(s); });
  run_message_programs(s);
  run_ending_step(s, [&] { update_statistics(s); });
  return true;
}

[[noreturn]] void finish_recorded_call(Session& s) {
  // Midnight by the date: the online clock sets session_start to 0 when a
  // day has passed; a clock set back an hour is no new day.
  update_online_seconds(s);
  if (call_crossed_midnight(s)) run_daily_event(s);
  start_fresh(s, board_dir(s.st) + "\\TARNWAVE.EXE");
}

// A step of the bookkeeping part: the line is gone already, so a lost
// carrier noticed inside it changes nothing.
void bookkeeping_step(const std::function<void()>& step) {
  try {
    step();
  } catch (const HangUpTransfer&) {
  }
}

}  // namespace

void set_log_off_mail_sender(std::function<void(Session&)> sender) {
  log_off_mail_sender() = std::move(sender);
}

void settle_caller_record(Session& s, int paging_choice) {
  auto& L = s.st.caller_lines;
  L[UserLine::LastCallDate] = s.st.today;
  update_online_seconds(s);
  L[UserLine::DefaultProtocol] = plain_number(s.st.protocol);
  const int charged = std::max(0, s.st.online_seconds - s.st.halted_seconds);
  // Line 18 holds the minutes of the day on line 12: after midnight the
  // minutes before it belong to the day before.
  const int before = call_crossed_midnight(s) ? 0 : static_cast<int>(text_value(L[UserLine::DailyMinutesUsed]));
  s.st.minutes_before = std::min(charged, seconds_on_line_today(s)) / 60 + before;
  L[UserLine::DailyMinutesUsed] = plain_number(s.st.minutes_before);
  L[UserLine::AutoPauseChoice] = plain_number(paging_choice);
}

UserRecord caller_record(const Session& s) {
  UserRecord rec;
  for (int n = 1; n <= UserLine::LastHeadLine; ++n) rec.line(n) = s.st.caller_lines[static_cast<std::size_t>(n)];
  for (int k = 1; k <= 10; ++k)
    rec.line(UserLine::last_read(k)) = plain_number(s.st.last_read[static_cast<std::size_t>(k)]);
  return rec;
}

Text clock_hours_minutes(Session& s) {
  const double t = s.clock.wall().seconds;
  const int whole = static_cast<int>(t);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", (whole / 3600) % 24, (whole / 60) % 60);
  return buf;
}

Text caller_log_line(Session& s) {
  update_online_seconds(s);
  const Text& city = s.st.caller_lines[UserLine::City];
  Text line = padded(s.st.caller_name, 20);
  line += padded(city.substr(0, 16) + ", " + s.st.caller_lines[UserLine::State], 20);
  line += s.st.logon_clock + "/" + clock_hours_minutes(s);
  line += "  " + s.st.today + "  " + line_speed(s.st) + "  ";
  Text minutes = std::to_string(s.st.online_seconds / 60);
  if (minutes.size() > 3) minutes = minutes.substr(minutes.size() - 3);
  line += padded(Text(), 3 - minutes.size()) + minutes;
  return line;
}

void run_ending_step(Session& s, const std::function<void()>& step) {
  try {
    step();
  } catch (const BoardError& e) {
    append_error_log(s, e.number);
  } catch (const ResumeMenuTransfer&) {
    // The trap has shown and logged the error; there is no menu to return to.
  } catch (const HandOverTransfer&) {
    // The trap's restart: the rest of the ending still runs, and ends in one.
  } catch (const std::exception&) {
  }
}

void confirm_log_off(Session& s) {
  s.st.orderly_logoff = 1;
  s.st.saved_auto_pause = caller_paging_choice(s);
  if (is_guest_caller(s) || is_sysop_session(s)) show_logoff_screen(s);
  if (s.st.new_caller) {
    print_line(s, s.st.crlf_twice + bright_yellow(s) + "New Users MUST leave Sysop mail to be validated");
    send_mail_to_sysop(s);
    show_logoff_screen(s);
  }
  print_text(s, s.st.crlf + bright_red(s) + "Log off - " + bright_cyan(s) + logoff_prompt(s.st) + " " +
                    bright_yellow(s) + "(N/y/abort)? " + bright_cyan(s) + prompt_tail(s.st) + " ");
  s.st.default_yes = FALSE_FLAG;
  read_yes_no_abort(s);
  if (s.st.bad_answer) go_to_main_menu_point(s);
  if (s.st.answer_yes) send_mail_to_sysop(s);
  show_logoff_screen(s);
}

void show_logoff_screen(Session&) { throw HangUpTransfer(HangUpEntry::LogoffScreen); }
void end_call(Session&) { throw HangUpTransfer(HangUpEntry::Goodbye); }
void hang_up(Session&) { throw HangUpTransfer(HangUpEntry::ModemHangUp); }

void record_call(Session& s) {
  if (s.call_recorded || !call_is_recorded(s)) return;
  s.call_recorded = true;
  bool complete = false;
  bookkeeping_step([&] { complete = record_call_steps(s); });
  if (complete) finish_recorded_call(s);
}

void run_hang_up_sequence(Session& s, HangUpEntry entry) {
  // The call ends for the caller too: a sysop tool's shut line opens again
  // for the log-off screen and the good-bye.
  s.line_shut = false;
  s.in_sysop_tool = false;
  // The caller's paging choice as it stood when the call began to end (not
  // what a program set for its own screens); the log-off screen switches
  // paging off, and a line lost during it must not make that the saved
  // choice.
  s.st.saved_auto_pause = caller_paging_choice(s);
  // A lost line moves on to the modem hang-up, never back.
  HangUpEntry stage = entry;
  if (stage == HangUpEntry::LogoffScreen) {
    try {
      show_logoff_screen_steps(s);
      stage = HangUpEntry::Goodbye;
    } catch (const HangUpTransfer& h) {
      stage = h.entry == HangUpEntry::LogoffScreen ? HangUpEntry::Goodbye : h.entry;
    }
  }
  if (stage == HangUpEntry::Goodbye) {
    try {
      end_call_steps(s);
    } catch (const HangUpTransfer&) {
    }
  }
  bookkeeping_step([&] { hang_up_steps(s); });
  if (s.st.caller_name.size() > 4) record_call(s);
  start_fresh(s, "TARNWAVE.EXE");
}

}  // namespace tw
