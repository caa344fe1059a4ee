/*
 * Builds the text of one log line from a single reading of the clock, so its time and date belong
 * together; writing it is left to the caller.
 */
#include "utils/error_log.h"

#include <cstdio>

#include "utils/text_screen.h"

namespace tw::utils {
namespace {

std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

}  // namespace

std::string error_log_line(Clock& clock, int number, const std::string& name, const std::string& program) {
  WallTime now = clock.wall();
  int second = static_cast<int>(now.seconds);
  // 3725 seconds give 01:02:05; the blank before the number comes from number_as_printed.
  return "Error -" + number_as_printed(number) + " at " + two_digits(second / 3600) + ":" +
         two_digits(second / 60 % 60) + ":" + two_digits(second % 60) + " on " +
         two_digits(now.month) + "-" + two_digits(now.day) + "-" + std::to_string(now.year) +
         " - " + name + " - " + program + "\r\n";
}

}  // namespace tw::utils
