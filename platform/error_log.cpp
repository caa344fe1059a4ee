#include "platform/error_log.h"

#include <cstdio>

namespace tw {

std::string error_log_line(const WallTime& now, int number, const std::string& name, const std::string& program,
                           const std::string& detail) {
  const int second = static_cast<int>(now.seconds);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%s%d at %02d:%02d:%02d on %02d-%02d-%04d", number < 0 ? "" : " ", number,
                second / 3600 % 100, second / 60 % 60, second % 60, now.month % 100, now.day % 100,
                now.year % 10000);
  std::string line = "Error -" + std::string(stamp) + " - " + name + " - " + program;
  if (!detail.empty()) line += " - " + detail;
  return line + "\r\n";
}

}  // namespace tw
