/*
 * Replaces the running utility with TARNWAVE by an exec, so the code after that call runs only
 * when the start failed or was not tried.
 */
#include "utils/restart.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/board_files.h"
#include "platform/process.h"
#include "utils/text_screen.h"

namespace tw::utils {

std::vector<std::string> event_ran_from(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], EVENT_RAN_ARGUMENT) == 0) return {EVENT_RAN_ARGUMENT};
  return {};
}

int start_tarnwave(Console& console, const std::vector<std::string>& arguments) {
  std::string path = files::resolve("TARNWAVE");
  if (path.find('/') == std::string::npos) path = "./" + path;  // never a PATH search
  // The reason shown when no such file exists and the exec is skipped.
  int err = ENOENT;
  {
    // Scoped to end before the exec, which on success runs no destructors.
    TextScreen screen(console);
    screen.text("\x1b[0m");
    screen.show_cursor();
  }
  // The console stays raw through the exec, as at a hand-over.
  std::vector<std::string> args{path};
  args.insert(args.end(), arguments.begin(), arguments.end());
  if (files::exists("TARNWAVE")) err = proc::exec_program(path, args, {});
  TextScreen screen(console);
  screen.text("\r\nTARNWAVE cannot be started: ");
  screen.text(std::strerror(err));
  screen.text("\r\n");
  // Flushed here because screen outlives the restore: the message must go out first.
  screen.flush();
  console.restore();
  return 1;
}

}  // namespace tw::utils
