// READROOM: the text section.
#include "core/program.h"
#include "texts/readroom.h"

int main(int argc, char** argv) {
  static tw::TextMenu menu;
  tw::ProgramHooks hooks;
  hooks.body = [](tw::Session& s) { tw::start_text_section(s, menu); };
  // A recovered error resumes at the menu's loop top.
  hooks.main_menu_point = [](tw::Session& s) { tw::run_text_menu(s, menu); };
  return tw::run_board_program(argc, argv, "READROOM", hooks);
}
