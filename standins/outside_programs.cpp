/*
 * Runs the sysop menu and the transfer-section browser as key loops, and sends the doors, database
 * and ringback entries back to MAIN. All of it works on the one Session: a key read is judged by
 * s.st.reply and s.st.key_code, and what the next program needs goes into s.st before hand_over.
 * Control does not come back from hand_over, so code after a conditional call runs only when no
 * program was started. Picking a section leads to its listing, a file-name prompt, a record lookup
 * and then ARCPEEK.
 */
#include "standins/outside_programs.h"

#include <array>
#include <optional>

#include "core/config_items.h"
#include "core/display.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "core/xfer_listing.h"
#include "platform/board_files.h"

namespace tw::standins {
namespace {

[[noreturn]] void back_to_main(Session& s) {
  // Set before hand_over, since nothing after that call runs.
  s.st.entry_code = ENTRY_MENU;
  hand_over(s, "MAIN");
}

// Text already at or over the width comes back whole, never cut: "ROSTER" at width 10 gains four
// blanks, while a name of ten or more would touch the text after it.
Text padded(Text t, std::size_t width) {
  if (t.size() < width) t.append(width - t.size(), ' ');
  return t;
}

// ---- SYSOP -----------------------------------------------------------------

struct SysopTool {
  char key;
  const char* program;
  const char* what;
};

// A row gives both the menu line and the key that starts the program, so the two cannot drift
// apart. Keys are compared exactly as written, and M and G are tested before this table is
// searched.
constexpr std::array<SysopTool, 4> SYSOP_TOOLS{{
    {'P', "PURGEKIT", "Mass delete of user records"},
    {'R', "ROSTER", "User editor"},
    {'C', "CATALOG", "Transfer-file editor"},
    {'F', "FILELIST", "Transfer section listings"},
}};

void show_sysop_menu(Session& s) {
  print_line(s, s.st.crlf + bright_white(s) + "Sysop Menu");
  for (const SysopTool& t : SYSOP_TOOLS) {
    print_line(s, bright_yellow(s) + "[" + t.key + "] " + bright_cyan(s) + padded(t.program, 10) + t.what);
  }
  print_line(s, bright_yellow(s) + "[M] " + bright_cyan(s) + padded("MAIN", 10) + "Main menu");
  print_line(s, bright_yellow(s) + "[G] " + bright_cyan(s) + padded("Goodbye", 10) + "Log off");
}

// After a menu key: a chat the sysop asked for with F1 at the one-key
// prompt runs now, as at every menu of the board; true when the prompt
// only gave way to a sysop key (the chat, F2, ...), which wants the
// prompt again, not the menu.
bool sysop_key_at_prompt(Session& s) {
  if (run_requested_chat(s)) return true;
  // An empty reply with a nonzero key_code is not a sysop key: it falls through, and both menus
  // then show themselves again.
  return s.st.reply.empty() && s.st.key_code == 0;
}

// ---- XFER ------------------------------------------------------------------

bool any_section_open(const Session& s) {
  // Sections count from 1; with a section_count of 0 the result is false and the caller is
  // refused.
  for (int sec = 1; sec <= s.st.section_count; ++sec) {
    if (transfer_section_open(s, sec)) return true;
  }
  return false;
}

// The section's files in the board's on-screen listing.
void list_section(Session& s) {
  s.st.all_sections = FALSE_FLAG;
  s.st.heading_done = FALSE_FLAG;
  s.st.line_count = 1;
  s.st.output_aborted = FALSE_FLAG;
  s.new_files_mode = 0;
  s.search_mode = 0;
  // The selected section is kept across the listing, so it is the same afterwards whatever the
  // listing leaves there.
  int section = s.st.current_section;
  list_download_directory(s);
  s.st.current_section = section;
  if (s.listed_count == 0) print_line(s, bright_cyan(s) + "No files.");
}

// The visible record of the section whose file name is `name`.
std::optional<TransferRecord> find_record(Session& s, const Text& name) {
  // Scans from record 1 and the first match wins. Only the record's side is trimmed and
  // capitalised here, so `name` must already be in that form or nothing matches.
  files::RecordFile f = open_xfer_file(s);
  if (!f.is_open()) return std::nullopt;
  for (std::int64_t n = 1; n <= f.count(); ++n) {
    TransferRecord r;
    if (!read_transfer_record(f, n, r) || r.is_deleted() || !record_shown_to_caller(s, r)) continue;
    if (upper_case_text(trim_and_squeeze(r.line(TransferLine::FileName))) == name) return r;
  }
  return std::nullopt;
}

void say_not_found(Session& s, const Text& name) {
  print_line(s, s.st.crlf + bright_red(s) + s.st.quote_char + name + s.st.quote_char + " " +
                    not_found_text(s.st));
}

// Within a section: list it, then offer a look into one of its archives.
void browse_section(Session& s, int section) {
  s.st.current_section = section;
  list_section(s);
  for (;;) {
    print_text(s, s.st.crlf + bright_green(s) + "ZIP file to look into (ENTER for the sections) " +
                      bright_cyan(s) + prompt_tail(s.st) + " ");
    Text name = upper_case_text(trim_and_squeeze(ask_line(s, {.mode = INPUT_FILE_NAME})));
    // A lone Ctrl-C character (0x03) leaves the prompt just as an empty line does.
    if (name.empty() || name == "\x03") return;
    if (!name.ends_with(".ZIP")) {
      print_line(s, s.st.crlf + bright_red(s) + "Only ZIP archives can be looked into.");
      continue;
    }
    std::optional<TransferRecord> r = find_record(s, name);
    Text path = s.st.section_dirs[static_cast<std::size_t>(section)] + "\\" + name;
    // Both the record and the file on disk are required, and either one missing gives the same
    // message.
    if (!r || !files::exists(path)) {
      say_not_found(s, name);
      continue;
    }
    // Tested before the session is touched, so a missing viewer leaves the archive path and
    // transfer lines as they were.
    if (!program_exists(s, "ARCPEEK")) {
      print_line(s, s.st.crlf + bright_red(s) + "The archive viewer is not on this board.");
      continue;
    }
    archive_path(s.st) = path;
    // Record lines count from 1 on both sides; they are copied because `r` is local and the next
    // program gets only the session.
    for (int i = 1; i <= TRANSFER_RECORD_LINES; ++i) s.st.transfer_lines[static_cast<std::size_t>(i)] = r->line(i);
    hand_over(s, "ARCPEEK");
  }
}

void show_sections(Session& s) {
  print_line(s, s.st.crlf + bright_white(s) + "Transfer Sections");
  for (int sec = 1; sec <= s.st.section_count; ++sec) {
    if (!transfer_section_open(s, sec)) continue;
    // '@' stands just before 'A', so section 1 shows as (A) and section 3 as (C). The number must
    // agree with the letter's place in access_letters, which transfer_section searches.
    print_line(s, bright_yellow(s) + "(" + Text(1, static_cast<char>('@' + sec)) + ") " + bright_cyan(s) +
                      s.st.section_names[static_cast<std::size_t>(sec)]);
  }
  print_line(s, bright_yellow(s) + "(Q) " + bright_cyan(s) + "Quit to the main menu");
}

void not_installed(Session& s, const char* section) {
  print_line(s, s.st.crlf + bright_red(s) + "The " + section + " section is not installed on this board." +
                    bright_cyan(s));
  back_to_main(s);
}

}  // namespace

void sysop_menu(Session& s) {
  // With an ordinary caller on line the sysop runs the menu at the local
  // keyboard, and the caller's keys are not taken.
  keep_sysop_tool_local(s);
  show_sysop_menu(s);
  for (;;) {
    print_text(s, s.st.crlf + bright_green(s) + "Sysop command " + bright_cyan(s) + prompt_tail(s.st) + " ");
    read_menu_key(s);
    if (sysop_key_at_prompt(s)) continue;
    const Text key = s.st.reply;
    if (key.empty() || key == "?") {
      show_sysop_menu(s);
      continue;
    }
    if (key == "M") back_to_main(s);
    if (key == "G") confirm_log_off(s);
    bool known = false;
    for (const SysopTool& t : SYSOP_TOOLS) {
      if (key[0] != t.key) continue;
      // Marks the key as a tool's even when its program is missing, so the caller sees one message
      // and not the invalid-command one too.
      known = true;
      if (program_exists(s, t.program)) hand_over(s, t.program);
      print_line(s, s.st.crlf + bright_red(s) + t.program + " is not on this board.");
    }
    if (!known) show_invalid_command(s);
  }
}

void transfer_section(Session& s) {
  // Back from ARCPEEK (ENTRY_DOWNLOAD_DONE or ENTRY_DOWNLOAD_ABORTED; either
  // may follow a good download) the caller is offered the sections again.
  if (!any_section_open(s)) {
    show_access_denied(s);
    back_to_main(s);
  }
  show_sections(s);
  for (;;) {
    prepare_menu_prompt(s, TimeCheck::BeforeTag);
    print_text(s, bright_green(s) + "Transfer section " + bright_cyan(s) + prompt_tail(s.st) + " ");
    read_menu_key(s);
    if (sysop_key_at_prompt(s)) continue;
    const Text key = s.st.reply;
    if (key.empty() || key == "?") {
      show_sections(s);
      continue;
    }
    if (key == "Q") back_to_main(s);
    std::size_t at = s.st.access_letters.find(key[0]);
    // The place in access_letters counts from 0 and sections from 1: a letter found at 2 is
    // section 3. A letter not found becomes 0, which is left to transfer_section_open to turn
    // down.
    int section = at == Text::npos ? 0 : static_cast<int>(at) + 1;
    if (!transfer_section_open(s, section)) {
      show_invalid_command(s);
      continue;
    }
    browse_section(s, section);
    // Reached only when the caller leaves the file-name prompt; starting ARCPEEK ends this loop.
    show_sections(s);
  }
}

void doors_section(Session& s) { not_installed(s, "DOORS"); }

void database_section(Session& s) { not_installed(s, "DATABASE"); }

void ringback(Session& s) { back_to_main(s); }

}  // namespace tw::standins
