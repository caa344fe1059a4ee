// CONSOLEPROBE: the next program after a hand-over, for the console tests.
// It tells on its terminal what mode it found it in ("raw " or "cooked "),
// takes the console as every board program does, writes "up" and ends.
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/console.h"

int main() {
  termios found{};
  bool raw = tcgetattr(STDIN_FILENO, &found) == 0 && (found.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  const char* mode = raw ? "raw " : "cooked ";
  tw::Console& console = tw::local_console();
  console.write(mode);
  console.write("up");
  std::exit(0);
}
