// CATALOG's V and F: moving a record with its file to another section,
// and finding a record by the beginning of its file name.
#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/questions.h"
#include "core/text_util.h"
#include "core/xfer_listing.h"
#include "platform/board_files.h"
#include "sysop/catalog/catalog.h"

namespace tw {

namespace {

constexpr int SEARCHING_LENGTH = 12;  // "Searching..."

Text letter_of(int section) { return Text(1, static_cast<char>(64 + section)); }

// The target section of a move, or 0 when the sysop gave none.
int ask_target_section(Session& s) {
  auto& st = s.st;
  for (;;) {
    print_line(s, st.crlf);
    for (int sec = 1; sec <= st.section_count; ++sec) {
      print_line(s, bright_yellow(s) + "[" + letter_of(sec) + "]" + " " + section_title(s, sec));
    }
    print_text(s, st.crlf + bright_green(s) + "Move to which section " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    if (st.reply.empty()) return 0;
    const int target = static_cast<unsigned char>(st.reply[0]) - 64;
    if (target >= 1 && target <= st.section_count) return target;
    print_line(s, bright_green(s));
  }
}

// The section's file moved into the other section's directory (the move
// has made sure that none of that name is there). A file that is not in
// the source is passed over; across file systems the file is copied and
// the original removed.
void move_disk_file(Session& s, const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return;
  int error = files::rename_file(from, to);
  if (error == 74) {  // rename across disks
    int read_error = 0;
    if (auto bytes = files::read_all(from, &read_error)) {
      error = files::write_atomic(to, *bytes);
      if (error == 0) error = files::remove_file(from);
    } else {
      error = read_error;
    }
  }
  if (error != 0) handle_system_error(s, error);
}

// Whether the target section already has a file of this name, on disk or
// in a record of its transfer file: the move would then part the record
// from its file.
bool name_taken_in(Session& s, int section, const Text& name) {
  const std::string path = section_file(s, section, name);
  if (path.empty() || files::exists(path) || files::directory_exists(path)) return true;
  const int current = s.st.current_section;
  s.st.current_section = section;
  files::RecordFile f = open_xfer_file(s);
  s.st.current_section = current;
  const std::int64_t count = transfer_record_count(f);
  const Text wanted = upper_case_text(trim_and_squeeze(name));
  for (std::int64_t n = 1; n <= count; ++n) {
    TransferRecord rec;
    read_transfer_record(f, n, rec);
    if (!rec.is_free() && upper_case_text(trim_and_squeeze(rec.line(TransferLine::FileName))) == wanted) return true;
  }
  return false;
}

}  // namespace

void move_transfer_record(Session& s) {
  auto& st = s.st;
  if (!has_current_record(s)) {
    print_line(s, st.crlf + normal_cyan(s) + "Find & display xferfile first.");
    return;
  }
  if (refuse_hidden_upload(s)) return;
  const int target = ask_target_section(s);
  if (target == 0) return;
  const int source = st.current_section;
  const int from_record = st.loop_index;
  const TransferRecord rec = current_transfer_record(s);
  const Text& name = rec.line(TransferLine::FileName);
  if (target == source || name_taken_in(s, target, name)) {
    print_line(s, st.crlf + bright_red(s) + screen_safe_text(name) + " is already in the " + section_title(s, target) +
                      " section - nothing moved.");
    return;
  }
  if (!ask_yes_no(s, st.crlf + bright_yellow(s) + "Move from " + section_title(s, source) + " to " +
                        section_title(s, target) + " section" + st.yes_no_suffix, true)) {
    return;
  }

  // The record first goes into the target; only once it is there is the
  // source record blanked, so a failed write loses nothing.
  st.current_section = target;
  files::RecordFile into = open_xfer_file(s);
  st.current_section = source;
  if (!into.is_open()) return;
  const std::int64_t to_record = first_free_record(into);
  if (!save_transfer_record(s, into, to_record, rec)) return;
  into.close();
  {
    files::RecordFile out = open_xfer_file(s);
    TransferRecord blank;
    for (auto& l : blank.lines) l = " ";
    if (!out.is_open() || !save_transfer_record(s, out, from_record, blank)) return;
  }
  move_disk_file(s, section_file(s, source, name), section_file(s, target, name));
  print_line(s, st.crlf + bright_green(s) + "All done!" + st.crlf);

  rebuild_section_listing(s);
  st.current_section = target;
  rebuild_section_listing(s);
  st.current_section = source;
  clear_current_record(s);
}

void find_transfer_record(Session& s) {
  auto& st = s.st;
  print_text(s, st.crlf + "Find & Display Xferfile" + st.crlf_twice + bright_green(s) + "Enter Filename: ");
  const Text sought = upper_case_text(ask_line(s, {.mode = INPUT_FILE_NAME}));
  if (sought.empty() || sought == "\x03") return;
  print_text(s, st.crlf + bright_cyan(s) + "Searching...");
  // The file of that very name, else the first whose name begins with
  // the text: FILE.C is found though FILE.COM comes first.
  std::int64_t found = 0;
  {
    files::RecordFile f = open_xfer_file(s);
    const std::int64_t count = transfer_record_count(f);
    std::int64_t whole = 0;
    for (std::int64_t n = 1; n <= count && whole == 0; ++n) {
      TransferRecord rec;
      read_transfer_record(f, n, rec);
      const Text name = upper_case_text(rec.line(TransferLine::FileName));
      if (name == sought) whole = n;
      if (found == 0 && name.starts_with(sought)) found = n;
    }
    if (whole != 0) found = whole;
  }
  if (found == 0) {
    print_line(s, bright_red(s) + not_found_text(st));
    return;
  }
  st.loop_index = static_cast<int>(found);
  Text remote, local;
  for (int i = 0; i < SEARCHING_LENGTH; ++i) {
    remote += st.backspace_remote;
    local += st.backspace_local;
  }
  remote_write(s, remote);
  local_write(s, local);
  show_transfer_record(s);
}

}  // namespace tw
