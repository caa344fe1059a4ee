/*
 * Turns screen calls into ANSI escape sequences appended to pending_; nothing reaches the console
 * until flush() sends them in call order.
 */
#include "utils/text_screen.h"

namespace tw::utils {

void TextScreen::clear() {
  pending_.append("\x1b[0;40m\x1b[2J\x1b[H");
}

void TextScreen::at(int row, int column) {
  pending_.append("\x1b[");
  pending_.append(std::to_string(row));
  pending_.push_back(';');
  pending_.append(std::to_string(column));
  pending_.push_back('H');
}

void TextScreen::colour(int pc_colour) {
  // PC colour order (blue before red) to ANSI order; 8-15 are the bright ones.
  static constexpr char ansi_of_pc[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  // YELLOW is 14: bit 8 makes it bright, and 14 & 7 = 6 picks '3', giving 0;1;33;40.
  pending_.append(pc_colour & 8 ? "\x1b[0;1;3" : "\x1b[0;3");
  pending_.push_back(ansi_of_pc[pc_colour & 7]);
  pending_.append(";40m");
}

void TextScreen::flush() {
  if (pending_.empty()) return;
  console_.write(pending_);
  pending_.clear();
}

std::string number_as_printed(long long n) {
  // Negating as unsigned avoids overflow for the lowest long long, which has no positive
  // counterpart.
  unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                       : static_cast<unsigned long long>(n);
  return (n < 0 ? "-" : " ") + std::to_string(magnitude);
}

}  // namespace tw::utils
