// TARNWAVE: the start-up and log-on program.
#include <cstring>

#include "core/program.h"
#include "logon/tarnwave.h"
#include "utils/arguments.h"

int main(int argc, char** argv) {
  static tw::Tarnwave tarnwave;
  // Started by WAVESORT after a failed sort: on the air with the old key
  // file this time, SORTUF.FLG kept for the next start.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], tw::utils::RESORT_FAILED_ARGUMENT) == 0) tarnwave.resort_failed = true;
    if (std::strcmp(argv[i], tw::utils::EVENT_RAN_ARGUMENT) == 0) tarnwave.event_ran = true;
  }
  tw::ProgramHooks hooks;
  hooks.body = [](tw::Session& s) { tw::start_tarnwave(s, tarnwave); };
  hooks.main_menu_point = [](tw::Session& s) { tw::return_to_main_menu(s, tarnwave); };
  return tw::run_board_program(argc, argv, "TARNWAVE", hooks);
}
