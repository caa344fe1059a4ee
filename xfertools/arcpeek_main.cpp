// ARCPEEK: the archive viewer.
#include "core/program.h"
#include "xfertools/arcpeek.h"

int main(int argc, char** argv) {
  static tw::arcpeek::ArcPeek viewer;
  tw::ProgramHooks hooks;
  hooks.body = [](tw::Session& s) { tw::arcpeek::start_archive_viewer(s, viewer); };
  // A recovered error starts the viewer over.
  hooks.main_menu_point = [](tw::Session& s) { tw::arcpeek::run_archive_viewer(s, viewer); };
  return tw::run_board_program(argc, argv, "ARCPEEK", hooks);
}
