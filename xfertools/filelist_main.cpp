// FILELIST: the section listing writer.
#include "core/program.h"
#include "core/sysop_keys.h"
#include "xfertools/filelist.h"

int main(int argc, char** argv) {
  static tw::FileList run;
  tw::ProgramHooks hooks;
  hooks.body = [](tw::Session& s) {
    if (!s.sysop_key) s.sysop_key = tw::handle_sysop_key;
    tw::keep_sysop_tool_local(s);
    tw::run_filelist_menu(s, run);
  };
  // A recovered error brings back the section menu.
  hooks.main_menu_point = [](tw::Session& s) { tw::run_filelist_menu(s, run); };
  return tw::run_board_program(argc, argv, "FILELIST", hooks);
}
