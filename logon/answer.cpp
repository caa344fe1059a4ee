// Answering a call: a local log-on, the sysop's own session, or a modem
// call with its carrier wait and speed detection; then the colour
// question, BAUD.DAT and the welcome screen.
#include <algorithm>
#include <array>
#include <span>

#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "logon/tarnwave.h"
#include "platform/board_files.h"

namespace tw {

namespace {

// Loads the sysop's record, fills the session from it and hands over to SYSOP. It is declared
// noreturn, so hang_up and start_fresh have to end the run in the failure branches; if either came
// back, the code below would go on with an unfilled record.
[[noreturn]] void start_sysop_session(Session& s) {
  if (!program_exists(s, "SYSOP.EXE")) {
    show_invalid_command(s);
    hang_up(s);
  }
  UserRecord rec;
  const auto lines = files::read_lines(board_file(s, "SYSOPUF.DAT"));
  // The order of these tests matters: front() is reached only once the line count is known to be
  // at least USER_RECORD_LINES, and rec is filled only by the last one.
  if (!lines || lines->size() < USER_RECORD_LINES || lines->front().empty() || !read_sysop_record(s, rec)) {
    // Never log the sysop on with empty lines: the end of the session
    // would save them over his record.
    local_write(s, s.st.crlf + bright_red(s) + "SYSOPUF.DAT is missing or damaged; the sysop cannot log on." +
                       s.st.crlf);
    append_error_log(s, ERR_INPUT_PAST_END);
    wait_seconds(s, 3);
    start_fresh(s, "TARNWAVE.EXE");
  }
  s.st.caller_name = sysop_name(s.st);
  s.st.sysop_session = TRUE_FLAG;
  s.logged_on = true;
  flush_input(s);
  // Fills caller_lines, which every L[...] below reads, so it has to come before them. The sysop
  // goes in as record number 0.
  take_user_record(s, 0, rec);
  auto& L = s.st.caller_lines;
  s.st.time_limit = static_cast<int>(text_value(L[UserLine::DailyTimeLimit]));
  s.st.minutes_before = 0;
  s.st.auto_pause = text_value(L[UserLine::AutoPauseChoice]) != 0 ? 1 : 0;
  // A stored number outside 0 to 4 is pulled to the nearer end: 7 becomes 4 and -2 becomes 0.
  s.st.protocol = std::clamp(static_cast<int>(text_value(L[UserLine::DefaultProtocol])), 0, 4);
  s.st.in_name_prompt = 0;
  s.st.access_word = static_cast<int>(text_value(L[UserLine::MessageLevel]));
  s.st.transfer_access = static_cast<int>(text_value(L[UserLine::TransferLevel]));
  L[UserLine::CallCount] = plain_number(text_value(L[UserLine::CallCount]) + 1);
  clear_screen(s);
  show_status_line(s);
  hand_over(s, "SYSOP");
}

// Reads the modem's result digits for up to five seconds.
void detect_speed(Session& s) {
  // Bytes are gathered over all passes, so a code split between two arrivals, "1" and then "0", is
  // still matched as "10".
  Text reply;
  const double mark = s.clock.monotonic();
  const std::array<int, 1> fds{s.line.readable_fd()};
  for (;;) {
    for (int b = s.line.read_byte(); b >= 0; b = s.line.read_byte()) reply.push_back(static_cast<char>(b));
    const Text speed = speed_from_reply(reply);
    if (!speed.empty()) {
      line_speed(s.st) = speed;
      return;
    }
    // Set on each pass without a match, so 2400 is what stands when the five seconds run out.
    line_speed(s.st) = "2400";
    const double left = mark + 5.0 - s.clock.monotonic();
    if (left <= 0) return;
    // Wakes when bytes arrive, or after half a second at most; with 0.2 seconds left it waits no
    // longer than 0.2. The loop then reads once more before it gives up.
    s.clock.wait_readable(std::span<const int>(fds), std::min(left, 0.5));
  }
}

}  // namespace

// The order of the tests decides, not the position in the reply: "105" gives 2400 because "10" is
// looked for first. A lone "1" gives the empty text, which keeps detect_speed waiting for more.
Text speed_from_reply(const Text& reply) {
  if (reply.find("10") != Text::npos) return "2400";
  if (reply.find('5') != Text::npos) return "1200";
  if (reply.find('2') != Text::npos) return "0300";
  return {};
}

// Moves the cursor and writes on the local screen only. With box_row 5 and message_column 30 the
// text starts at row 14, column 30.
void show_box_message(Session& s, const Tarnwave& tw, const Text& text) {
  local_write(s, s.st.esc_bracket + std::to_string(tw.box_row + 9) + ";" + std::to_string(tw.message_column) + "H" +
                     text);
}

// An empty waiting_key means a modem call; any other value means a key was pressed locally, and no
// carrier or speed check is made. Both branches meet again at the colour question.
void answer_call(Session& s, Tarnwave& tw) {
  const Text& E = s.st.esc_bracket;
  if (files::exists(board_file(s, "TMP."))) files::remove_file(board_file(s, "TMP."));
  refresh_date_text(s);
  s.st.logon_time_text = s.st.time_now;
  s.st.logon_clock = clock_hours_minutes(s);
  start_call_clock(s);
  update_online_seconds(s);

  const bool local_key = !tw.waiting_key.empty();
  if (local_key) {
    show_box_message(s, tw, E + "0;1;37;44m  LOCAL INTERRUPT  " + E + "0;1;36m");
    wait_seconds(s, 0.5);
    s.st.local_session = TRUE_FLAG;
    s.st.key_timeout = 1800;
    s.st.page_length = s.st.screen_lines - 3;
    // The busy string goes as it stands, in one piece, as before the daily event.
    if (s.st.port_number > 0) s.line.write(modem_busy_command(s.st) + "\r");
    wait_seconds(s, 1);
    flush_input(s);
    // Does not come back for the sysop's key, so the rest of the function serves ordinary callers
    // only.
    if (tw.waiting_key == local_sysop_key(s.st)) start_sysop_session(s);
  } else {
    show_box_message(s, tw, E + "0;1;5;7;37;44m  CALL ANSWERED   " + E + "0;1;36m");
    check_carrier(s);
    while (!s.st.carrier_present && s.st.online_seconds < 30) {
      s.clock.sleep(0.1);
      check_carrier(s);
      // Refreshes the count that the loop tests; without it the 30-second limit could not end the
      // wait.
      update_online_seconds(s);
    }
    if (!s.st.carrier_present) {
      show_box_message(s, tw, E + "0;1;7;37;44m    NO CARRIER    " + E + "0;1;36;40m");
      wait_seconds(s, 2);
      hang_up(s);
    }
    wait_seconds(s, 1);
    s.st.caller_lines[UserLine::PhoneNumber] = "Remote";
    const long minimum = text_value(minimum_speed(s.st));
    // A speed above 2400 already in line_speed is kept, and the modem's digits are not read.
    if (text_value(line_speed(s.st)) <= 2400) detect_speed(s);

    const Text connect = "CONNECT " + line_speed(s.st);
    open_modem_port(s);
    s.st.local_session = FALSE_FLAG;
    show_box_message(s, tw, E + "0;1;33;44m   " + connect + "   ");
    // Tested after the detection, which may have changed the speed. With a minimum of 2400 a 1200
    // caller is turned away, while a caller at exactly 2400 stays.
    if (minimum > text_value(line_speed(s.st))) {
      clear_screen(s);
      print_line(s, "Sorry, " + board_name(s.st) + "doesn't support " + line_speed(s.st) + " baud....");
      wait_seconds(s, 4);
      hang_up(s);
    }
    if (upper_case_text(trim_and_squeeze(logon_message_program(s.st))) != "NO") {
      clear_screen(s);
      s.st.file_name = board_file(s, logon_message_file(s.st));
      show_caller_text_file(s);  // a program's output
    }
    wait_seconds(s, 7);
    clear_screen(s);
    flush_input(s);
    refresh_date_text(s);
    s.st.scratch_text = line_speed(s.st) + " baud connection at " + s.st.time_now + " on " + s.st.today;
    compute_centre_indent(s);
    // A negative pad converted to size_t would become a huge length, hence the floor of 0.
    print_line(s, Text(static_cast<std::size_t>(std::max(0, s.st.centre_pad)), ' ') + s.st.scratch_text);
    remote_write(s, "\a");
    wait_for_uart(s);
  }

  if (local_key) clear_screen(s);
  flush_input(s);
  print_text(s, s.st.crlf + Text(18, ' ') + "Would you like ANSI Color/Graphics (Y/n)? " + prompt_tail(s.st) + " ");
  s.st.default_yes = TRUE_FLAG;
  read_yes_no_abort(s);
  // Only a No turns colour off; an abort leaves it on, as Yes does.
  s.st.ansi_mode = s.st.answer_no ? 0 : 1;

  // A full disk must not end the call: only the archive viewer's
  // accounting reads BAUD.DAT, and without one it takes the call's speed.
  if (int err = files::write_atomic(board_file(s, "BAUD.DAT"), line_speed(s.st) + "\r\n")) {
    append_error_log(s, err);
    files::remove_file(board_file(s, "BAUD.DAT"));  // not the last call's speed
  }
  apply_ansi_setting(s);
  flush_input(s);
  clear_screen(s);

  s.st.auto_pause = 0;
  s.st.file_name = board_file(s, "ID" + s.st.display_ext);
  show_text_file(s);
  s.st.auto_pause = 1;
  // The name prompt hangs up when this reaches 3, so each call has to start from 0.
  tw.logon_tries = 0;
  log_on_caller(s, tw);
}

}  // namespace tw
