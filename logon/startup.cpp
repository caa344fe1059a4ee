// TARNWAVE's start: the sign-up entry from MAIN, or the full start-up
// (re-sort check, configuration, stale files, scratch directory, free
// space, the sysop's mail, the port, the start-up command and the modem).
#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <cstdlib>
#include <span>

#include "core/command_line.h"
#include "core/config.h"
#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "logon/tarnwave.h"
#include "platform/board_files.h"
#include "platform/process.h"
#include "utils/arguments.h"

namespace tw {

namespace {

// Brings the board from program start to the waiting screen, or takes a guest from MAIN straight
// into the application. run_startup first restores a missing user file, because that may raise the
// sort flag it tests next, and a raised flag hands control to WAVESORT. The configuration is
// loaded before the clean-up, which needs its directories. The modem comes last: reset and
// initialisation each send a command, read the answer with read_modem_reply and judge it with
// modem_reply_accepted, sharing the try counter in Tarnwave.
void delete_if_present(const std::string& name) {
  if (files::exists(name)) files::remove_file(name);
}

// `inner` is `outer` or lies below it.
bool within(const std::string& inner, const std::string& outer) {
  // The root needs its own case, since the test below looks for a slash just after the outer path
  // and "/etc" has an "e" there.
  if (outer == "/") return true;
  // The slash test keeps neighbours apart: "/bbs2" begins with "/bbs" but does not lie below it.
  return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                            inner[outer.size()] == '/');
}

// timed_out means that no byte came at all. Otherwise text holds the raw bytes, the modem's echo
// included.
struct ModemReply {
  bool timed_out = false;
  Text text;
};

// Waits for the modem's first character until six seconds after `mark`,
// then takes everything that has arrived a tenth of a second later.
ModemReply read_modem_reply(Session& s, double mark) {
  const std::array<int, 1> fds{s.line.readable_fd()};
  while (s.line.bytes_waiting() == 0) {
    // Time is counted from the mark, not from entry: with a mark of 100.0 and a clock at 105.8,
    // 0.2 seconds are left. Waits are cut to half a second at most, so the line and the clock are
    // looked at again in between.
    const double left = mark + 6.0 - s.clock.monotonic();
    if (left <= 0) return {true, {}};
    s.clock.wait_readable(std::span<const int>(fds), std::min(left, 0.5));
  }
  wait_seconds(s, 0.1);
  ModemReply r;
  for (int b = s.line.read_byte(); b >= 0; b = s.line.read_byte()) r.text.push_back(static_cast<char>(b));
  return r;
}

// Callers put the escape prefix in front and the number of the try behind.
const char* const kRetryRed = "0;1;31mFailed. Retry #";

}  // namespace

namespace {

// The user files, addressed in the current directory (the board
// directory) before the configuration is read.
constexpr const char* kUserFile = "USERFILE.DAT";
constexpr const char* kKeyFile = "USERFILE.KEY";
constexpr const char* kUserCopies[] = {"UFORIG.DAT", "UF2.DAT"};  // a tie goes to the first
constexpr const char* kDataFiles[] = {"USERFILE.DAT", "USERFILE.KEY", "SYSOPUF.DAT", "UFORIG.DAT", "UF2.DAT"};

// A restored user file is held on the screen until the sysop's key, at
// most two minutes: the board restarts unattended after every call, and
// the line is not answered while it waits. Other findings stay there a
// little while.
constexpr double kRestoreHoldSeconds = 120;
constexpr double kNoticeHoldSeconds = 10;

// One ERROR.LOG line with what it concerns after the board's own fields.
void log_start_error(Session& s, int number, const Text& detail) {
  const Text caller = s.st.caller_name;
  (void)files::append("ERROR.LOG", error_log_line(s, number, detail));
  s.st.caller_name = caller;
}

WallTime local_time_of(const struct timespec& t) {
  struct tm parts {};
  const time_t seconds = t.tv_sec;
  localtime_r(&seconds, &parts);
  return WallTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec};
}

// A copy of the user file worth restoring: a file of at least one whole
// record.
struct UserCopy {
  const char* name = nullptr;
  struct timespec modified {};
};

bool newer(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::optional<UserCopy> newest_user_copy() {
  std::optional<UserCopy> best;
  for (const char* copy : kUserCopies) {
    const files::FileStatus info = files::file_status(copy);
    if (info.kind != files::FileStatus::Regular) continue;
    if (info.size < USER_RECORD_LENGTH) continue;
    if (!best || newer(info.modified, best->modified)) best = UserCopy{copy, info.modified};
  }
  return best;
}

// Why USERFILE.DAT is to come back from a copy ("" when it is to stay).
Text why_user_file_is_lost() {
  const files::FileStatus link = files::file_status(kUserFile, false);
  if (link.kind == files::FileStatus::Missing) return "missing";
  if (link.kind == files::FileStatus::Unknown) return "";
  const files::FileStatus info = files::file_status(kUserFile);
  if (info.kind != files::FileStatus::Regular) return "";
  if (info.size == 0) return "empty";
  if (info.size < USER_RECORD_LENGTH) return "short of one whole record";
  return "";
}

void restore_user_file(Session& s, UserFileCheck& check) {
  const Text why = why_user_file_is_lost();
  if (why.empty()) return;
  const std::optional<UserCopy> copy = newest_user_copy();
  if (!copy) return;
  const Text from = Text(copy->name);
  int error = 0;
  const auto bytes = files::read_raw(copy->name, &error);
  if (bytes) error = files::write_atomic(kUserFile, *bytes);
  check.held = true;
  if (error != 0) {
    const Text what = Text(kUserFile) + " is " + why + " and cannot be restored from " + from + " (error" +
                      number_as_printed(error) + ").";
    check.notices.push_back(what);
    log_start_error(s, error, what);
    return;
  }
  const WallTime made = local_time_of(copy->modified);
  const Text what = Text(kUserFile) + " was " + why + ": restored from " + from + " of " + date_text(s, made) + " " +
                    time_text(made.seconds) + ".";
  const Text back = "Userfiles deleted since then are back; sign-ups and changes since then are lost.";
  check.notices.push_back(what);
  check.notices.push_back(back);
  log_start_error(s, ERR_FILE_NOT_FOUND, what + " " + back);
  (void)files::write_atomic("SORTUF.FLG", "");  // its key file is another file's
  check.restored = true;
}

// A key file that no longer matches the user file is sorted again; not
// when a sort is due anyway or the key file is no file at all.
void check_key_file(UserFileCheck& check) {
  if (files::exists("SORTUF.FLG")) return;
  const files::FileStatus users = files::file_status(kUserFile);
  if (users.kind != files::FileStatus::Regular) return;
  const std::int64_t records = sorted_user_records(users.size);
  const files::FileStatus keys = files::file_status(kKeyFile);
  Text fault;
  if (keys.kind == files::FileStatus::Missing) {
    if (records == 0) return;
    fault = "it is missing";
  } else {
    if (keys.kind != files::FileStatus::Regular) return;
    const auto bytes = files::read_raw(kKeyFile);
    if (!bytes) return;
    fault = key_file_fault(*bytes, records);
  }
  if (fault.empty()) return;
  check.notices.push_back(Text(kKeyFile) + " is damaged (" + fault + "): it is sorted again.");
  (void)files::write_atomic("SORTUF.FLG", "");
}

void check_last_record(UserFileCheck& check) {
  const files::FileStatus info = files::file_status(kUserFile);
  if (info.kind != files::FileStatus::Regular) return;
  const auto part = info.size % USER_RECORD_LENGTH;
  if (info.size < USER_RECORD_LENGTH || part == 0) return;
  check.notices.push_back(Text(kUserFile) + " ends in a partial record:" + number_as_printed(part) +
                          " bytes after record" + number_as_printed(info.size / USER_RECORD_LENGTH) + ".");
}

}  // namespace

UserFileCheck check_user_files(Session& s) {
  UserFileCheck check;
  for (const char* name : kDataFiles) {
    if (files::file_status(name).kind == files::FileStatus::Directory)
      check.notices.push_back(Text(name) + " is a directory where a data file should be.");
  }
  restore_user_file(s, check);
  check_last_record(check);
  check_key_file(check);
  return check;
}

void hold_start_notices(Session& s, const UserFileCheck& check) {
  if (check.notices.empty()) return;
  const Text& E = s.st.esc_bracket;
  for (const Text& line : check.notices) local_write(s, E + "0;1;33m" + line + LOCAL_LINE_END);
  s.console.beep(800, 200);
  // Without a keyboard nobody is there to read it.
  if (s.console.readable_fd() < 0) return;
  local_write(s, E + "0;1;36mPress any key to go on; the board goes on by itself in " +
                     (check.held ? Text("2 minutes.") : Text("10 seconds.")) + LOCAL_LINE_END);
  s.console.flush_keys();
  const std::array<int, 1> fds{s.console.readable_fd()};
  const double until = s.clock.monotonic() + (check.held ? kRestoreHoldSeconds : kNoticeHoldSeconds);
  while (!s.console.read_key()) {
    const double left = until - s.clock.monotonic();
    if (left <= 0) break;
    s.clock.wait_readable(std::span<const int>(fds), std::min(left, 0.5));
  }
  local_write(s, E + "0;1;37;40m" + E + "2J");
}

void remove_crash_leftovers(Session& s) {
  files::remove_stale_temporaries(board_dir(s.st).empty() ? "." : board_dir(s.st));
  for (std::size_t i = 2; i < s.st.board_paths.size(); ++i)
    if (!trim_and_squeeze(s.st.board_paths[i]).empty()) files::remove_stale_temporaries(s.st.board_paths[i]);
  for (const Text& dir : s.st.section_dirs)
    if (!trim_and_squeeze(dir).empty()) files::remove_stale_temporaries(dir);
  // The bases by their own names: base_dirs is set only once POSTHALL runs.
  if (!trim_and_squeeze(message_root(s.st)).empty())
    for (int i = 1; i <= MESSAGE_BASE_COUNT; ++i) files::remove_stale_temporaries(message_root(s.st) + message_base_dir_name(i));
}

void start_tarnwave(Session& s, Tarnwave& tw) {
  // Set before the two entries part, so both have a handler; one already in place is kept.
  if (!s.sysop_key) s.sysop_key = handle_sysop_key;
  if (s.st.entry_code == ENTRY_SIGN_UP) {
    // The guest signs up from MAIN: the session is used as MAIN left it.
    tw.sign_up_from_menu = true;
    // Lets the guest go back to MAIN from the application. The name prompt clears it if he chooses
    // to log on again.
    s.logged_on = true;
    run_new_user_application(s, tw);
    // Does not return, so the first values below are not assigned over the session that MAIN left.
    log_on_caller(s, tw);
  }
  assign_first_values(s.st);
  tw.sign_up_from_menu = false;
  run_startup(s, tw);
}

void clean_work_directory(Session& s) {
  const Text& work = work_dir(s.st);
  if (trim_and_squeeze(work).empty() || !files::directory_exists(work)) return;
  const std::string dir = files::real_path(files::resolve(work));
  if (dir.empty() || dir == "/") return;
  const std::string board = files::real_path(files::resolve(board_dir(s.st).empty() ? "." : board_dir(s.st)));
  // Never the board directory itself or a directory above it.
  if (!board.empty() && within(board, dir)) return;
  files::remove_regular_files(dir);
}

Text free_space_text(Session& s) {
  if (upper_case_text(trim_and_squeeze(show_free_space(s.st))) != "YES") return "Disabled";
  const std::optional<std::uint64_t> free = files::free_bytes(message_root(s.st));
  if (!free) return "Disabled";
  return std::to_string(static_cast<unsigned long long>(*free));
}

bool modem_reply_accepted(const Text& reply, const Text& command, bool letter_o) {
  // What the modem echoes: the command's parts between carriage returns.
  std::vector<Text> echoes;
  Text part;
  // A "~" is not part of the echo and is dropped, and a "|" ends a part: "~AT&F|X0" gives AT&F and
  // X0.
  for (char c : command) {
    if (c == '~') continue;
    if (c == '|') {
      echoes.push_back(upper_case_text(trim_and_squeeze(part)));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  echoes.push_back(upper_case_text(trim_and_squeeze(part)));
  Text line;
  auto result_line = [&](const Text& l) {
    const Text t = upper_case_text(trim_and_squeeze(l));
    // Echoed lines must go first because a command may hold a zero itself. For the command "X0",
    // the answer lines "X0" and "0" count as echo and result.
    if (t.empty() || t.compare(0, 2, "AT") == 0) return false;
    if (std::find(echoes.begin(), echoes.end(), t) != echoes.end()) return false;
    return t.find('0') != Text::npos || (letter_o && t.find('O') != Text::npos);
  };
  for (char c : reply) {
    if (c == '\r' || c == '\n') {
      if (result_line(line)) return true;
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // The last line may have arrived without its line end, so it is tested as well.
  return result_line(line);
}

namespace {

// One step of the modem dialogue, tried up to five times.
struct ModemStep {
  Text heading;             // the step's place and name on the screen
  Text problem;             // said in red after the fifth failure
  const Text& command;
  bool letter_o;            // the letter O answers as well as the digit 0
  bool wake_modem;          // drop DTR and send CR LF CR LF before each try
  bool mark_before_escape;  // the six seconds for the reply run from before
                            // the escape, not from the command
};

// False after five failed tries; tw.modem_tries holds the failures.
bool run_modem_step(Session& s, Tarnwave& tw, const ModemStep& step) {
  const Text& E = s.st.esc_bracket;
  tw.modem_tries = 0;
  for (;;) {
    local_write(s, E + "0;1;36m" + E + step.heading);
    if (tw.modem_tries == 5) {
      local_write(s, E + "0;1;31m" + step.problem + s.st.crlf);
      s.console.beep(800, 200);
      return false;
    }
    if (step.wake_modem) {
      drop_dtr(s);
      open_modem_port(s);
      s.line.write(s.st.crlf + s.st.crlf);
    } else {
      flush_input(s);
    }
    double mark = s.clock.monotonic();
    check_carrier(s);
    if (s.st.carrier_present) send_modem_escape(s, modem_escape_command(s.st));
    wait_seconds(s, 0.5);
    flush_input(s);
    if (!step.mark_before_escape) mark = s.clock.monotonic();
    send_modem_command(s, step.command);
    const ModemReply r = read_modem_reply(s, mark);
    if (!r.timed_out && modem_reply_accepted(r.text, step.command, step.letter_o)) {
      local_write(s, E + "0;1;33mOK" + Text(20, ' ') + s.st.crlf);
      return true;
    }
    ++tw.modem_tries;
    local_write(s, E + kRetryRed + number_as_printed(tw.modem_tries) + s.st.crlf);
  }
}

}  // namespace

bool reset_modem(Session& s, Tarnwave& tw) {
  const bool ok = run_modem_step(s, tw,
                                 {.heading = "6;27H Modem Reset: ",
                                  .problem = "Reset problem; check RESET string.",
                                  .command = modem_reset_command(s.st),
                                  .letter_o = true,
                                  .wake_modem = true,
                                  .mark_before_escape = false});
  tw.modem_tries = 0;
  return ok;
}

bool initialise_modem(Session& s, Tarnwave& tw) {
  // DTR is not dropped between the tries here.
  const bool ok = run_modem_step(s, tw,
                                 {.heading = "7;28HModem Init : ",
                                  .problem = "Init problem; check INIT string.",
                                  .command = modem_init_command(s.st),
                                  .letter_o = false,
                                  .wake_modem = false,
                                  .mark_before_escape = true});
  if (ok) {
    wait_seconds(s, 1);
    flush_input(s);
  } else {
    tw.box_row = 1;
    wait_seconds(s, 3);
    local_write(s, s.st.esc_bracket + "0;1;36m");
  }
  return ok;
}

void run_startup(Session& s, Tarnwave& tw) {
  // The day is the one TARNWAVE started in: a start-up that runs past
  // 23:59:59 still gives that day its event.
  refresh_date_text(s);
  daily_event_due(s, tw);
  const Text& E = s.st.esc_bracket;
  local_write(s, E + "0;1;37;40m" + E + "2J");
  hold_start_notices(s, check_user_files(s));
  // WAVESORT hands back the word that tonight's event has run.
  if (files::exists("SORTUF.FLG") && !tw.resort_failed)
    start_fresh(s, "WAVESORT", tw.event_ran ? std::vector<Text>{utils::EVENT_RAN_ARGUMENT} : std::vector<Text>{});
  start_call_clock(s);
  s.st.ansi_mode = 1;
  apply_ansi_setting(s);
  if (!load_board_config(s)) return;

  delete_if_present(board_file(s, "NEWMAIL.FLG"));
  delete_if_present(board_file(s, "UFUPGRAD.DAT"));
  clean_work_directory(s);
  delete_if_present(board_file(s, "PVTDL.FLG"));
  remove_crash_leftovers(s);
  s.st.file_name.clear();

  s.st.work_lines[50] = free_space_text(s);  // shown on the waiting screen
  count_sysop_mail(s);

  s.st.uart_msr_port = 0x3FE;
  s.st.uart_mcr_port = 0x3FC;
  s.st.uart_lsr_port = 0x3FD;
  switch (s.st.port_number) {
    case 0:
      s.st.com_device = "CONS: ";
      s.st.local_session = TRUE_FLAG;
      break;
    case 2:
      s.st.com_device = "COM2: ";
      s.st.uart_msr_port = 0x2FE;
      s.st.uart_mcr_port = 0x2FC;
      s.st.uart_lsr_port = 0x2FD;
      break;
    default:
      s.st.com_device = "COM1: ";
      break;
  }
  const Text command = trim_and_squeeze(startup_command(s.st));
  if (!command.empty() && upper_case_text(command) != "NONE") proc::run_shell(board_command_line(s, command));

  wait_seconds(s, 1);
  open_modem_port(s);
  if (s.st.port_number > 0) {
    reset_modem(s, tw);
    initialise_modem(s, tw);
  }
  tw.box_row = 1;
  show_waiting_screen(s, tw);
}

}  // namespace tw
