// FILELIST's section menu and its all-sections run.
#include "xfertools/filelist.h"

#include "core/config_items.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/xfer_listing.h"

namespace tw {

namespace {

// Sections count from 1 but the letters from index 0, so section 3 takes the letter at index 2;
// the key lookup in the menu does the reverse.
Text letter(const Session& s, int section) { return s.st.access_letters.substr(static_cast<std::size_t>(section - 1), 1); }

void show_section_menu(Session& s) {
  auto& st = s.st;
  // A section that is not open is left out, but the others keep their letters: with section 2
  // closed the first and third letters are shown.
  for (int sec = 1; sec <= st.section_count && sec <= 15; ++sec) {
    if (!transfer_section_open(s, sec)) continue;
    print_line(s, bright_white(s) + "[" + letter(s, sec) + "] " + bright_magenta(s) +
                      st.section_names[static_cast<std::size_t>(sec)]);
  }
  print_line(s, bright_cyan(s) + "[!] All Sections");
  print_line(s, bright_white(s) + "[" + bright_yellow(s) + "X" + bright_white(s) + "]" + bright_yellow(s) + " Exit to Sysop Menu");
}

// Back to the sysop menu; without SYSOP on the board, to MAIN's menu, and
// without either, the section menu again.
void back_to_sysop(Session& s) {
  if (program_exists(s, "SYSOP")) hand_over(s, "SYSOP");
  if (program_exists(s, "MAIN")) {
    s.st.entry_code = ENTRY_MENU;
    hand_over(s, "MAIN");
  }
  // Reached when neither program exists. Returning from here is what lets the callers bring the
  // section menu up again.
  show_invalid_command(s);
}

}  // namespace

void run_filelist_menu(Session& s, FileList& f) {
  for (;;) run_filelist_menu_once(s, f);
}

void run_filelist_menu_once(Session& s, FileList& f) {
  auto& st = s.st;
  print_line(s, "");
  st.heading_done = FALSE_FLAG;
  show_section_menu(s);
  print_text(s, st.crlf + bright_green(s) + "Select Xfer Section " + bright_cyan(s) + prompt_tail(st) + " ");
  read_menu_key(s);
  const Text key = st.reply;
  if (key.empty() || key == "?") return;
  if (key == "X") {
    st.entry_code = ENTRY_MENU;
    back_to_sysop(s);
    return;
  }
  if (key == "!") {
    st.all_sections = TRUE_FLAG;
    // write_all_sections steps the number on before using it, so 0 makes it begin at section 1.
    st.current_section = 0;
    write_all_sections(s, f);
  }
  // With the letters ABC, B is found at index 1 and becomes section 2; a letter not among them
  // becomes 0, below the first section. An empty key has already returned, so key[0] exists.
  const auto at = st.access_letters.find(key[0]);
  const int section = at == Text::npos ? 0 : static_cast<int>(at) + 1;
  if (key.size() != 1 || !transfer_section_open(s, section)) {
    show_invalid_command(s);
    return;
  }
  st.current_section = section;
  st.all_sections = FALSE_FLAG;
  write_download_directories(s, &f.progress);
  back_to_sysop(s);
}

void write_all_sections(Session& s, FileList& f) {
  auto& st = s.st;
  for (++st.current_section; st.current_section <= st.section_count; ++st.current_section) {
    st.heading_done = FALSE_FLAG;
    if (transfer_section_open(s, st.current_section)) write_download_directories(s, &f.progress);
  }
  // The loop leaves the number one past the last section.
  st.current_section = 0;
  back_to_sysop(s);
  // Only reached when back_to_sysop returns; this routine is declared never to return, so the menu
  // loop takes over here.
  run_filelist_menu(s, f);
}

}  // namespace tw
