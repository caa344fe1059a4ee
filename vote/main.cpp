// BALLOTS: the voting booth.
#include "core/program.h"
#include "vote/ballots.h"

int main(int argc, char** argv) {
  static tw::Booth booth;
  tw::ProgramHooks hooks;
  // No main-menu point of its own: a recovered error runs the body again,
  // which starts at the booth's loop top.
  hooks.body = [](tw::Session& s) { tw::run_ballots_program(s, booth); };
  return tw::run_board_program(argc, argv, "BALLOTS", hooks);
}
