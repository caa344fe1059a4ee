// XFER.LOG: one line per download, newest first.
#include "core/config_items.h"
#include "core/errors.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"
#include "xfertools/arcpeek.h"

namespace tw::arcpeek {

namespace {

constexpr std::size_t KEPT_LINE_ABOVE = 30;  // old lines this short are dropped
constexpr std::size_t KEPT_LINE_WIDTH = 79;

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
         left(st.transfer_lines[1], 13) + right(st.time_now, 10) + "/" + right(st.today, 9) + " - " +
         st.protocol_names[static_cast<std::size_t>(p)] + " (" + plain_number(efficiency) + "%)";
}

void write_transfer_log(Session& s, const ArcPeek& a) {
  auto& st = s.st;
  const Text name = board_file(s, "XFER.LOG");
  st.last_error = 0;
  int error = 0;
  const auto old = files::read_lines(name, &error);
  // A log that is there but cannot be read is not replaced by one line.
  if (!old && error != ERR_FILE_NOT_FOUND) {
    handle_system_error(s, error);
    return;
  }
  std::size_t n = 0;
  if (old) {
    for (const Text& line : *old) {
      if (n >= static_cast<std::size_t>(st.log_keep_lines) || n + 1 >= st.editor_lines.size()) break;
      st.editor_lines[++n] = line;
    }
  }
  refresh_date_text(s);
  refresh_time_text(s);
  std::string bytes = transfer_log_line(s, a.efficiency) + "\r\n";
  for (std::size_t i = 1; i <= n; ++i) {
    const Text& line = st.editor_lines[i];
    if (line.size() > KEPT_LINE_ABOVE) bytes += line.substr(0, KEPT_LINE_WIDTH) + "\r\n";
  }
  trapped(s, [&] { return files::write_atomic(name, bytes); });
  st.editor_lines.fill(Text());
}

}  // namespace tw::arcpeek
