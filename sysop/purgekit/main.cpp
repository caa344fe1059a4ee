// PURGEKIT: the mass delete of user records.
#include "core/program.h"
#include "sysop/purgekit/purgekit.h"

int main(int argc, char** argv) {
  tw::ProgramHooks hooks;
  // No main-menu point of its own: a recovered error runs the body again,
  // which is the top of the menu.
  hooks.body = [](tw::Session& s) { tw::start_mass_delete(s); };
  return tw::run_board_program(argc, argv, "PURGEKIT", hooks);
}
