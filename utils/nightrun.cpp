#include "utils/nightrun.h"

#include <strings.h>

#include "platform/board_files.h"
#include "platform/process.h"
#include "platform/error_log.h"
#include "utils/text_screen.h"

namespace tw::utils {
namespace {

constexpr int ERR_INTERNAL = 51;  // the board's number for an unexpected failure
constexpr int ERR_FILE_NOT_FOUND = 53;
constexpr int ERR_PERMISSION_DENIED = 70;
constexpr int ERR_PATH_ACCESS = 75;

struct EventFailure {
  int number = 0;  // 0 for a good run
  std::string detail;
};

// What ERROR.LOG gets for a run of the event file. A script that ends
// badly is an unexpected failure; its exit status goes after the line.
EventFailure event_failure(const std::string& file, int status) {
  const files::Access access = files::access_of(file);
  if (access == files::Access::Missing) return {ERR_FILE_NOT_FOUND, {}};
  if (access == files::Access::Unreadable) return {ERR_PERMISSION_DENIED, {}};
  if (status < 0) return {ERR_PATH_ACCESS, "the shell did not start"};
  if (status != 0) return {ERR_INTERNAL, "exit status " + std::to_string(status)};
  return {};
}

}  // namespace

std::string event_file() {
  // The board matches file names without regard to case: a file found that
  // way is a spelling of EVENT.BAT and nothing else.
  std::string path = files::resolve("EVENT.BAT");
  std::string name = path.substr(path.find_last_of('/') + 1);
  return "./" + (strcasecmp(name.c_str(), "EVENT.BAT") == 0 ? name : std::string("EVENT.BAT"));
}

void run_event_file(Console& console, Clock& clock) {
  {
    TextScreen screen(console);
    screen.clear();
    screen.text("Processing TARN-Wave event file ...\r\n");
  }
  console.restore();  // the batch file gets the terminal as the sysop left it
  const std::string file = event_file();
  // The console as it is: whatever the batch file prints stays on the
  // local screen (or goes wherever the sysop sent NIGHTRUN's output).
  const int status = proc::run_on_console({"/bin/sh", file});
  if (const EventFailure failure = event_failure(file, status); failure.number != 0) {
    if (files::append("ERROR.LOG", error_log_line(clock.wall(), failure.number, "EVENT.BAT", "NIGHTRUN",
                                                  failure.detail)) != 0) {
      TextScreen screen(console);
      screen.text("ERROR.LOG cannot be written.\r\n");
    }
  }
}

}  // namespace tw::utils
