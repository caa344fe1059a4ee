// The daily-event hand-over: NIGHTRUN when the event file is there,
// otherwise the next wait of TARNWAVE.
#include "core/daily_event.h"

#include "core/config_items.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "platform/board_files.h"

namespace tw {

void run_daily_event(Session& s) {
  s.st.last_error = 0;
  // Only an existence test: whatever keeps the file from being opened
  // means there is no event tonight.
  if (!files::exists(event_file(s.st))) {
    s.st.last_error = 53;
    start_fresh(s, board_file(s, "TARNWAVE.EXE"));
  }
  if (s.st.port_number > 0) {
    // In one piece, unpaced; the line adds the LF after the CR.
    s.line.write(modem_busy_command(s.st) + "\r");
  }
  clear_screen(s);
  s.st.scratch_text = "Processing daily event file.";
  compute_centre_indent(s);
  print_line(s, Text(static_cast<std::size_t>(s.st.centre_pad > 0 ? s.st.centre_pad : 0), ' ') +
                    s.st.scratch_text);
  start_fresh(s, "NIGHTRUN");
}

}  // namespace tw
