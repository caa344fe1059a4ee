// Caller and local output: every screen goes to the local console and,
// unless the caller sits at the local keyboard, to the caller's line.
//
// Bytes to the caller: a line ends with CR alone, since the line itself
// sends a LF after every CR; print_line and print_text send each LF inside
// their text as NUL, so an embedded CR LF arrives as CR LF NUL. The local
// console gets the text unchanged with CR LF line ends.
#pragma once

#include <cstddef>

#include "core/session.h"

namespace tw {

void print_line(Session& s, const Text& text);
void print_text(Session& s, const Text& text);

// Lines printed as print_line prints them, gathered and sent to each side
// in one piece: a long listing costs one write per batch, not two a line.
class LineBatch {
 public:
  void add(const Text& text);
  std::size_t size() const { return local_.size(); }
  void send(Session& s);  // what was gathered, then empty

 private:
  Text local_, remote_;
};
void wait_for_uart(Session& s);
void clear_screen(Session& s);
void show_status_line(Session& s);   // leaves the line in scratch_text, the pad in work_text
// The caller's bar on the local screen, as the status line (row 1, 80
// columns) and a download's bar near the foot draw it: name, city and
// state, phone and date ("!CHAT! " in front once the caller has paged),
// black on white, centred on row `row` and cut to `width` columns, then
// the colour `after`; the cursor is put back. Marks the status line shown.
struct CallerBar {
  Text line;  // as drawn
  Text pad;   // the blanks on each side
};
CallerBar draw_caller_bar(Session& s, const Text& row, std::size_t width, const Text& after);
void show_online_clock(Session& s);
void compute_centre_indent(Session& s);  // from scratch_text into centre_pad
void show_abort_hint(Session& s);
void show_invalid_command(Session& s);
void ring_bell(Session& s);
void apply_ansi_setting(Session& s);
void set_message_header_labels(Session& s);

// An element of the colour table ("" without ANSI).
inline const Text& colour(const Session& s, Colour c) { return colour(s.st, c); }
// The same by name, for output code: bright_cyan(s) + "Menu".
inline const Text& bright_black(const Session& s) { return colour(s.st, Colour::BrightBlack); }
inline const Text& bright_red(const Session& s) { return colour(s.st, Colour::BrightRed); }
inline const Text& bright_green(const Session& s) { return colour(s.st, Colour::BrightGreen); }
inline const Text& bright_yellow(const Session& s) { return colour(s.st, Colour::BrightYellow); }
inline const Text& bright_blue(const Session& s) { return colour(s.st, Colour::BrightBlue); }
inline const Text& bright_magenta(const Session& s) { return colour(s.st, Colour::BrightMagenta); }
inline const Text& bright_cyan(const Session& s) { return colour(s.st, Colour::BrightCyan); }
inline const Text& bright_white(const Session& s) { return colour(s.st, Colour::BrightWhite); }
inline const Text& normal_black(const Session& s) { return colour(s.st, Colour::NormalBlack); }
inline const Text& normal_red(const Session& s) { return colour(s.st, Colour::NormalRed); }
inline const Text& normal_green(const Session& s) { return colour(s.st, Colour::NormalGreen); }
inline const Text& normal_yellow(const Session& s) { return colour(s.st, Colour::NormalYellow); }
inline const Text& normal_blue(const Session& s) { return colour(s.st, Colour::NormalBlue); }
inline const Text& normal_magenta(const Session& s) { return colour(s.st, Colour::NormalMagenta); }
inline const Text& normal_cyan(const Session& s) { return colour(s.st, Colour::NormalCyan); }
inline const Text& normal_white(const Session& s) { return colour(s.st, Colour::NormalWhite); }
// Element k of the colour table ("" without ANSI or out of range), for
// code that steps through the table.
const Text& colour_at(const Session& s, int k);
// Bytes to the local screen only / to the caller only (nothing in a local
// session), unchanged.
void local_write(Session& s, const Text& bytes);
void remote_write(Session& s, const Text& bytes);

// Two levels of one screen filter. Neither touches the board's CP437
// characters (bytes 128-255) nor the plain controls.
//
// screen_safe_text: text that comes from callers or from outside (posts,
// letters and their headers, archive lines, the fields of the board's data
// files). Colour, cursor movement and erasing on the screen pass; every
// other escape sequence (window titles and other OSC strings, DCS, status
// and identification requests, modes, resets, the scroll-back erase) and
// the answer-back and character-set controls are taken out.
Text screen_safe_text(const Text& text);
// screen_safe_text(text) added to `out`.
void append_screen_safe_text(Text& out, const Text& text);
// display_safe_text: the sysop's own display files and texts. Only what
// makes a terminal answer or takes it over goes (status, identification
// and window requests, mouse and paste reports, keyboard locks and
// reprogramming, OSC, DCS, APC, PM, SOS, resets); the rest of the art,
// its bytes 5, 14 and 15 (club, note and sun glyphs) included, stays.
Text display_safe_text(const Text& text);

// The line end on the local console.
inline constexpr const char* LOCAL_LINE_END = "\r\n";

// Blanks that centre a text of `length` characters on 80 columns (an exact
// half rounds up); 0 for 80 characters or more.
int centre_pad_for(std::size_t length);

}  // namespace tw
