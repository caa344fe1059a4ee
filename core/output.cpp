// Caller and local output.
#include "core/output.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/config_items.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/timekeeping.h"

namespace tw {

namespace {

constexpr char BS = 8;
constexpr const char* ESC_BRACKET = "\x1b[";
constexpr const char* BRIGHT_CYAN = "\x1b[0;1;36;40m";

// The line sends a LF after every CR itself: an embedded LF goes as NUL.
Text lf_as_nul(Text text) {
  std::replace(text.begin(), text.end(), '\n', '\0');
  return text;
}

Text two_digits(int n) {
  Text t = std::to_string(n);
  return n < 10 ? "0" + t : t;
}

}  // namespace

const Text& colour_at(const Session& s, int k) {
  static const Text none;
  if (k < 0 || k >= static_cast<int>(s.st.colours.size())) return none;
  return s.st.colours[static_cast<std::size_t>(k)];
}

void local_write(Session& s, const Text& bytes) { s.console.write(bytes); }

void remote_write(Session& s, const Text& bytes) {
  if (s.st.local_session || s.line_shut) return;
  s.line.write(bytes);
}

// Unlike print_text, this waits up to 2 seconds for the line to drain.
void print_line(Session& s, const Text& text) {
  local_write(s, text + LOCAL_LINE_END);
  if (s.st.local_session || s.line_shut) return;
  remote_write(s, lf_as_nul(text) + "\r");
  wait_for_uart(s);
}

void LineBatch::add(const Text& text) {
  local_ += text;
  local_ += LOCAL_LINE_END;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = std::min(text.find('\n', at), text.size());
    remote_.append(text, at, lf - at);
    if (lf < text.size()) remote_ += '\0';
    at = lf + 1;
  }
  remote_ += '\r';
}

void LineBatch::send(Session& s) {
  if (local_.empty()) return;
  local_write(s, local_);
  if (!s.st.local_session && !s.line_shut) {
    remote_write(s, remote_);
    wait_for_uart(s);
  }
  local_.clear();
  remote_.clear();
}

namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';

enum class FilterLevel { FromCallers, SysopArt };

// One control sequence: ESC [ params intermediates final.
struct Csi {
  char prefix = 0;  // a private marker < = > ? before the numbers
  Text numbers;     // the parameter bytes after it
  Text intermediates;
  char final = 0;
};

// The values of the parameters, an empty one counting as 0.
std::vector<long> csi_values(const Text& numbers) {
  std::vector<long> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t semi = numbers.find(';', from);
    const Text part = numbers.substr(from, semi == Text::npos ? Text::npos : semi - from);
    long v = 0;
    for (char c : part) v = c >= '0' && c <= '9' && v < 100000 ? v * 10 + (c - '0') : v;
    out.push_back(v);
    if (semi == Text::npos) return out;
    from = semi + 1;
  }
}

bool any_value_in(const Csi& c, std::initializer_list<long> refused) {
  for (long v : csi_values(c.numbers))
    if (std::find(refused.begin(), refused.end(), v) != refused.end()) return true;
  return false;
}

// From callers: colour, cursor movement, cursor save and restore, erasing
// in the screen or the line; the scroll-back (erase 3) is no part of the
// screen.
bool kept_from_callers(const Csi& c) {
  if (c.prefix != 0 || !c.intermediates.empty()) return false;
  if (Text("mABCDEFGHfsuJK").find(c.final) == Text::npos) return false;
  if (c.numbers.find_first_not_of("0123456789;") != Text::npos) return false;
  return !(c.final == 'J' && any_value_in(c, {3}));
}

// In the sysop's art everything stays but what makes the terminal answer
// or takes it over.
bool kept_in_art(const Csi& c) {
  // Status reports, identification, terminal parameters, window
  // operations and reports, and p (resets, mode requests, key reassignment).
  if (Text("ncxtp").find(c.final) != Text::npos) return false;
  // The DEC requests, resets, locator reports and page sizes.
  if (c.intermediates.find_first_of("$&'\"!") != Text::npos) return false;
  if (c.intermediates == "*" && (c.final == 'y' || c.final == '|')) return false;
  // xterm's and kitty's keyboard modes and version query.
  if (c.prefix == '>' || c.prefix == '<') return false;
  if (c.prefix == '=' && c.final != 'h' && c.final != 'l') return false;
  if (c.prefix == '?' && (c.final == 'u' || c.final == 'S')) return false;
  if (c.final == 'h' || c.final == 'l') {
    // Mouse, focus and paste reports; keyboard lock, local echo, and an
    // Enter key that sends a line feed too.
    if (c.prefix == '?' && any_value_in(c, {9, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1015, 1016, 2004}))
      return false;
    if (c.prefix == 0 && any_value_in(c, {2, 12, 20})) return false;
  }
  return true;
}

// A string sequence (OSC, DCS, APC, PM, SOS) runs to ST (ESC \) or BEL;
// its end or the end of the text. An ESC of anything else ends it as a
// terminal ends it, and is read again.
std::size_t skip_string(const Text& text, std::size_t at) {
  for (; at < text.size(); ++at) {
    if (text[at] == BEL) return at + 1;
    // An ESC that does not begin ST is left unread, so screen_safe_text takes it as the start of
    // the next sequence and a colour change there survives.
    if (text[at] == ESC) return at + 1 < text.size() && text[at + 1] == '\\' ? at + 2 : at;
  }
  return at;
}

bool is_intermediate(char c) { return c >= 0x20 && c <= 0x2F; }

// A sequence cut short (by the end of the text or by a control inside it,
// which a terminal would act on and then read on) never passes: the bytes
// read so far go, the rest is read again as text.
Text filter_for_screen(const Text& text, FilterLevel level) {
  const bool art = level == FilterLevel::SysopArt;
  // Most text holds nothing to take out.
  if (art ? text.find(ESC) == Text::npos : plain_screen_run(text, false) == text.size()) return text;
  Text out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!art && (c == '\x05' || c == '\x0e' || c == '\x0f')) {  // ENQ asks for the answer-back; SO and SI
      ++i;
      continue;
    }
    if (c != ESC) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) break;
    const char kind = text[i + 1];
    if (kind == '[') {
      std::size_t j = i + 2;
      Csi csi;
      if (j < text.size() && text[j] >= '<' && text[j] <= '?') csi.prefix = text[j++];
      const std::size_t numbers_at = j;
      while (j < text.size() && text[j] >= 0x30 && text[j] <= 0x3F) ++j;
      csi.numbers = text.substr(numbers_at, j - numbers_at);
      const std::size_t intermediates_at = j;
      while (j < text.size() && is_intermediate(text[j])) ++j;
      csi.intermediates = text.substr(intermediates_at, j - intermediates_at);
      if (j >= text.size()) break;
      csi.final = text[j];
      if (csi.final < 0x40 || csi.final > 0x7E) {
        i = j;
        continue;
      }
      if (art ? kept_in_art(csi) : kept_from_callers(csi)) out.append(text, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      i = skip_string(text, i + 2);
      continue;
    }
    // Any other escape, with its intermediates and final byte: from
    // callers none passes; in art all but the full reset, the terminal's
    // identification and a change of its coding system.
    std::size_t j = i + 1;
    while (j < text.size() && is_intermediate(text[j])) ++j;
    if (j >= text.size()) break;
    const char final = text[j];
    if (final < 0x30 || final > 0x7E) {
      i = j;
      continue;
    }
    const Text intermediates = text.substr(i + 1, j - i - 1);
    if (art && final != 'c' && final != 'Z' && intermediates.find('%') == Text::npos)
      out.append(text, i, j + 1 - i);
    i = j + 1;
  }
  return out;
}

}  // namespace

Text screen_safe_text(const Text& text) { return filter_for_screen(text, FilterLevel::FromCallers); }

void append_screen_safe_text(Text& out, const Text& text) {
  if (plain_screen_run(text, false) == text.size()) out += text;
  else out += screen_safe_text(text);
}

Text display_safe_text(const Text& text) { return filter_for_screen(text, FilterLevel::SysopArt); }

void print_text(Session& s, const Text& text) {
  local_write(s, text);
  remote_write(s, lf_as_nul(text));
}

void wait_for_uart(Session& s) {
  if (s.st.local_session || s.line_shut) return;
  // Bounded: a stalled line must not hold the board.
  s.line.drain(2.0);
}

void clear_screen(Session& s) {
  local_write(s, Text(ESC_BRACKET) + "2;1H");
  local_write(s, Text(BRIGHT_CYAN) + ESC_BRACKET + "2J" + LOCAL_LINE_END);
  // This sets carrier_present afresh for the test below and may sleep 0.1 second.
  check_carrier(s);
  if (!s.st.local_session && s.st.port_number > 0 && s.st.carrier_present) {
    remote_write(s, s.st.crlf + '\f' + Text(10, '\0'));
  }
  // The erase above also wiped row 1. Redrawing it overwrites scratch_text and work_text.
  if (s.st.status_line_shown) show_status_line(s);
}

int centre_pad_for(std::size_t length) {
  // Tested before the subtraction, which is unsigned and would wrap. Below 80, a length of 75
  // gives 6 / 2 = 3 and 74 gives 7 / 2 = 3.
  if (length >= 80) return 0;
  return static_cast<int>((80 - length + 1) / 2);
}

CallerBar draw_caller_bar(Session& s, const Text& row, std::size_t width, const Text& after) {
  const Text at = Text(ESC_BRACKET) + row + ";1H";
  local_write(s, Text(ESC_BRACKET) + "s" + at + ESC_BRACKET + "0;30;47m");
  refresh_date_text(s);
  auto& st = s.st;
  if (st.caller_name.empty()) st.caller_name = "Unknown";
  const auto& L = st.caller_lines;
  Text phone = L[UserLine::PhoneNumber];
  if (!L[UserLine::AreaCode].empty()) phone = L[UserLine::AreaCode] + "-" + L[UserLine::PhoneNumber];
  // The fields come from the caller's record, as the file holds them.
  Text line = screen_safe_text(st.caller_name + " : " + L[UserLine::City] + ", " + L[UserLine::State] + " : " + phone +
                               " : " + st.today);
  if (st.chat_requested) line = "!CHAT! " + line;
  CallerBar bar;
  bar.pad = Text(static_cast<std::size_t>(centre_pad_for(line.size())), ' ');
  bar.line = (bar.pad + line + bar.pad).substr(0, width);
  local_write(s, at + bar.line + after + ESC_BRACKET + "u");
  st.status_line_shown = TRUE_FLAG;
  return bar;
}

void show_status_line(Session& s) {
  const CallerBar bar = draw_caller_bar(s, "1", 80, BRIGHT_CYAN);
  s.st.scratch_text = bar.line;
  s.st.work_text = bar.pad;
}

void show_online_clock(Session& s) {
  // The clock takes the right end of the status row, so it overwrites that part of the status
  // line. The cursor is saved here and restored by the last write.
  local_write(s, Text(ESC_BRACKET) + "s" + ESC_BRACKET + "1;73H");
  update_online_seconds(s);
  auto& st = s.st;
  // Minutes are not split into hours: 3725 seconds show as "62:05".
  st.clock_minutes = std::to_string(st.online_seconds / 60);
  st.clock_seconds = two_digits(st.online_seconds % 60);
  Text after = st.ansi_mode == 1 ? "\x1b[0;1;37;40m" : BRIGHT_CYAN;
  local_write(s, Text(ESC_BRACKET) + "0;7;37;40m" + st.clock_minutes + ":" + st.clock_seconds + after +
                     ESC_BRACKET + "u");
}

// The size counts bytes, so colour sequences in scratch_text would count as columns too.
void compute_centre_indent(Session& s) { s.st.centre_pad = centre_pad_for(s.st.scratch_text.size()); }

void show_abort_hint(Session& s) {
  // auto_pause comes from the caller's record: any non-zero value is "on".
  const Text& state = s.st.auto_pause_texts[s.st.auto_pause != 0 ? 1 : 0];
  print_line(s, Text(19, ' ') + "Press SPACE to ABORT - " + state);
}

void show_invalid_command(Session& s) {
  print_line(s, s.st.crlf + bright_red(s) + invalid_text(s.st));
  flush_input(s);
}

// Just one side sounds: the local speaker when nothing can go to the caller, otherwise the
// caller's terminal alone.
void ring_bell(Session& s) {
  if (s.st.local_session || s.line_shut) {
    s.console.beep(880, 55);
    return;
  }
  remote_write(s, "\a");
}

void apply_ansi_setting(Session& s) {
  auto& st = s.st;
  for (auto& c : st.colours) c.clear();
  st.display_ext = "";
  st.rule_char = "-";
  if (st.ansi_mode == 1) {
    st.display_ext = ".ANS";
    st.rule_char = Text(1, static_cast<char>(196));
    for (int k = 0; k <= 7; ++k) {
      st.colours[static_cast<std::size_t>(k)] = Text(ESC_BRACKET) + "0;1;" + std::to_string(30 + k) + ";40m";
      st.colours[static_cast<std::size_t>(10 + k)] = Text(ESC_BRACKET) + "0;" + std::to_string(30 + k) + ";40m";
    }
  }
  st.local_cursor = bright_white(s) + static_cast<char>(219) + BS;
  st.backspace_local = Text(" ") + BS + BS + " " + BS + st.local_cursor;
  st.backspace_remote = Text(1, BS) + " " + BS;
  st.name_too_text = st.crlf + bright_red(s) + "The name you entered is too ";
  st.correct_prompt = st.crlf + bright_green(s) + "Correct (Y/n/abort)? " + bright_cyan(s) + prompt_tail(st) + " ";
  st.aborted_text = st.crlf_twice + bright_red(s) + "- ABORTED -";
  st.yes_no_suffix = bright_green(s) + " (Y/n)? " + bright_white(s) + prompt_tail(st) + " ";
  st.no_yes_suffix = bright_red(s) + " (N/y)? " + bright_white(s) + prompt_tail(st) + " ";
  st.too_short_text = bright_red(s) + "The length of the entered data is too ";
}

void set_message_header_labels(Session& s) {
  static const char* const labels[4] = {"To  : ", "From: ", "Subj: ", "Date: "};
  for (std::size_t i = 0; i < 4; ++i) s.st.header_labels[i] = bright_cyan(s) + labels[i] + bright_white(s);
}

}  // namespace tw
