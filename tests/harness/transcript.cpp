/*
 * Keeps the bytes a program sends in two forms, the raw stream and a plain text stripped of escape
 * sequences, and replays the raw stream through a small terminal emulator when the screen is
 * wanted. Feeding appends under the transcript's mutex and wakes the waiters; text waits search
 * the plain text from a read position that moves past each match, while screen waits search the
 * drawn cells and leave that position alone. The functions ending in _locked rely on the caller
 * holding the mutex, which is not recursive. Closing ends waits early, after one last look at what
 * has arrived.
 */
#include "tests/harness/transcript.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tw::e2e {

// ---- Screen ----

Screen::Screen(int columns, int rows)
    : columns_(columns), rows_(rows),
      cells_(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(columns), " ")) {}

// Blanks a run in reading order, both ends included: clear(2, 10, 4, 5) takes row 2 from column
// 10, all of row 3, and row 4 up to column 5. Coordinates count from 0 and are not checked, so
// callers clamp them first.
void Screen::clear(int from_row, int from_col, int to_row, int to_col) {
  for (int r = from_row; r <= to_row; ++r)
    for (int c = (r == from_row ? from_col : 0); c <= (r == to_row ? to_col : columns_ - 1); ++c)
      cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = " ";
}

// Leaves the column alone, since '\r' is handled separately. On the bottom row the top one is
// dropped and a blank one added, so cells_ keeps exactly rows_ rows.
void Screen::line_feed() {
  if (++row_ < rows_) return;
  row_ = rows_ - 1;
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(columns_), " ");
}

void Screen::put(const std::string& cell) {
  // The wrap is delayed: after the last column is filled col_ equals columns_, and only the next
  // character moves down. On 80 columns a full line of 80 therefore causes no scroll; the 81st
  // character does the wrapping.
  if (col_ >= columns_) {
    col_ = 0;
    line_feed();
  }
  cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = cell;
  ++col_;
}

void Screen::csi(char final, const std::string& params) {
  std::vector<int> p;
  std::stringstream ss(params);
  for (std::string item; std::getline(ss, item, ';');) p.push_back(std::atoi(item.c_str()));
  // A missing or zero parameter takes the fallback, so "H" and "0;0H" both go home. For ";5" the
  // empty first item reads as 0, giving row 1, column 5.
  auto arg = [&](std::size_t i, int fallback) {
    return i < p.size() && p[i] != 0 ? p[i] : fallback;
  };
  switch (final) {
    case 'H': case 'f':
      // Parameters count from 1 and cells from 0: "12;40" lands on row_ 11, col_ 39. Positions
      // beyond the edge stop at it, which keeps later cell accesses in range.
      row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(arg(1, 1) - 1, 0, columns_ - 1);
      break;
    case 'A': row_ = std::max(0, row_ - arg(0, 1)); break;
    case 'B': row_ = std::min(rows_ - 1, row_ + arg(0, 1)); break;
    case 'C': col_ = std::min(columns_ - 1, col_ + arg(0, 1)); break;
    case 'D': col_ = std::max(0, col_ - arg(0, 1)); break;
    case 'J': {
      int mode = p.empty() ? 0 : p[0];
      // With a wrap pending col_ is one past the row, and clear() would write outside the cells.
      int c = std::min(col_, columns_ - 1);
      if (mode == 0) clear(row_, c, rows_ - 1, columns_ - 1);
      if (mode == 1) clear(0, 0, row_, c);
      if (mode == 2) {
        clear(0, 0, rows_ - 1, columns_ - 1);
        row_ = col_ = 0;  // as ANSI.SYS and the board's screens expect
      }
      break;
    }
    case 'K': {
      int mode = p.empty() ? 0 : p[0];
      int c = std::min(col_, columns_ - 1);
      if (mode == 0) clear(row_, c, row_, columns_ - 1);
      if (mode == 1) clear(row_, 0, row_, c);
      if (mode == 2) clear(row_, 0, row_, columns_ - 1);
      break;
    }
    case 's': saved_row_ = row_; saved_col_ = col_; break;
    case 'u': row_ = saved_row_; col_ = saved_col_; break;
    default: break;  // colours and modes
  }
}

// The parser's state lives in members, so a sequence or character split between two calls carries
// on. state_ is 0 for text, 1 after ESC, 2 inside a CSI sequence, and 3 when one more byte is to
// be swallowed, as the B in ESC ( B.
void Screen::feed(std::string_view bytes) {
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (utf8_left_ > 0) {
      if ((b & 0xC0) == 0x80) {
        utf8_.push_back(ch);
        if (--utf8_left_ == 0) put(utf8_);
        continue;
      }
      // The bytes held so far become one cell each, and the current byte then goes through the
      // normal handling below, so an ESC arriving here still starts a sequence.
      for (char c : utf8_) put(std::string(1, c));  // not UTF-8 after all
      utf8_left_ = 0;
    }
    if (state_ == 1) {
      if (b == '[') {
        state_ = 2;
        params_.clear();
      } else if (b == '7') {
        saved_row_ = row_, saved_col_ = col_, state_ = 0;
      } else if (b == '8') {
        row_ = saved_row_, col_ = saved_col_, state_ = 0;
      } else if (b >= 0x20 && b <= 0x2F) {
        state_ = 3;
      } else {
        state_ = 0;
      }
      continue;
    }
    if (state_ == 2) {
      if (b >= 0x40 && b <= 0x7E) {
        csi(static_cast<char>(b), params_);
        state_ = 0;
      } else {
        params_.push_back(ch);
      }
      continue;
    }
    if (state_ == 3) {
      state_ = 0;
      continue;
    }
    switch (b) {
      case 27: state_ = 1; break;
      case '\r': col_ = 0; break;
      case '\n': line_feed(); break;
      case 8: if (col_ > 0) --col_; break;
      case 9: col_ = std::min(columns_ - 1, (col_ / 8 + 1) * 8); break;
      case 12:  // form feed: a caller's terminal clears its screen
        clear(0, 0, rows_ - 1, columns_ - 1);
        row_ = col_ = 0;
        break;
      default:
        if (b < 32) break;
        // Possible UTF-8 lead bytes are held until their continuation bytes arrive, so that a
        // multibyte character fills one cell. Single-byte character sets use these values too: in
        // a run of C4 bytes each is held, found not to be followed by a continuation, and put by
        // itself when the next arrives.
        if (b >= 0xC2 && b <= 0xF4) {
          utf8_.assign(1, ch);
          utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
          break;
        }
        put(std::string(1, ch));
    }
  }
}

// Rows count from 1 here. Trailing blanks are cut; on a blank row the search gives npos, and npos
// + 1 wraps to 0, leaving an empty string.
std::string Screen::row(int r) const {
  std::string line;
  for (const auto& c : cells_[static_cast<std::size_t>(r - 1)]) line += c;
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

std::string Screen::text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += row(r) + "\n";
  return out;
}

// ---- Transcript ----

// The screen is drawn only when asked for: a long listing costs the
// reader no terminal work.
const Screen& Transcript::screen_locked() const {
  // Only bytes not yet drawn are fed, because the screen remembers its position and parser state;
  // feeding any twice would repeat their scrolling and cursor moves.
  if (screen_fed_ < raw_.size()) {
    screen_.feed(std::string_view(raw_).substr(screen_fed_));
    screen_fed_ = raw_.size();
  }
  return screen_;
}

void Transcript::feed(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(m_);
  raw_.append(bytes);
  // The sysop's row 1 (status line and online clock) is redrawn between a
  // cursor save and restore every second of a call: it is kept out of the
  // plain text and does not count as new output, so the console side can
  // settle while the clock runs.
  bool active = false;
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    switch (strip_state_) {
      case 0:
        if (b == 27) {
          strip_state_ = 1;
        } else if (!in_row_one_) {
          // NUL bytes stay out of the plain text, where they would split a match, yet still count
          // as output.
          if (b != 0) plain_.push_back(ch);
          active = true;
        }
        break;
      case 1:
        strip_state_ = b == '[' ? 2 : (b >= 0x20 && b <= 0x2F ? 3 : 0);
        csi_params_.clear();
        break;
      case 2:
        if (b >= 0x40 && b <= 0x7E) {
          strip_state_ = 0;
          if (b == 's' && csi_params_.empty()) {
            in_row_one_ = true;
          } else if (b == 'u' && csi_params_.empty()) {
            in_row_one_ = false;
          } else if (!in_row_one_) {
            // Colour changes and cursor moves outside the save and restore add no text but do
            // postpone settling.
            active = true;
          }
        } else {
          csi_params_.push_back(ch);
        }
        break;
      default: strip_state_ = 0; break;
    }
  }
  if (active) last_feed_ = Clock::now();
  // Waiters are woken even when nothing counted as active, since row 1 may have changed and
  // expect_on_screen() looks at that too.
  cv_.notify_all();
}

void Transcript::close() {
  std::lock_guard<std::mutex> lock(m_);
  closed_ = true;
  cv_.notify_all();
}

std::string Transcript::describe_locked() const {
  std::string tail = plain_.substr(plain_.size() > 600 ? plain_.size() - 600 : 0);
  return "\n--- screen ---\n" + screen_locked().text() + "--- last text ---\n" + tail +
         (closed_ ? "\n--- (closed) ---" : "") + "\n";
}

std::string Transcript::describe() const {
  std::lock_guard<std::mutex> lock(m_);
  return describe_locked();
}

::testing::AssertionResult Transcript::expect(const std::string& text, double seconds) {
  std::unique_lock<std::mutex> lock(m_);
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // Each look reads only what came since the last one (and the text's
  // length before it), however much a flooded call sends meanwhile.
  std::size_t from = read_pos_;
  for (;;) {
    std::size_t at = plain_.find(text, from);
    if (at != std::string::npos) {
      read_pos_ = at + text.size();
      return ::testing::AssertionSuccess();
    }
    // A match still to come must include a new byte, so it can start no earlier than the text's
    // length less one before the end. With 100 bytes searched for a 5-byte text, the next look
    // starts at 96. read_pos_ itself stays put, so a failed wait consumes nothing.
    if (plain_.size() >= text.size()) from = std::max(from, plain_.size() - text.size() + 1);
    if (closed_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // Bytes may have arrived between the timeout and getting the lock back; if they complete the
      // text, another round finds it and moves read_pos_.
      if (plain_.find(text, read_pos_) != std::string::npos) continue;
      return ::testing::AssertionFailure() << "\"" << text << "\" did not come" << describe_locked();
    }
  }
}

::testing::AssertionResult Transcript::expect_on_screen(const std::string& text, double seconds) {
  std::unique_lock<std::mutex> lock(m_);
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    // Text already showing matches at once, even if an earlier expect() consumed it, and text
    // overwritten before this thread looks is not seen.
    if (screen_locked().text().find(text) != std::string::npos) return ::testing::AssertionSuccess();
    if (closed_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (screen_locked().text().find(text) != std::string::npos) continue;
      return ::testing::AssertionFailure() << "\"" << text << "\" is not on the screen" << describe_locked();
    }
  }
}

// Quiet is measured from the last active output, not from this call: with quiet at 0.3 and output
// 0.1 seconds ago, the wait is about 0.2, and a screen long at rest returns immediately. Output
// during the wait moves the target, so limit bounds the total. The caller is not told which of the
// two ended it.
void Transcript::settle(double quiet, double limit) {
  auto q = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(quiet));
  auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  std::unique_lock<std::mutex> lock(m_);
  while (!closed_ && Clock::now() < end) {
    auto until = std::min(last_feed_ + q, end);
    if (Clock::now() >= last_feed_ + q) return;
    cv_.wait_until(lock, until);
  }
}

bool Transcript::wait_closed(double seconds) {
  std::unique_lock<std::mutex> lock(m_);
  // The predicate is tested before waiting, so a transcript closed earlier gives true at once;
  // false means the time ran out.
  return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return closed_; });
}

std::string Transcript::screen() const {
  std::lock_guard<std::mutex> lock(m_);
  return screen_locked().text();
}
std::string Transcript::plain() const {
  std::lock_guard<std::mutex> lock(m_);
  return plain_;
}
std::string Transcript::raw() const {
  std::lock_guard<std::mutex> lock(m_);
  return raw_;
}
std::string Transcript::unread() const {
  std::lock_guard<std::mutex> lock(m_);
  // read_pos_ never passes the end of plain_, so substr() cannot throw; with everything consumed
  // the result is empty.
  return plain_.substr(read_pos_);
}
bool Transcript::closed() const {
  std::lock_guard<std::mutex> lock(m_);
  return closed_;
}

}  // namespace tw::e2e
