// CATALOG: the transfer-file editor.
#include "core/program.h"
#include "sysop/catalog/catalog.h"

int main(int argc, char** argv) {
  tw::ProgramHooks hooks;
  // No main-menu point of its own: a recovered error runs the body again,
  // which starts at the editor's loop top.
  hooks.body = [](tw::Session& s) { tw::run_catalog_program(s); };
  return tw::run_board_program(argc, argv, "CATALOG", hooks);
}
