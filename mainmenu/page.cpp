// Paging the sysop (command !): the paging hours, the page limit per
// call, the banner and tune at the local console, the chat request.
#include <cctype>
#include <cmath>

#include "core/config_items.h"
#include "core/hangup.h"
#include "core/output.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mainmenu/main_menu.h"

namespace tw {

namespace {

// Two identical runs of eight notes in octave 1. No L is given, so they play at the default
// quarter length: at T225 that is 240 / 225 / 4, about 0.27 seconds a note and 4.3 seconds for the
// tune.
const Text kPageTune = "T225 O1 e e f# e g e a g O1 e e f# e g e a g";
constexpr double kMiddleC = 261.63;  // octave 3 begins with it
constexpr double kPageSeconds = 5;

// The time of day as HHMM on the 24-hour clock (a quarter past two in
// the afternoon is 1415).
long time_of_day_hhmm(Session& s) {
  Text t = clock_hours_minutes(s);
  std::erase(t, ':');
  return static_cast<long>(text_value(t));
}

// A number in the tune after position i (advanced past it); `fallback`
// when there is none.
long tune_number(const Text& mml, std::size_t& i, long fallback) {
  // The run of digits is measured before it is converted, because std::stol throws on an empty
  // string.
  std::size_t start = i;
  while (i < mml.size() && std::isdigit(static_cast<unsigned char>(mml[i]))) ++i;
  return i > start ? std::stol(mml.substr(start, i - start)) : fallback;
}

}  // namespace

// Tempo, octave and length are local, so a tune starts from the defaults whatever was played
// before. Characters that match no command, such as the blanks between notes, are stepped over.
void play_tune(Session& s, const Text& mml) {
  // Semitones above C, indexed by letter. An octave runs from C to B, so A and B are the highest
  // entries, not the lowest.
  static constexpr int kNoteSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  long tempo = 120, octave = 4, length = 4;
  // The loop header does not advance i: reading the command letter does, and so does tune_number
  // for its digits.
  for (std::size_t i = 0; i < mml.size();) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(mml[i++])));
    if (c == 'T') {
      tempo = std::max(32L, std::min(255L, tune_number(mml, i, tempo)));
    } else if (c == 'O') {
      octave = std::max(0L, std::min(6L, tune_number(mml, i, octave)));
    } else if (c == 'L') {
      length = std::max(1L, std::min(64L, tune_number(mml, i, length)));
    } else if (c == '>' || c == '<') {
      octave = std::max(0L, std::min(6L, octave + (c == '>' ? 1 : -1)));
    } else if ((c >= 'A' && c <= 'G') || c == 'P') {
      long step = c == 'P' ? 0 : kNoteSteps[c - 'A'];
      // The accidental is taken before the length, so "f#8" is read as F sharp, an eighth note.
      if (i < mml.size() && (mml[i] == '#' || mml[i] == '+')) ++step, ++i;
      else if (i < mml.size() && mml[i] == '-') --step, ++i;
      const long note_length = std::max(1L, std::min(64L, tune_number(mml, i, length)));
      double seconds = 4 * 60.0 / static_cast<double>(tempo) / static_cast<double>(note_length);
      while (i < mml.size() && mml[i] == '.') seconds *= 1.5, ++i;
      if (c != 'P') {
        // For "e" in octave 1 the exponent is (12 * (1 - 3) + 4) / 12 = -20/12, which gives about
        // 82.4 hertz.
        const double hertz = kMiddleC * std::pow(2.0, static_cast<double>(12 * (octave - 3) + step) / 12.0);
        s.console.beep(static_cast<int>(std::lround(hertz)), static_cast<int>(std::lround(seconds * 875)));
      }
      // A rest comes here without a beep, so P takes up the same time as a note of its length.
      wait_seconds(s, seconds);
    }
  }
}

void page_sysop(Session& s) {
  auto& st = s.st;
  const Text& sysop = sysop_name(st);
  const long now = time_of_day_hhmm(s);
  const long start = static_cast<long>(text_value(st.page_window_start));
  const long end = static_cast<long>(text_value(st.page_window_end));
  // Both limits are exclusive: with 900 and 1700, paging works from 901 to 1659.
  if (!(start < now && end > now)) {
    print_line(s, st.crlf + bright_red(s) + "Sorry, " + sysop + " is not available right now");
    return;
  }

  const Text& limit_text = page_limit(st);
  if (limit_text != "NO") {
    // Counted before the test, so the current page is included. With a limit of 3 the pages leave
    // 2, 1 and 0 tries, and the fourth hangs up. A limit of "NO" skips both the count and the
    // warnings.
    st.page_count += 1;
    const long long limit = text_value(limit_text);
    if (st.page_count > limit) {
      print_line(s, st.crlf + bright_white(s) + "You were warned!!!  G'bye!" + st.crlf);
      // The code below relies on control not coming back from here; otherwise a caller over the
      // limit would still page.
      hang_up(s);
    }
    print_text(s, st.crlf + bright_cyan(s) + "You may page " + sysop + " " + limit_text + " time");
    print_line(s, limit > 1 ? "s..." : "...");
    const long long left = limit - st.page_count;
    if (left > 0) {
      print_text(s, st.crlf + bright_red(s) + "You have" + number_as_printed(left) + " tr");
      print_text(s, left > 1 ? "ies " : "y ");
      print_line(s, "left, then you will be logged off...");
    } else {
      print_line(s, st.crlf + bright_red(s) + "One more time and you will be logged off!");
    }
  }

  local_write(s, st.crlf + Text(22, ' ') + bright_yellow(s) + "F1 = CHAT ON - F2 = CHAT OFF" + st.crlf + LOCAL_LINE_END);
  print_text(s, st.crlf + Text(4, ' ') + bright_cyan(s) + "Paging " + sysop + " - ");
  local_write(s, st.local_cursor);
  show_status_line(s);
  // The sound setting silences only the tune; the wait after it applies either way.
  if (st.page_sound) play_tune(s, kPageTune);
  wait_seconds(s, kPageSeconds);
  print_line(s, bright_green(s) + "Chat request noted.");
  // Set before the status line is drawn again, so that the redraw already finds the request.
  st.chat_requested = TRUE_FLAG;
  show_status_line(s);
}

}  // namespace tw
