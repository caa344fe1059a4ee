// TARNWAVE: start-up and modem initialisation, the waiting screen,
// answering a call, the log-on by name and password and the new-user
// application.
//
// Every routine that "goes on to" the next one in the board's flow calls
// it and never returns; the call ends in a control transfer (a hand-over,
// a fresh start or the hang-up sequence).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/session.h"

namespace tw {

// TARNWAVE's own variables (not in the shared state).
struct Tarnwave {
  bool sign_up_from_menu = false;
  bool resort_failed = false;  // WAVESORT could not rebuild USERFILE.KEY
  int menu_returns = 0;

  int modem_tries = 0;

  // Waiting screen.
  int box_row = 1;
  int box_column = 0;
  int message_column = 0;
  Text last_minute_text;
  Text waiting_key;
  // The last pass of the poll loop (or the start of the program), for the
  // daily event: it fires when the last second of a date is reached, or
  // passed while the board was busy, once per date.
  bool event_watch_started = false;
  Text event_watch_date;
  double event_watch_seconds = 0;
  // Started by NIGHTRUN: the event of the day whose last second it is, if
  // any, has run; that date is never due again.
  bool event_ran = false;
  Text event_done_date;
  std::mt19937 random{1};

  // Log-on.
  int logon_tries = 0;
  Text typed_name;
  Text typed_password;
  bool type_ahead = false;
};

// The program body: the sign-up entry from MAIN, or the full start-up.
void start_tarnwave(Session& s, Tarnwave& tw);

// Start-up and modem initialisation.
void run_startup(Session& s, Tarnwave& tw);  // returns only when WAVECFG.DAT is missing
void clean_work_directory(Session& s);
// The start's look at the user files, before anything sorts or reads
// them: a USERFILE.DAT that is missing, empty or short of one record comes
// back from the newer of UFORIG.DAT and UF2.DAT (said in ERROR.LOG too,
// SORTUF.FLG raised); a key file that no longer matches it is sorted
// again; a directory in a data file's place and a partial last record are
// named.
struct UserFileCheck {
  std::vector<Text> notices;  // for the sysop's screen
  bool restored = false;
  bool held = false;  // kept on the screen until a key, at most two minutes
};
UserFileCheck check_user_files(Session& s);
// Shows the notices and holds them there (a key ends the hold).
void hold_start_notices(Session& s, const UserFileCheck& check);
// The temporaries of rewrites a crash interrupted, in the board's
// directories.
void remove_crash_leftovers(Session& s);
Text free_space_text(Session& s);
bool reset_modem(Session& s, Tarnwave& tw);       // false after five failed tries
bool initialise_modem(Session& s, Tarnwave& tw);  // the same
// Whether a modem's answer to `command` holds its OK: the digit "0" (or
// the letter "O" when `letter_o`), not counting the modem's echo.
bool modem_reply_accepted(const Text& reply, const Text& command, bool letter_o);

// Waiting screen.
void count_sysop_mail(Session& s);
void draw_waiting_box(Session& s, Tarnwave& tw);
Text used_today_text(Session& s, double minutes);  // also sets hours_word, minutes_word
Text usage_text(double minutes, double seconds_since_midnight);
[[noreturn]] void show_waiting_screen(Session& s, Tarnwave& tw);
// One pass's daily-event test (true: the event is due).
bool daily_event_due(Session& s, Tarnwave& tw);

// Answering a call.
Text speed_from_reply(const Text& reply);  // "2400", "1200", "0300" or ""
void show_box_message(Session& s, const Tarnwave& tw, const Text& text);
[[noreturn]] void answer_call(Session& s, Tarnwave& tw);

// Log-on by name and password.
[[noreturn]] void log_on_caller(Session& s, Tarnwave& tw);
[[noreturn]] void hand_over_to_main(Session& s, Tarnwave& tw);
[[noreturn]] void return_to_main_menu(Session& s, Tarnwave& tw);
// Makes a user record the caller's: record number, lines 1-27, last-read.
void take_user_record(Session& s, int record_number, const UserRecord& rec);
// The caller has passed: name, access words, call count, time limit and
// ratio taken from the record's lines, the typed password forgotten.
void take_up_logged_on_caller(Session& s, Tarnwave& tw);

// New-user application; returns only when the caller chooses to log on
// again.
void run_new_user_application(Session& s, Tarnwave& tw);

}  // namespace tw
