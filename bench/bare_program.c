/* The trivial program a hand-over is measured against: "BARE n" execs
   itself n more times and does nothing else. Plain C, built the way the
   compiler builds any program by default. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int left = argc > 1 ? atoi(argv[1]) : 0;
  if (left > 0) {
    char next[16];
    snprintf(next, sizeof next, "%d", left - 1);
    char* args[] = {argv[0], next, NULL};
    execv(argv[0], args); /* started by its full path */
    return 1;
  }
  return 0;
}
