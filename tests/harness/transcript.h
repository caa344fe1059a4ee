// What one side of a call sees: every byte as it came, the same text with
// the ANSI sequences taken out, and the screen an ANSI terminal of 80x25
// would show. Fed by a reader thread; read and waited on by the scenario.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tw::e2e {

// A small ANSI terminal: cursor moves, erases, save/restore, wrap and
// scroll; colours are ignored. Bytes above 127 are kept as they came
// (UTF-8 sequences as one cell).
class Screen {
 public:
  Screen(int columns = 80, int rows = 25);
  void feed(std::string_view bytes);
  std::string text() const;  // the rows, trailing blanks cut, joined by "\n"
  std::string row(int r) const;  // 1-based

 private:
  void put(const std::string& cell);
  void line_feed();
  void csi(char final, const std::string& params);
  void clear(int from_row, int from_col, int to_row, int to_col);

  int columns_, rows_;
  std::vector<std::vector<std::string>> cells_;
  int row_ = 0, col_ = 0, saved_row_ = 0, saved_col_ = 0;
  int state_ = 0;  // 0 text, 1 after ESC, 2 in CSI, 3 ESC + intermediate
  std::string params_, utf8_;
  int utf8_left_ = 0;
};

class Transcript {
 public:
  void feed(std::string_view bytes);
  void close();  // the other side is gone

  // Waits until `text` appears in the plain text after the last match,
  // and moves past it. On time-out the failure shows the screen.
  ::testing::AssertionResult expect(const std::string& text, double seconds = 10);
  // The same on the screen as it now stands (for text drawn by cursor
  // moves); does not move the read position.
  ::testing::AssertionResult expect_on_screen(const std::string& text, double seconds = 10);
  // Waits until nothing new has come for `quiet` seconds (at most `limit`).
  void settle(double quiet = 0.15, double limit = 3);
  bool wait_closed(double seconds);

  std::string screen() const;
  std::string plain() const;      // everything so far, without ANSI sequences
  std::string raw() const;        // everything so far, as it came
  std::string unread() const;     // plain text after the last match
  bool closed() const;
  std::string describe() const;   // screen and the last plain text, for failures

 private:
  using Clock = std::chrono::steady_clock;
  std::string describe_locked() const;
  const Screen& screen_locked() const;

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::string raw_, plain_;
  std::size_t read_pos_ = 0;
  int strip_state_ = 0;
  bool in_row_one_ = false;
  std::string csi_params_;
  mutable Screen screen_;
  mutable std::size_t screen_fed_ = 0;
  bool closed_ = false;
  Clock::time_point last_feed_ = Clock::now();
};

}  // namespace tw::e2e
