// POSTHALL: the message area.
#include "core/program.h"
#include "messages/posthall.h"

int main(int argc, char** argv) {
  static tw::MessageArea area;
  tw::ProgramHooks hooks;
  hooks.body = [](tw::Session& s) { tw::start_message_area(s, area); };
  // A recovered error resumes at the menu's loop top.
  hooks.main_menu_point = hooks.body;
  return tw::run_board_program(argc, argv, "POSTHALL", hooks);
}
