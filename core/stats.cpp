// System statistics: STATUS.LOG, its roll-over into YESTRDAY.LOG.
#include "core/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/records.h"
#include "core/text_util.h"
#include "core/timekeeping.h"

namespace tw {

namespace {

Text status_path(const Session& s) { return board_file(s, "STATUS.LOG"); }

StatusLog start_lines(const Session& s) {
  StatusLog lines;
  lines[0] = s.st.today;
  lines[1] = s.st.initial_last_caller;
  lines[2] = s.st.time_now;
  lines[3] = "30";
  for (int k = 5; k <= STATUS_LOG_LINES; ++k) lines[static_cast<std::size_t>(k - 1)] = "0";
  return lines;
}

template <class Lines> std::string joined(const Lines& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

// Writes are recorded in last_error rather than sent to the error trap:
// the statistics are written from inside key waits and the hang-up, where
// a read-only log must not end the call.
bool write_file(Session& s, const Text& path, const std::string& bytes) {
  if (int error = files::write_atomic(path, bytes)) {
    s.st.last_error = error;
    return false;
  }
  return true;
}

// STATUS.LOG as it stands (created when missing), at least twelve lines:
// lines a short or unreadable file lacks read as the start values.
std::vector<Text> current_lines(Session& s) {
  refresh_date_text(s);
  int error = 0;
  std::vector<Text> lines = files::read_lines(status_path(s), &error).value_or(std::vector<Text>{});
  const StatusLog defaults = start_lines(s);
  if (error == 53) write_file(s, status_path(s), joined(defaults));
  for (std::size_t i = lines.size(); i < defaults.size(); ++i) lines.push_back(defaults[i]);
  return lines;
}

std::string status_value_line(const Session& s, int k) {
  return status_number_text(s.st.status_values[static_cast<std::size_t>(k)]);
}

void roll_over(Session& s, const std::vector<Text>& file) {
  files::remove_file(board_file(s, "DSZ.LOG"));  // missing is no error
  StatusLog yesterday;
  std::copy_n(file.begin(), yesterday.size(), yesterday.begin());
  write_file(s, board_file(s, "YESTRDAY.LOG"), joined(yesterday));
  // The new day starts from 0 plus what this program has added since it
  // read the file: the count that caused this rewrite belongs to today.
  for (int k = 6; k <= STATUS_LOG_LINES; ++k) {
    auto& value = s.st.status_values[static_cast<std::size_t>(k)];
    const double added = value - text_real_value(s.st.status_texts[static_cast<std::size_t>(k)]);
    value = added > 0 ? added : 0;
  }
}

// The lines written, or nothing when they could not be.
std::optional<std::vector<Text>> write_whole_log(Session& s) {
  StatusLog lines;
  lines[0] = s.st.today;
  for (int k = 2; k <= 5; ++k) lines[static_cast<std::size_t>(k - 1)] = s.st.status_texts[static_cast<std::size_t>(k)];
  for (int k = 6; k <= STATUS_LOG_LINES; ++k) lines[static_cast<std::size_t>(k - 1)] = status_value_line(s, k);
  if (!write_file(s, status_path(s), joined(lines))) return std::nullopt;
  return std::vector<Text>(lines.begin(), lines.end());
}

void take_lines(Session& s, const std::vector<Text>& lines) {
  for (int k = 1; k <= STATUS_LOG_LINES; ++k) {
    s.st.status_texts[static_cast<std::size_t>(k)] = lines[static_cast<std::size_t>(k - 1)];
  }
  for (int k = 5; k <= STATUS_LOG_LINES; ++k) {
    s.st.status_values[static_cast<std::size_t>(k)] = text_real_value(lines[static_cast<std::size_t>(k - 1)]);
  }
}

}  // namespace

Text status_number_text(double value) {
  const double single = static_cast<float>(value);
  if (std::isfinite(single) && single == std::trunc(single) && std::fabs(single) < 1e15) {
    return plain_number(static_cast<long long>(single));
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", single);
  return buffer;
}

StatusLog new_status_log(Session& s) {
  refresh_date_text(s);
  return start_lines(s);
}

void create_status_log(Session& s) { (void)current_lines(s); }

void read_status_log(Session& s) { take_lines(s, current_lines(s)); }

// After a write the program holds what it wrote; after a failed one, the
// file as it stands.
void write_status_log(Session& s) {
  const std::vector<Text> file = current_lines(s);
  if (file[0] != s.st.today) roll_over(s, file);
  if (auto written = write_whole_log(s)) take_lines(s, *written);
  else read_status_log(s);
}

void save_message_counts(Session& s) {
  std::vector<Text> file = current_lines(s);
  if (file[0] != s.st.today) {
    roll_over(s, file);
    if (auto written = write_whole_log(s)) take_lines(s, *written);
    else read_status_log(s);
    return;
  }
  const Text posts = status_value_line(s, StatusLine::PostsToday);
  const Text reads = status_value_line(s, StatusLine::ReadsToday);
  // A visit that posted and read nothing leaves the file alone.
  if (file[6] != posts || file[7] != reads) {
    file[6] = posts;
    file[7] = reads;
    if (!write_file(s, status_path(s), joined(file))) {
      read_status_log(s);
      return;
    }
  }
  take_lines(s, file);
}

}  // namespace tw
