// The trivial program a hand-over is measured against, linked like a board
// program: "BARE n" execs itself n more times, and does nothing else.
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  int left = argc > 1 ? std::atoi(argv[1]) : 0;
  if (left > 0) {
    std::string next = std::to_string(left - 1);
    char* args[] = {argv[0], next.data(), nullptr};
    execv(argv[0], args);  // started by its full path
    return 1;
  }
  return 0;
}
