// CATALOG's command loop, the record view, the section question and the
// pieces its commands share.
#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/program.h"
#include "core/section_listing.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "core/xfer_listing.h"
#include "sysop/catalog/catalog.h"

namespace tw {

namespace {

// Each pass of an endless loop checks the section, asks for one key and carries out one command.
// State travels in the session: current_section selects the transfer file that is opened,
// loop_index is the record number and transfer_lines holds that record's text. Editing, deleting
// and moving work from this number and text, so the two must belong together, and
// has_current_record demands both. The later functions find free records, save them, build disk
// paths and rebuild listings for those commands.
std::size_t at(int n) { return static_cast<std::size_t>(n); }

// Section n shows character n-1 of access_letters, the mapping choose_transfer_section reverses.
// Closed sections are skipped, so the letters may have gaps.
void show_section_menu(Session& s) {
  auto& st = s.st;
  print_line(s, "");
  for (int sec = 1; sec <= st.section_count; ++sec) {
    if (!transfer_section_open(s, sec)) continue;
    print_line(s, bright_white(s) + "[" + st.access_letters.substr(at(sec - 1), 1) + "] " + bright_magenta(s) +
                      section_title(s, sec));
  }
  print_line(s, bright_white(s) + "[" + bright_yellow(s) + "X" + bright_white(s) + "]" + bright_yellow(s) + " Exit to Sysop Menu");
}

// Only moves the number; show_transfer_record wraps it. With three records, a step forward from 3
// gives 4 and shows 1, and a step back from 1 gives 0 and shows 3.
void step_record(Session& s, int by) {
  print_line(s, "");
  s.st.loop_index += by;
  show_transfer_record(s);
}

}  // namespace

// ---- the loop ----------------------------------------------------------------

void run_catalog_program(Session& s) {
  keep_sysop_tool_local(s);
  if (!s.sysop_key) s.sysop_key = handle_sysop_key;
  for (;;) run_transfer_editor(s);
}

void run_transfer_editor(Session& s) {
  auto& st = s.st;
  // Reset on every pass, so a mode left by one command does not reach the next.
  st.all_sections = FALSE_FLAG;
  st.heading_done = FALSE_FLAG;
  s.new_files_mode = 0;
  s.search_mode = 0;
  // The section left in the session by an earlier run is checked again.
  if (!transfer_section_open(s, st.current_section)) choose_transfer_section(s);
  for (;;) {
    show_menu_prompt(s, {.name = "XFILE EDITOR [" + section_title(s, st.current_section) + "] "});
    read_menu_key(s);
    if (run_requested_chat(s)) return;
    // Only "?" stays in this loop: it shows the help text and prompts again.
    if (st.reply != "?") break;
    st.file_name = board_file(s, "XEM" + st.display_ext);
    show_text_file(s);
  }
  run_transfer_command(s, st.reply);
}

void run_transfer_command(Session& s, const Text& key) {
  auto& st = s.st;
  // ENTER alone counts as N. A reply of several characters becomes '\0' and ends in the default
  // case.
  switch (key.empty() ? 'N' : key.size() == 1 ? key[0] : '\0') {
    case 'A':
      add_transfer_record(s);
      return;
    case 'D':
      delete_transfer_record(s);
      return;
    case 'E':
      edit_transfer_record(s);
      return;
    case 'F':
      find_transfer_record(s);
      return;
    case 'L':
      st.line_count = 1;
      list_download_directory(s);
      // The listing leaves the number where it stopped, with the lines of
      // another record: nothing to edit or delete until one is shown.
      for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) st.transfer_lines[at(k)].clear();
      return;
    case 'M':
    case 'Q':
      hand_back_to_sysop(s);
      return;
    case 'N':
      step_record(s, 1);
      return;
    case 'P':
      step_record(s, -1);
      return;
    case 'S':
      choose_transfer_section(s);
      // With number 0 the old section's lines are no current record. N then shows record 1, and P
      // gives -1, which wraps to the last.
      st.loop_index = 0;
      return;
    case 'V':
      move_transfer_record(s);
      return;
    default:
      show_invalid_command(s);
  }
}

// ---- the record view ---------------------------------------------------------

void show_transfer_record(Session& s) {
  auto& st = s.st;
  files::RecordFile f = open_xfer_file(s);
  const std::int64_t count = transfer_record_count(f);
  // An empty file gives number 1 with a count of 0, which the check below reports as not found.
  if (st.loop_index < 1) {
    st.loop_index = static_cast<int>(std::max<std::int64_t>(count, 1));
  } else if (st.loop_index > count) {
    st.loop_index = 1;
  }
  print_text(s, bright_cyan(s) + section_title(s, st.current_section) + " Section");
  print_line(s, " - Xferfile #" + number_as_printed(st.loop_index) + st.crlf);
  if (st.loop_index > count) {
    // Nothing stands at this number: no lines of an earlier record may
    // stay to be edited or deleted here.
    for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) st.transfer_lines[at(k)].clear();
    print_line(s, bright_red(s) + not_found_text(st));
    return;
  }
  TransferRecord rec;
  read_transfer_record(f, st.loop_index, rec);
  // The lines are stored before the privacy check, so a hidden upload becomes current too. Edit,
  // delete and move therefore each call refuse_hidden_upload.
  for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) st.transfer_lines[at(k)] = rec.line(k);
  if (private_upload_hidden(s, rec)) {
    print_line(s, bright_red(s) + "Sorry, that is a Private Upload!");
    return;
  }
  for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) {
    print_line(s, bright_green(s) + st.transfer_field_labels[at(k)] + bright_white(s) + screen_safe_text(rec.line(k)));
  }
}

// ---- the section question ----------------------------------------------------

void choose_transfer_section(Session& s) {
  auto& st = s.st;
  bool menu = false;  // not before the first prompt
  for (;;) {
    if (menu) show_section_menu(s);
    menu = true;
    print_text(s, st.crlf + bright_green(s) + "Select Xfer Section " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    const Text key = st.reply;
    // Asking again is enough, as the menu is shown from the second round on.
    if (key.empty() || key == "?") continue;
    // Tested before the letters, so X leaves even if access_letters contains it.
    if (key == "X") {
      if (program_exists(s, "SYSOP")) {
        st.entry_code = ENTRY_MENU;
        hand_over(s, "SYSOP");
      }
      show_invalid_command(s);
      continue;
    }
    const std::size_t pos = st.access_letters.find(key[0]);
    const int section = pos == Text::npos ? 0 : static_cast<int>(pos) + 1;
    // Only the first character was looked up; the length check keeps "AB" from choosing A's
    // section.
    if (key.size() == 1 && transfer_section_open(s, section)) {
      st.current_section = section;
      st.loop_index = 0;
      return;
    }
    show_invalid_command(s);
  }
}

// ---- shared pieces -----------------------------------------------------------

bool has_current_record(const Session& s) { return !s.st.transfer_lines[TransferLine::FileName].empty() && s.st.loop_index != 0; }

// Either half alone makes has_current_record false. Clearing both keeps old text from returning
// when a later command sets a number.
void clear_current_record(Session& s) {
  s.st.loop_index = 0;
  for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) s.st.transfer_lines[at(k)].clear();
}

TransferRecord current_transfer_record(const Session& s) {
  TransferRecord rec;
  for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) rec.line(k) = s.st.transfer_lines[at(k)];
  return rec;
}

// Without a free record the result is count + 1, where a write appends: three used records give 4,
// an empty file gives 1.
std::int64_t first_free_record(files::RecordFile& f) {
  const std::int64_t count = transfer_record_count(f);
  std::int64_t n = 1;
  for (; n <= count; ++n) {
    TransferRecord rec;
    read_transfer_record(f, n, rec);
    if (rec.is_free()) break;
  }
  return n;
}

// Failures are reported here, so callers only need to stop on false.
bool save_transfer_record(Session& s, files::RecordFile& f, std::int64_t n, const TransferRecord& rec) {
  const int error = write_transfer_record(s, f, n, rec);
  if (error == 0) return true;
  if (error == ERR_RECORD_OVERFLOW) {
    // The configured field lengths let the lines outgrow a record: keep
    // the record on disk as it was rather than cut the lines.
    print_line(s, s.st.crlf + bright_red(s) + "Record too long for XFERFILE.DAT - not saved.");
    return false;
  }
  handle_system_error(s, error);
  return false;
}

// An empty result means no usable path, and callers must check for it. Separators, colons and
// control characters are refused, so a stored name cannot lead out of the section's directory.
std::string section_file(const Session& s, int section, const Text& name) {
  if (section < 1 || section >= static_cast<int>(s.st.section_dirs.size())) return {};
  const bool plain = !name.empty() && name != "." && name != ".." &&
                     std::none_of(name.begin(), name.end(), [](char c) {
                       return c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 32;
                     });
  if (!plain) return {};
  return s.st.section_dirs[at(section)] + "\\" + name;
}

// Any setting but NO, in either case, rebuilds. The rebuild can leave the listing's own record
// current, so delete and move clear the current record afterwards.
void rebuild_section_listing(Session& s) {
  if (upper_case_text(trim_and_squeeze(directory_listing_switch(s.st))) == "NO") return;
  s.st.all_sections = FALSE_FLAG;
  s.st.heading_done = FALSE_FLAG;
  write_download_directories(s);
}

const Text& section_title(const Session& s, int section) {
  // Static because a reference is returned; it must outlive the call.
  static const Text none;
  if (section < 0 || section >= static_cast<int>(s.st.section_names.size())) return none;
  return s.st.section_names[at(section)];
}

void hand_back_to_sysop(Session& s) {
  if (program_exists(s, "SYSOP")) hand_over(s, "SYSOP");
  show_invalid_command(s);
}

}  // namespace tw
