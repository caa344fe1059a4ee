// ROSTER: the user-file editor.
#include "core/program.h"
#include "sysop/roster/roster.h"

int main(int argc, char** argv) {
  tw::ProgramHooks hooks;
  // No main-menu point of its own: a recovered error runs the body again,
  // which is the editor's loop top.
  hooks.body = [](tw::Session& s) { tw::run_user_editor(s); };
  return tw::run_board_program(argc, argv, "ROSTER", hooks);
}
