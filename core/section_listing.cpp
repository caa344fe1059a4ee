// The section listing DIR-<key>.TXT and the listing's own record.
#include "core/section_listing.h"

#include <filesystem>
#include <functional>
#include <optional>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/output.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "core/xfer_listing.h"
#include "platform/board_files.h"

namespace tw {

namespace {

constexpr const char* CRLF = "\r\n";
constexpr const char* COLUMN_HEADING = "#   Filename       Bytes  UL Date  DLs Description";
constexpr const char* LISTING_DESCRIPTION = "Listing of this directory";
constexpr int PROGRESS_COLOURS = 7;

std::size_t index_of(int n) { return static_cast<std::size_t>(n); }

std::optional<long long> listing_size(const Session& s, int section) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(files::resolve(listing_path(s, section)), ec);
  if (ec) return std::nullopt;
  return static_cast<long long>(size);
}

// The first record that `match` takes, read into `rec`; one past the last
// (and `rec` empty) when none does.
std::int64_t find_record(files::RecordFile& f, TransferRecord& rec,
                         const std::function<bool(const TransferRecord&)>& match) {
  const std::int64_t count = transfer_record_count(f);
  for (std::int64_t n = 1; n <= count; ++n) {
    read_transfer_record(f, n, rec);
    if (match(rec)) return n;
  }
  rec = TransferRecord{};
  return count + 1;
}

// The record's lines as the current record (transfer_lines and loop_index,
// where CATALOG finds them) and into the file.
int keep_listing_record(Session& s, files::RecordFile& f, int n, const TransferRecord& rec) {
  for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) s.st.transfer_lines[index_of(k)] = rec.line(k);
  s.st.loop_index = n;
  write_transfer_record(s, f, n, rec);
  return n;
}

}  // namespace

Text listing_name(const Session& s, int section) {
  if (section < 1 || section > 15 || index_of(section) > s.st.access_letters.size()) return "";
  return "DIR-" + s.st.access_letters.substr(index_of(section - 1), 1) + ".TXT";
}

std::string listing_path(const Session& s, int section) {
  if (section < 1 || section > 15) return "";
  return s.st.section_dirs[index_of(section)] + "\\" + listing_name(s, section);
}

bool is_listed(const TransferRecord& rec) {
  return !rec.is_deleted() && !rec.line(TransferLine::Description1).starts_with("!");
}

std::vector<Text> directory_heading_lines(const Session& s, int section) {
  const Text key = listing_name(s, section).substr(4, 1);
  Text rule;
  for (int i = 0; i < 78; ++i) rule += s.st.rule_char;
  return {"", "Download Directory - " + s.st.section_names[index_of(section)] + " Files - Section " + key, "",
          COLUMN_HEADING, rule};
}

void write_directory_heading(Session& s, Text& listing, ListingProgress* progress) {
  auto& st = s.st;
  if (st.heading_done) return;
  const int section = st.current_section;
  if (progress) {
    print_line(s, st.crlf + colour_at(s, progress->next_colour) + "Writing Xfer Section " +
                      listing_name(s, section).substr(4, 1) + " Directory to disk..");
    progress->next_colour = progress->next_colour % PROGRESS_COLOURS + 1;
  }
  for (const Text& line : directory_heading_lines(s, section)) listing += line + CRLF;
  st.heading_done = TRUE_FLAG;
}

int write_download_directories(Session& s, ListingProgress* progress) {
  auto& st = s.st;
  const int section = st.current_section;
  if (listing_name(s, section).empty()) return 0;
  // One heading per rebuild, also when CATALOG rebuilds two sections in a
  // row.
  st.heading_done = FALSE_FLAG;
  files::RecordFile f = open_xfer_file(s);
  if (!f.is_open()) return 0;
  Text bytes;
  const std::int64_t count = transfer_record_count(f);
  for (std::int64_t n = 1; n <= count; ++n) {
    TransferRecord rec;
    read_transfer_record(f, n, rec);
    for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) st.transfer_lines[index_of(k)] = rec.line(k);
    if (!is_listed(rec)) continue;
    write_directory_heading(s, bytes, progress);
    for (const Text& line : directory_line_texts(rec, n)) bytes += line + CRLF;
  }
  f.close();
  // The new listing takes the old one's place whole: one that cannot be
  // written (a full disk) leaves the old listing for the callers.
  const std::string path = listing_path(s, section);
  if (bytes.empty()) {
    if (files::exists(path)) files::remove_file(path);
  } else if (const int error = files::write_atomic(path, bytes)) {
    (void)append_error_log(s, error, listing_name(s, section) + " not written");
  }
  return refresh_listing_record(s);
}

int refresh_listing_record(Session& s) {
  auto& st = s.st;
  const Text name = listing_name(s, st.current_section);
  files::RecordFile f = open_xfer_file(s);
  if (!f.is_open() || name.empty()) return 0;
  TransferRecord rec;
  // The file name is the record's: a description or an uploader that
  // reads like the listing's name belongs to another file.
  const auto n = find_record(f, rec, [&](const TransferRecord& r) { return r.line(TransferLine::FileName) == name; });
  if (n > transfer_record_count(f)) {
    f.close();
    return add_listing_record(s);
  }
  refresh_date_text(s);
  rec.line(TransferLine::FileName) = name;
  if (auto size = listing_size(s, st.current_section)) rec.line(TransferLine::FileBytes) = plain_number(*size);
  rec.line(TransferLine::UploadDate) = st.today;
  keep_listing_record(s, f, static_cast<int>(n), rec);
  print_line(s, "");
  return static_cast<int>(n);
}

int add_listing_record(Session& s) {
  auto& st = s.st;
  const Text name = listing_name(s, st.current_section);
  files::RecordFile f = open_xfer_file(s);
  if (!f.is_open() || name.empty()) return 0;
  TransferRecord rec;
  const auto n = find_record(f, rec, [](const TransferRecord& r) { return r.is_free(); });
  refresh_date_text(s);
  rec.line(TransferLine::FileName) = name;
  // Nothing listed yet, so no file: the size is nought until a rebuild
  // writes one.
  rec.line(TransferLine::FileBytes) = plain_number(listing_size(s, st.current_section).value_or(0));
  rec.line(TransferLine::UploadDate) = st.today;
  rec.line(TransferLine::Uploader) = sysop_name(st);
  rec.line(TransferLine::DownloadCount) = "0";
  rec.line(TransferLine::Description1) = LISTING_DESCRIPTION;
  rec.line(TransferLine::Description2) = "  ";
  rec.line(TransferLine::Description3) = "  ";
  return keep_listing_record(s, f, static_cast<int>(n), rec);
}

}  // namespace tw
