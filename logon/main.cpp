// TARNWAVE: the start-up and log-on program.
#include "core/program.h"
#include "logon/tarnwave.h"

int main(int argc, char** argv) {
  static tw::Tarnwave tarnwave;
  tw::ProgramHooks hooks;
  hooks.body = [](tw::Session& s) { tw::start_tarnwave(s, tarnwave); };
  hooks.main_menu_point = [](tw::Session& s) { tw::return_to_main_menu(s, tarnwave); };
  return tw::run_board_program(argc, argv, "TARNWAVE", hooks);
}
