// MAIN: the main menu. The arrival by hand-over code (welcome, counters,
// statistics, mail check, opening bulletin), the menu loop with its
// command table and hand-overs, the personal statistics editor, the
// caller log and statistics screens, the user search, paging the sysop,
// the suggestion box, the graffiti wall and the system information.
//
// Routines that "never return" end in a control transfer (a hand-over,
// a fresh start or the hang-up sequence).
#pragma once

#include <random>

#include "core/session.h"

namespace tw {

// MAIN's own variables (not in the shared state).
struct MainMenu {
  // The arrival has run in this start of MAIN: the error trap's resume
  // goes to the menu's loop top, never through the arrival again.
  bool arrived = false;
  // The graffiti wall's colours.
  std::mt19937 random{std::random_device{}()};
};

// ---- the program ------------------------------------------------------

// The program body: the arrival the first time, the loop top after a
// recovered error. Wires the sysop keys and the log-off mail.
[[noreturn]] void run_main_program(Session& s, MainMenu& m);

// ---- arrival ------------------------------------------------------------

[[noreturn]] void start_main_menu(Session& s, MainMenu& m);
// The full arrival of a new call; returns at the menu's loop top.
void run_full_arrival(Session& s);
// The opening bulletin with its date rule (the arrival's step).
void show_opening_bulletin_on_arrival(Session& s);
// The opening bulletin without the date test (command B).
void show_opening_bulletin(Session& s);
// The bulletin's date from its first line (columns 29-37, or 29-36 when
// column 37 is a blank) as YYMMDD; -1 when the line holds no date.
long bulletin_date(const Text& first_line);
// A record date "DD Mon YY" (a one-digit day allowed) as YYMMDD; -1 when
// it is no date.
long record_date_value(const Text& date);

// ---- the menu loop -------------------------------------------------------

[[noreturn]] void run_main_menu(Session& s, MainMenu& m);
// One pass: the loop top, the prompt (with the menu screen as often as
// asked for) and one command. Returns when the command returns.
void run_main_menu_once(Session& s, MainMenu& m);
// Auto-validation and the cleared mail recipient.
void main_menu_loop_top(Session& s);
// One command key as read at the prompt (not "?" or empty).
void run_main_menu_command(Session& s, MainMenu& m, const Text& key);
void show_main_menu_screen(Session& s);
// Command A: the message-base right, the existence test, the hand-over.
// Returns when refused.
void enter_message_area(Session& s);
void toggle_ansi(Session& s);
void toggle_auto_pause(Session& s);

// n copies of the rule character ("-", or the line graphic for colour).
Text rule_text(const Session& s, std::size_t n);

// ---- personal statistics ------------------------------------------------

void edit_personal_stats(Session& s);

// ---- caller log and statistics -----------------------------------------

void show_caller_log(Session& s);
void show_user_and_system_stats(Session& s);
void show_yesterday_stats(Session& s);
// Pads scratch_text with blanks to 41 characters.
void pad_left_column(Session& s);
// bright cyan + stat_labels(k) + status_values(k), with line end.
void show_system_stat_line(Session& s, int k);
// "H hrs M mins" of a count of minutes (rounded first); sets hours_word
// and minutes_word.
Text minutes_today_text(Session& s, long minutes);

// ---- user search ---------------------------------------------------------

// What the search lists.
struct UserSearch {
  enum Mode { All, Date, Name } mode = All;
  enum When { Before, After, This } when = This;
  long date = 0;     // YYMMDD
  Text text;         // upper-cased
  int matches = 0;
};

void search_users(Session& s);
// Lists the records of the user file that the search selects.
void list_user_file(Session& s, UserSearch& search);
// Prints the listing line of the record in work_lines and counts it;
// false when the caller aborted the listing.
bool list_user_match(Session& s, UserSearch& search);

// ---- paging the sysop ----------------------------------------------------

void page_sysop(Session& s);
// The page tune in Music Macro Language, on the local speaker.
void play_tune(Session& s, const Text& mml);

// ---- suggestion box, graffiti wall, information ------------------------

void show_system_info(Session& s);
void run_suggestion_box(Session& s);
void run_graffiti_wall(Session& s, MainMenu& m);
void view_graffiti_wall(Session& s, MainMenu& m, bool& back_to_main_menu);
void write_graffiti(Session& s);
// The wall's title, letter by letter in colours.
Text graffiti_title(const Session& s);

}  // namespace tw
