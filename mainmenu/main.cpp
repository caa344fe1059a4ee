// MAIN: the main menu.
#include "core/program.h"
#include "mainmenu/main_menu.h"

int main(int argc, char** argv) {
  static tw::MainMenu menu;
  tw::ProgramHooks hooks;
  // No main-menu point of its own: the trap's resume runs the body again,
  // which goes to the loop top once the arrival has run.
  hooks.body = [](tw::Session& s) { tw::run_main_program(s, menu); };
  return tw::run_board_program(argc, argv, "MAIN", hooks);
}
