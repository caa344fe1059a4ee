// XFER.LOG: one line per download, newest first.
#include <algorithm>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"
#include "xfertools/arcpeek.h"

namespace tw::arcpeek {

namespace {

constexpr std::size_t KEPT_LINE_WIDTH = 79;

// Pads only: text already longer than the width comes back whole, so a long name shifts the
// columns after it.
Text left(Text t, std::size_t width) {
  if (t.size() < width) t.append(width - t.size(), ' ');
  return t;
}

Text right(const Text& t, std::size_t width) { return t.size() < width ? Text(width - t.size(), ' ') + t : t; }

}  // namespace

Text transfer_log_line(const Session& s, int efficiency) {
  const auto& st = s.st;
  const int p = st.protocol >= 1 && st.protocol <= 4 ? st.protocol : 0;
  return left(st.caller_name, 20) + st.transfer_log_tag + Text(1, static_cast<char>(64 + st.current_section)) + " " +
         left(st.transfer_lines[TransferLine::FileName], 13) + right(st.time_now, 10) + "/" + right(st.today, 9) + " - " +
         st.protocol_names[static_cast<std::size_t>(p)] + " (" + plain_number(efficiency) + "%)";
}

void write_transfer_log(Session& s, const ArcPeek& a) {
  auto& st = s.st;
  st.last_error = 0;
  NewestFirstLog log;
  log.name = board_file(s, "XFER.LOG");
  log.keep = static_cast<std::size_t>(std::max(st.log_keep_lines, 0));
  log.width = KEPT_LINE_WIDTH;
  // A log that is there but cannot be read is not replaced by one line. The
  // caller has his file: a line that finds no room is the sysop's to know.
  if (const int error = rewrite_newest_first(s, log, [&] { return transfer_log_line(s, a.efficiency); }))
    (void)append_error_log(s, error, "XFER.LOG not written");
}

}  // namespace tw::arcpeek
