// The local text screen of the batch utilities: clear, cursor position and
// the PC text colours, written straight to the local console (they have no
// caller and no session). Output is gathered and sent in one write.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace tw::utils {

// PC text colours used by the utilities.
constexpr int LIGHT_BLUE = 9;
constexpr int LIGHT_GREEN = 10;
constexpr int LIGHT_CYAN = 11;
constexpr int YELLOW = 14;

class TextScreen {
 public:
  explicit TextScreen(Console& console) : console_(console) {}
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;
  ~TextScreen() { flush(); }

  void clear();                  // whole screen in the background colour, cursor home
  void at(int row, int column);  // 1-based
  void colour(int pc_colour);    // foreground 0-15 on black
  void text(std::string_view bytes) { pending_.append(bytes); }
  void hide_cursor() { pending_.append("\x1b[?25l"); }
  void show_cursor() { pending_.append("\x1b[?25h"); }
  void flush();

  Console& console() { return console_; }

 private:
  Console& console_;
  std::string pending_;
};

// A number as the screen prints it: a blank (or "-") and the digits.
std::string number_as_printed(long long n);

}  // namespace tw::utils
