// DSZ.LOG, the protocol driver's log: one entry per run, appended. The
// board reads the last entry by column: the result letter in column 1
// ("E" error, "L" lost carrier, any other letter a good send), the bytes
// sent in columns 2-8 and the characters per second in columns 20-24; the
// entry ends with the file's full path in capitals, and holds no comma.
#pragma once

#include <string>

namespace tw::tools {

struct DriverResult {
  char letter = 'E';
  long long bytes = 0;
  long long seconds = 0;
  long long cps = 0;
  std::string path;  // as the command named it
};

std::string driver_log_entry(const DriverResult& r);

// Appends the entry (and its CR LF) to the log, ending a last line that
// has no line end first, so the entry always stands on a line of its own.
// 0 or the errno.
int append_driver_log(const std::string& dos_name, const std::string& entry);

}  // namespace tw::tools
