// One outside program of the board; PROGRAM_NAME and PROGRAM_BODY name it.
#include "core/program.h"
#include "core/sysop_keys.h"
#include "standins/outside_programs.h"

int main(int argc, char** argv) {
  tw::ProgramHooks hooks;
  hooks.body = [](tw::Session& s) {
    if (!s.sysop_key) s.sysop_key = tw::handle_sysop_key;
    tw::standins::PROGRAM_BODY(s);
  };
  return tw::run_board_program(argc, argv, PROGRAM_NAME, hooks);
}
