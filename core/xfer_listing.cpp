// The on-screen listing of a transfer section.
#include "core/xfer_listing.h"

#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/output.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"

namespace tw {

namespace {

constexpr std::size_t RULE_LENGTH = 78;
constexpr std::size_t DESCRIPTION_INDENT = 39;
constexpr int HEADING_LINES = 5;
constexpr int ALL_ACCESS = 32767;
constexpr std::int64_t RECORDS_A_READ = 256;

void append_left_in(Text& out, const Text& t, std::size_t width) {
  out += t;
  if (t.size() < width) out.append(width - t.size(), ' ');
}

void append_right_in(Text& out, const Text& t, std::size_t width) {
  if (t.size() < width) out.append(width - t.size(), ' ');
  out += t;
}

// A description line worth a line of its own.
bool continues(const Text& description) {
  return description.size() > 2 && !description.starts_with("  ");
}

const Text& section_name(const Session& s, int section) {
  // Static, because the function returns a reference and this empty name must outlive the call
  // when the section is out of range.
  static const Text none;
  if (section < 0 || section >= static_cast<int>(s.st.section_names.size())) return none;
  return s.st.section_names[static_cast<std::size_t>(section)];
}

// A record uploaded before since_date (new-files mode).
bool older_than_wanted(Session& s, const TransferRecord& rec) {
  s.st.reply = rec.line(TransferLine::UploadDate);
  convert_date_to_yymmdd(s);
  return compare_yymmdd(static_cast<long>(text_value(s.st.reply)), static_cast<long>(s.st.since_date)) < 0;
}

// The listing's lines go out in batches, and waiting keys are looked for
// after each: a batch grows while the line takes it at once (the telnet
// line) and shrinks to a line where the line sends at its own pace (a
// modem at 2400 baud), so an abort key is seen as soon as before.
class ListingOutput {
 public:
  explicit ListingOutput(Session& s) : s_(s) {}
  void add(const Text& text) {
    batch_.add(text);
    if (batch_.size() >= limit_) send();
  }
  // Sends what waits, then looks for keys.
  void send() {
    if (batch_.size() > 0) {
      const double from = s_.clock.monotonic();
      batch_.send(s_);
      const double took = s_.clock.monotonic() - from;
      if (took > SLOW_SECONDS) limit_ = std::max<std::size_t>(limit_ / 2, 1);
      else if (took < FAST_SECONDS) limit_ = std::min(limit_ * 2, MOST_BYTES);
    }
    check_output_keys(s_);
  }
  void flush() { batch_.send(s_); }

 private:
  static constexpr std::size_t MOST_BYTES = 8192;
  static constexpr double SLOW_SECONDS = 0.05;
  static constexpr double FAST_SECONDS = 0.005;
  Session& s_;
  LineBatch batch_;
  std::size_t limit_ = 1;
};

// Lists current_section from record 1. true when the caller aborted.
bool list_section(Session& s) {
  auto& st = s.st;
  files::RecordFile f = open_xfer_file(s);
  const std::int64_t count = transfer_record_count(f);
  st.loop_index = 1;
  check_output_keys(s);
  const bool plain = !s.new_files_mode && !s.search_mode;
  ListingOutput out(s);
  // The records in pieces of many at a time, not one read a record; the
  // texts of one record keep their room for the next.
  std::string piece;
  std::int64_t piece_from = 0, piece_records = 0;
  TransferRecord rec;
  std::vector<Text> lines;
  Text text;
  for (; st.loop_index <= count && !st.output_aborted; ++st.loop_index) {
    if (st.loop_index >= piece_from + piece_records) {
      piece_from = st.loop_index;
      piece_records = std::min<std::int64_t>(RECORDS_A_READ, count - piece_from + 1);
      f.read_many(piece_from, piece_records, piece);
    }
    read_record_lines(std::string_view(piece).substr(
                          static_cast<std::size_t>(st.loop_index - piece_from) * TRANSFER_RECORD_LENGTH,
                          TRANSFER_RECORD_LENGTH),
                      rec.lines);
    for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) st.transfer_lines[static_cast<std::size_t>(k)] = rec.line(k);
    if (!record_shown_to_caller(s, rec)) continue;
    if (s.new_files_mode) {
      if (older_than_wanted(s, rec)) continue;
      s.listed_count += 1;
    }
    if (rec.is_deleted()) continue;

    // An uploader wrote the description: it reaches the screens filtered,
    // and the search looks in what the caller sees.
    const std::size_t line_total = directory_line_texts(rec, st.loop_index, lines);
    text.clear();
    for (std::size_t i = 0; i < line_total; ++i) {
      if (i > 0) text += st.crlf;
      append_screen_safe_text(text, lines[i]);
    }
    if (s.search_mode) {
      const std::size_t at = upper_case_text(text).find(st.file_name);
      if (at == Text::npos) continue;
      show_directory_header(s);
      s.listed_count += 1;
      text.insert(at + st.file_name.size(), bright_cyan(s));
      text.insert(at, bright_yellow(s));
    }
    show_directory_header(s);
    if (plain) s.listed_count += 1;
    st.line_count += static_cast<int>(line_total) - 1;
    out.add(text);
    if (st.auto_pause != 0 && st.line_count + 1 >= st.page_length) {
      // The page is full: its lines go out before the more-prompt.
      out.flush();
      check_page_break(s);
      check_output_keys(s);
    } else {
      check_page_break(s);
    }
  }
  if (!st.output_aborted) out.send();
  return st.output_aborted != 0;
}

}  // namespace

std::int64_t transfer_record_count(const files::RecordFile& f) {
  return (f.size() + TRANSFER_RECORD_LENGTH / 2) / TRANSFER_RECORD_LENGTH;
}

std::vector<Text> directory_line_texts(const TransferRecord& rec, long long number) {
  std::vector<Text> out;
  out.resize(directory_line_texts(rec, number, out));
  return out;
}

std::size_t directory_line_texts(const TransferRecord& rec, long long number, std::vector<Text>& out) {
  std::size_t n = 0;
  const auto next = [&]() -> Text& {
    if (out.size() <= n) out.emplace_back();
    Text& t = out[n++];
    t.clear();
    return t;
  };
  Text& first = next();
  append_left_in(first, plain_number(number), 4);
  append_left_in(first, rec.line(TransferLine::FileName), 13);
  append_right_in(first, rec.line(TransferLine::FileBytes), 7);
  append_right_in(first, rec.line(TransferLine::UploadDate), 10);
  append_right_in(first, rec.line(TransferLine::DownloadCount), 4);
  first += ' ';
  first += rec.line(TransferLine::Description1);
  for (int k = TransferLine::Description2; k <= TransferLine::Description3; ++k) {
    if (!continues(rec.line(k))) continue;
    Text& more = next();
    more.append(DESCRIPTION_INDENT, ' ');
    more += rec.line(k);
  }
  return n;
}

bool transfer_section_open(const Session& s, int section) {
  // The range tests must come before the lookup, since section indexes access_bits directly. A
  // negative access_word closes every section, whatever transfer_access holds.
  return section >= 1 && section <= s.st.section_count && section < static_cast<int>(s.st.access_bits.size()) - 1 &&
         s.st.access_word >= 0 && has_right(s.st.transfer_access, s.st.access_bits[static_cast<std::size_t>(section)]);
}

bool private_upload_hidden(const Session& s, const TransferRecord& rec) {
  const auto& st = s.st;
  return upload_mark(rec.line(TransferLine::Description1)) == UploadMark::UPLOAD_PRIVATE && !caller_is_sysop(s) &&
         !same_user_name(rec.line(TransferLine::Description1).substr(2), st.caller_name) &&
         rec.line(TransferLine::Uploader) != st.caller_name;
}

bool record_shown_to_caller(const Session& s, const TransferRecord& rec) {
  switch (upload_mark(rec.line(TransferLine::Description1))) {
    case UploadMark::UPLOAD_PRIVATE:
      return !private_upload_hidden(s, rec);
    case UploadMark::UPLOAD_HELD:
      return s.st.access_word == ALL_ACCESS;
    case UploadMark::UPLOAD_PUBLIC:
      break;
  }
  const Text& name = rec.line(TransferLine::FileName);
  return !(s.new_files_mode && name.starts_with("DIR-") && name.ends_with("TXT"));
}

void show_directory_header(Session& s) {
  auto& st = s.st;
  if (st.heading_done) return;
  const int section = st.current_section;
  const char* title = s.search_mode      ? "Search Download Directory"
                      : s.new_files_mode ? "New Download Directory"
                                         : "Download Directory";
  print_line(s, st.crlf + bright_white(s) + title + " - " + section_name(s, section) + " Files -" + " Section" +
                    " " + Text(1, static_cast<char>(64 + section)));
  print_line(s, st.crlf + bright_green(s) + "#   Filename       Bytes  UL Date  DLs Description");
  Text rule;
  for (std::size_t i = 0; i < RULE_LENGTH; ++i) rule += st.rule_char;
  print_line(s, normal_green(s) + rule + bright_cyan(s));
  st.line_count += HEADING_LINES;
  st.heading_done = TRUE_FLAG;
}

void list_download_directory(Session& s) {
  auto& st = s.st;
  s.listed_count = 0;
  // One section, or (from section 0) the first the caller may use; with
  // all_sections every further usable section follows.
  bool go_on = true;
  // A section already chosen is listed first, under the heading_done its caller set. The loop then
  // goes on from the next section only if all_sections is set and the caller did not abort.
  if (st.current_section != 0) go_on = !list_section(s) && st.all_sections;
  while (go_on) {
    // Cleared for each section tried, so that every section listed gets its own heading.
    st.heading_done = FALSE_FLAG;
    st.current_section += 1;
    if (st.current_section > st.section_count) break;
    if (transfer_section_open(s, st.current_section)) go_on = !list_section(s) && st.all_sections;
  }
  if (st.all_sections) st.current_section = 0;
}

}  // namespace tw
