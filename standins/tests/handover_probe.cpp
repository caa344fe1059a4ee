// HANDPROBE: the two ends of a real hand-over around one outside program.
// Started as "HANDPROBE PROGRAM" it hands a known state over to PROGRAM;
// entered again as MAIN it writes what it was handed into PROBE.OUT.
#include <fstream>
#include <string>

#include "core/config_items.h"
#include "core/program.h"

int main(int argc, char** argv) {
  std::string self = argv[0];
  self = self.substr(self.find_last_of('/') + 1);
  tw::ProgramHooks hooks;
  if (self == "MAIN") {
    hooks.body = [](tw::Session& s) {
      std::ofstream out("PROBE.OUT", std::ios::binary);
      out << s.st.entry_code << "\n" << s.st.caller_name << "\n" << s.st.transfer_access << "\n";
    };
    return tw::run_board_program(argc, argv, "MAIN", hooks);
  }
  std::string target = argc > 1 ? argv[1] : "";
  hooks.body = [target](tw::Session& s) {
    tw::assign_first_values(s.st);
    tw::board_dir(s.st) = ".";
    s.st.local_session = tw::TRUE_FLAG;
    s.st.caller_name = "JOHN DOE";
    s.st.transfer_access = 5;
    s.st.entry_code = tw::ENTRY_HANG_UP;
    tw::hand_over(s, target);
  };
  return tw::run_board_program(argc, argv, "HANDPROBE", hooks);
}
