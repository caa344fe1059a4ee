#include "utils/nightrun.h"

#include <strings.h>
#include <unistd.h>

#include "platform/board_files.h"
#include "platform/process.h"
#include "utils/text_screen.h"

namespace tw::utils {

std::string event_command() {
  // The board matches file names without regard to case: a file found that
  // way is a spelling of EVENT.BAT and nothing else.
  std::string path = files::resolve("EVENT.BAT");
  std::string name = path.substr(path.find_last_of('/') + 1);
  return "./" + (strcasecmp(name.c_str(), "EVENT.BAT") == 0 ? name : std::string("EVENT.BAT"));
}

void run_event_file(Console& console) {
  {
    TextScreen screen(console);
    screen.clear();
    screen.text("Processing TARN-Wave event file ...\r\n");
  }
  console.restore();  // the batch file gets the terminal as the sysop left it
  // Its output goes to our own standard output, the local screen.
  if (proc::run_shell(event_command(), "/dev/stdout", true) == -1) proc::run_shell(event_command());
  // Standard output redirected to a file: what follows goes after the
  // batch file's output, not over it.
  (void)::lseek(STDOUT_FILENO, 0, SEEK_END);
}

}  // namespace tw::utils
