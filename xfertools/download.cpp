// The download of one extracted member: packed with PKZIP, sent with the
// protocol driver, the driver's log read back, the download accounted.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/config_items.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/program.h"
#include "core/protocol_driver.h"
#include "core/records.h"
#include "core/stats.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"
#include "platform/process.h"
#include "xfertools/arcpeek.h"

namespace tw::arcpeek {

namespace {

constexpr std::size_t BAR_WIDTH = 79;

Text trimmed(const Text& t) {
  const auto b = t.find_first_not_of(' ');
  if (b == Text::npos) return "";
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

// A real as the board prints it: whole numbers as digits, others with
// seven significant digits; a blank in front unless negative.
Text real_text(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return plain_number(static_cast<long long>(v));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", v);
  return buffer;
}
Text real_as_printed(double v) { return (v < 0 ? "" : " ") + real_text(v); }

std::optional<long long> file_length(const Text& dos_name) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(files::resolve(dos_name), ec);
  if (ec) return std::nullopt;
  return static_cast<long long>(size);
}

Text driver_log_name(const Session& s) { return board_file(s, "DSZ.LOG"); }

// Runs the driver; false when it could not be started. The driver is
// told where the board reads its log, for the one run.
bool send_with_driver(Session& s, const Text& file) {
  proc::ScopedEnvironment log("DSZLOG", files::resolve(driver_log_name(s)));
  return send_with_protocol_driver(s, file) >= 0;
}

void reread_line_speed(Session& s) {
  auto lines = files::read_lines(board_file(s, "BAUD.DAT"));
  // Without BAUD.DAT the speed the call began with stands.
  if (lines && !lines->empty()) line_speed(s.st) = lines->front();
}

}  // namespace

Next download_member(Session& s, ArcPeek& a) {
  auto& st = s.st;
  const Text member = extracted_member(st);
  const Text stem = work_dir(st) + "\\" + a.download_name;
  // A cut-off archive is never offered: PKZIP's own word counts too.
  const bool packed = pack_for_download(s, stem, work_dir(st) + "\\" + member, "download of " + member) == 0;
  if (!protocol_chosen(s)) {
    st.protocol = 0;
    choose_protocol(s);
  }
  const Text archive = work_dir(st) + "\\" + trimmed(a.download_name) + ".ZIP";
  const auto size = packed ? file_length(archive) : std::nullopt;
  if (!size) {
    print_line(s, st.crlf + bright_red(s) + not_found_text(st));
    return Next::StartOver;
  }
  download_size_text(st) = plain_number(*size);
  estimate_download_time(s, a);
  print_line(s, st.crlf_twice + bright_magenta(s) + "Ready to Send file. Enter Receive mode now. Ctrl X twice will Abort." +
                    normal_white(s) + st.crlf);
  update_online_seconds(s);
  st.last_key_seconds = st.online_seconds;

  const Text file = stem + ".ZIP";
  const Text kind = protocol_driver(st).substr(0, 3);
  const Text bar_row = plain_number(text_value(screen_lines_setting(st)) - 1);
  if (kind == "DSZ") local_write(s, st.esc_bracket + "16;1H");
  if (kind == "GSZ") draw_caller_bar(s, bar_row, BAR_WIDTH, st.esc_bracket + "0;1;37;40m");
  wait_seconds(s, 2);

  // A driver that did not run, or ran and wrote nothing, reported nothing:
  // the entry already in the log belongs to an earlier transfer.
  bool reported = true;
  if (st.local_session) {
    print_line(s, driver_command(s, file));
  } else {
    const auto log_before = file_length(driver_log_name(s));
    reported = send_with_driver(s, file) && file_length(driver_log_name(s)) != log_before;
    check_carrier(s);
    show_status_line(s);
  }
  reread_line_speed(s);
  if (kind == "GSZ")
    local_write(s, st.esc_bracket + bar_row + ";1H" + st.esc_bracket + "0;1;37;40m" + Text(BAR_WIDTH, ' ') +
                       LOCAL_LINE_END);
  else
    local_write(s, st.esc_bracket + plain_number(st.screen_lines - 1) + ";1H");

  DriverResult r;
  Text entry;
  if (reported) {
    entry = last_driver_log_item(files::read_all(driver_log_name(s)).value_or(std::string()));
    r = parse_driver_entry(entry);
  }
  if (r.failed) {
    st.bad_answer = TRUE_FLAG;
    print_line(s, bright_red(s) + "Download Aborted");
    return Next::ClosingQuestion;
  }
  if (zip_name_prefix(st) != "NO" && entry.find(no_charge_dir(st)) != Text::npos) a.no_charge_bytes += r.bytes;
  wait_seconds(s, 3);
  account_download(s, a, r);
  return Next::ClosingQuestion;
}

void choose_protocol(Session& s) {
  auto& st = s.st;
  while (!read_protocol_key(s)) {}
  print_line(s, st.crlf + normal_cyan(s) + "Protocol now: " + bright_yellow(s) +
                    st.protocol_names[static_cast<std::size_t>(st.protocol)]);
}

void estimate_download_time(Session& s, const ArcPeek& a) {
  auto& st = s.st;
  print_line(s, st.crlf + bright_green(s) + "DL'ing file " + extracted_member(st) + " ZIPped with the filename " +
                    a.download_name + ".ZIP");
  print_download_time(s, st.crlf + bright_cyan(s));
}

Text last_driver_log_item(const std::string& bytes) {
  // Items as the board's INPUT reads them: a comma always ends one (empty
  // or not); a line end ends one that has begun; blanks and line ends
  // before an item are skipped.
  Text last, item;
  bool started = false;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c == ',' || ((c == '\r' || c == '\n') && started)) {
      last = item;
      item.clear();
      started = false;
      continue;
    }
    if (!started && (c == ' ' || c == '\r' || c == '\n')) continue;
    started = true;
    item += c;
  }
  if (started) last = item;
  return last;
}

DriverResult parse_driver_entry(const Text& entry) {
  DriverResult r;
  if (entry.empty() || entry[0] == 'E' || entry[0] == 'L') return r;
  r.failed = false;
  if (entry.size() > 1) r.bytes = text_real_value(entry.substr(1, 7));
  if (entry.size() > 19) r.cps = text_real_value(entry.substr(19, 5));
  return r;
}

void account_download(Session& s, ArcPeek& a, const DriverResult& r) {
  auto& st = s.st;
  a.efficiency = st.line_cps > 0 ? static_cast<int>(std::floor(r.cps / st.line_cps * 100 + 1)) : 0;
  print_line(s, st.crlf + bright_white(s) + "CPS Average.............:" + real_as_printed(r.cps));
  print_line(s, "Efficiency..............:" + number_as_printed(a.efficiency) + "%");
  // The day's count as the file holds it now, one more.
  read_status_log(s);
  st.status_values[StatusLine::DownloadsToday] += 1;
  write_status_log(s);
  Text& downloaded = st.caller_lines[UserLine::DownloadBytes];
  downloaded = real_text(text_real_value(downloaded) + r.bytes);
  print_line(s, "Bytes This DL...........:" + real_as_printed(r.bytes));
  if (a.no_charge_bytes > 0) print_line(s, "No Charge Bytes This DL.:" + real_as_printed(a.no_charge_bytes));
  print_line(s, "Total DL Bytes..........: " + downloaded);
  // A caller without a ratio has no bytes to count down.
  if (has_download_ratio(st))
    print_line(s, bright_yellow(s) + "Bytes Available Until UL:" +
                      real_as_printed((text_real_value(st.caller_lines[UserLine::UploadBytes]) + 1) * st.transfer_ratio -
                                      text_real_value(downloaded)));
  flush_input(s);
  st.transfer_log_tag = " DL ";
  saved_filename(st) = st.transfer_lines[TransferLine::FileName];
  st.transfer_lines[TransferLine::FileName] = extracted_member(st);
  write_transfer_log(s, a);
  st.transfer_lines[TransferLine::FileName] = saved_filename(st);
}

}  // namespace tw::arcpeek
