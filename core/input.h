// Line and key input from the caller's line and the local keyboard.
//
// Options travel in the session state: the caller sets them before
// read_input_line, which clears them when the line ends. ask_line is the
// same read with the options written as arguments and the answer
// returned; new prompts use it. Every key carries
// its source: the sysop's keys (F1-F10, Alt-F10, Ctrl-U) act only from the
// local keyboard, and a caller's NUL is just an ignored control byte.
// A serial character and a local key read in the same poll are both
// handled, the serial one first (Session::pending_keys holds the second).
//
// read_yes_no_abort answers CR and LF with default_yes and clears
// default_yes when it returns: every question sets its own default.
//
// Lost carrier and key time-out throw HangUpTransfer (modem hang-up);
// Alt-F10 throws ShutdownTransfer.
#pragma once

#include <optional>

#include "core/session.h"

namespace tw {

void read_input_line(Session& s);

// The options of one line input as a caller writes them: the option
// fields read_input_line takes from the session state, by name. What is
// not named is off.
struct LineOptions {
  int max = 0;                     // input_max: the longest answer, 0 none
  std::optional<Text> preset{};    // already typed when the line starts
  bool upper = false;              // upper_case
  bool capitalise = false;         // capitalise_words
  bool quote_to_apostrophe = false;
  RefusedSet refused = REFUSE_NONE;
  InputMode mode = INPUT_PLAIN;
};

// A line read with `o` in the option fields, which are cleared however
// the line ends: a sysop key that ends it early or a lost line included,
// so no option reaches the next prompt. The answer stays in reply too
// (Ctrl-C answers character 3). A word carried by the wrap is offered
// unless a preset takes its place.
Text ask_line(Session& s, const LineOptions& o = {});
// ask_line and the digits test (bad_answer set as by check_digits_only):
// the digits, or nothing for an empty answer or one with anything else.
std::optional<Text> ask_digits(Session& s, const LineOptions& o = {});
void read_menu_key(Session& s);
void erase_input_text(Session& s);
void read_yes_no_abort(Session& s);
// Both keep the sysop's waiting F1-F10 and Alt-F10 for the next key wait.
void flush_input(Session& s);
// flush_input for a prompt just written: of the caller's line only what
// came before the prompt goes (the emulated modem tells; a serial device
// discards all that waits), the keys after it are its answer.
void flush_type_ahead(Session& s);
void check_digits_only(Session& s);

// The answer to a "(YYMMDD)" date prompt already shown, `offered` as its
// default: Date with the six digits' value in `date`; Short when left
// shorter (the question is dropped); Bad, with "YYMMDD numeric format
// only." shown, when it holds anything but digits (ask again).
enum class DateAnswer { Date, Short, Bad };
DateAnswer read_yymmdd_answer(Session& s, const Text& offered, long& date);
void check_idle_and_carrier(Session& s);

// The pieces every key wait is made of.
// One poll: a waiting serial character (with a port) and a waiting local
// key go to the pending keys; true when any key is pending.
bool poll_keys(Session& s);
// The first pending key, if any (poll_keys first).
std::optional<Key> take_key(Session& s);
// Blocks until the console or the line is readable, or a short time-out
// passes (the online clock is redrawn once a second).
void wait_for_key_activity(Session& s);
// Redraws the online clock when its seconds changed and tests the carrier
// then; true when the carrier was found lost.
bool clock_tick_lost_carrier(Session& s);
// Alt-F10 at the local keyboard ends the program: true for that key.
bool is_shutdown_key(const Key& k);
[[noreturn]] void shut_down_program(Session& s);
// A key wait that is not a line input meets a key: the sysop's F1-F10 go
// to the sysop-key handler and Alt-F10 ends the program; true for those
// (the key is then no answer to the wait).
bool act_on_sysop_key(Session& s, const Key& k);

}  // namespace tw
