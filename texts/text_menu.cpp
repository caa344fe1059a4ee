// The text menu: the menu files and their slots, the listing, the prompt,
// the read counters and the backups of the menu files.
#include <climits>

#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"
#include "texts/readroom.h"

namespace tw {

namespace {

// The menu file now current, and its backup.
Text menu_file_name(const TextMenu& m) { return m.main_text_menu ? Text("TEXTMENU.DAT") : m.sub_menu_letter + ".DAT"; }
Text menu_file(const Session& s, const TextMenu& m) { return board_file(s, menu_file_name(m)); }
Text backup_file(const Session& s, const TextMenu& m) {
  return board_file(s, m.main_text_menu ? Text("TEXTMENU.OLD") : m.sub_menu_letter + ".OLD");
}

// Looks at columns 4 to 10, in capitals only. The size test comes first because compare throws
// when its start lies past the end of the line.
bool is_sub_menu_line(const Text& line) { return line.size() >= 10 && line.compare(3, 7, "SUBMENU") == 0; }

Text rule_line(const Session& s) {
  Text rule;
  for (int i = 0; i < 75; ++i) rule += s.st.rule_char;
  return bright_blue(s) + rule + bright_green(s);
}

void show_listing_heading(Session& s, const TextMenu& m) {
  const Text& name = m.main_text_menu ? board_name(s.st) : m.sub_menu_title;
  print_line(s, rule_line(s));
  print_line(s, bright_cyan(s) + display_safe_text(name) + bright_blue(s) + " Text Files");
  print_line(s, rule_line(s));
  print_line(s, bright_yellow(s) + "Sel File     Size   Description" + Text(39, ' ') + "Reads");
  print_line(s, rule_line(s));
}

// The menu file's lines into the slots, listed when asked for.
void fill_slots(Session& s, TextMenu& m, const std::vector<Text>& lines) {
  int slot = 0;
  for (const Text& line : lines) {
    ++slot;
    if (slot == MAIN_MENU_SLOT && !m.main_slot_skipped) {
      m.main_slot_skipped = true;
      ++slot;
    }
    if (!m.main_text_menu && slot == TEXT_MENU_SLOT && !m.text_slot_skipped) {
      m.text_slot_skipped = true;
      ++slot;
    }
    if (static_cast<std::size_t>(slot) >= m.slots.size()) m.slots.resize(static_cast<std::size_t>(slot) + 1);
    m.slots[static_cast<std::size_t>(slot)] = line;
    // A menu that is not listed shows nothing, so it counts no lines
    // towards the more-prompt either.
    if (m.show_listing) {
      // The sysop's own line, cut to its width: no sequence is left open.
      if (slot >= FIRST_ITEM_SLOT) print_line(s, bright_green(s) + display_safe_text(line.substr(0, MENU_SHOWN_WIDTH)));
      check_page_break(s);
    }
  }
  m.highest_slot = slot;
}

// The menu file again with the selected line's count raised: the slots in
// order, without the reserved slots the read left empty.
void rewrite_menu_file(Session& s, TextMenu& m) {
  // The backup is made once and never replaced. A link keeps the menu
  // file in place until the rewrite replaces it in one step.
  const int linked = files::link_file(menu_file(s, m), backup_file(s, m));
  const bool moved_aside =
      linked != 0 && linked != ERR_FILE_EXISTS && files::rename_file(menu_file(s, m), backup_file(s, m)) == 0;
  std::vector<Text> lines;
  for (int slot = 1; slot <= m.highest_slot; ++slot) {
    if (slot == MAIN_MENU_SLOT && m.main_slot_skipped) continue;
    if (slot == TEXT_MENU_SLOT && m.text_slot_skipped) continue;
    lines.push_back(slot_line(m, slot));
  }
  // A count that finds no room (a full disk) is the sysop's business: the
  // menu file stays as it was (moved back where the file system takes no
  // links) and the caller reads on.
  if (const int error = write_text_file(menu_file(s, m), lines)) {
    if (moved_aside) (void)files::rename_file(backup_file(s, m), menu_file(s, m));
    (void)append_error_log(s, error, menu_file_name(m) + " not written");
  }
}

void show_not_on_menu(Session& s, TextMenu& m) {
  print_line(s, s.st.crlf + bright_red(s) + "Sorry, that item is not on the menu!");
  m.show_listing = true;
  print_line(s, "");
}

void read_text_item(Session& s, TextMenu& m, const Text& letter) {
  const Text stem = m.main_text_menu ? letter : m.sub_menu_letter + letter;
  clear_screen(s);
  // read_text calls this only for a text it has found, and before showing it, so a read counts
  // even if the caller breaks off.
  const auto count_and_log = [&] {
    // A copy, because the slot is overwritten next. The log takes the line as it was: counting
    // pads it to 68 columns, which would also widen the file field of a short line such as " C
    // XY".
    const Text line = slot_line(m, m.selected_slot);
    m.slots[static_cast<std::size_t>(m.selected_slot)] = counted_menu_line(line);
    rewrite_menu_file(s, m);
    log_menu_read(s, line);
  };
  read_text(s, stem, count_and_log, show_read_heading);
}

}  // namespace

// Gives the letter's slot, A being 65 - 62 = 3 and Z 28, or 0 for anything but a single capital.
// Reserved letters get their slot as well, so the caller must deal with M and T first.
int letter_slot(const Text& key) {
  if (key.size() != 1 || key[0] < 'A' || key[0] > 'Z') return 0;
  return key[0] - 62;
}

Text counted_menu_line(const Text& line) {
  Text padded = line;
  if (padded.size() < MENU_TEXT_WIDTH) padded.resize(MENU_TEXT_WIDTH, ' ');
  // A line shorter than 71 columns counts as 0, since substr would throw on one of 68. For " 75"
  // after column 68 the 7 is in column 70 and is ignored, so the count read is 5.
  const long long count = padded.size() >= MENU_COUNT_COLUMN ? text_value(padded.substr(MENU_COUNT_COLUMN - 1)) : 0;
  // At the largest value the count stays as it is, because adding 1 would overflow.
  return padded.substr(0, MENU_TEXT_WIDTH) + " " + number_as_printed(count == LLONG_MAX ? count : count + 1);
}

// Returns a reference into the slots, good only until they are refilled or resized. A slot out of
// range gives a shared empty line.
const Text& slot_line(const TextMenu& m, int slot) {
  static const Text empty;
  if (slot < 0 || static_cast<std::size_t>(slot) >= m.slots.size()) return empty;
  return m.slots[static_cast<std::size_t>(slot)];
}

void start_text_section(Session& s, TextMenu& m) {
  if (!s.sysop_key) s.sysop_key = handle_sysop_key;
  // Every start begins in the main menu with no listing asked for, whatever an earlier visit left
  // in m.
  m = TextMenu{};
  run_text_menu(s, m);
}

void run_text_menu(Session& s, TextMenu& m) {
  // The loop has no exit of its own. The section is left from inside a pass, when the call ends or
  // MAIN takes over.
  for (;;) run_text_menu_once(s, m);
}

void run_text_menu_once(Session& s, TextMenu& m) {
  auto& st = s.st;
  // The loop top.
  end_call_if_time_is_up(s);
  m.slots.assign(MENU_SLOTS + 1, Text());
  m.main_slot_skipped = m.text_slot_skipped = false;
  m.highest_slot = 0;
  m.selected_slot = 0;
  st.last_error = 0;
  st.line_count = 0;

  int error = 0;
  auto lines = files::read_lines(menu_file(s, m), &error);
  if (!lines) {
    if (m.main_text_menu) run_text_prompt(s);
    show_invalid_command(s);
    m.main_text_menu = true;
    m.sub_menu_open = false;
    return;
  }
  if (m.show_listing) show_listing_heading(s, m);
  fill_slots(s, m, *lines);
  if (m.show_listing) {
    print_line(s, rule_line(s));
    m.show_listing = false;
  }
  print_line(s, st.crlf + bright_white(s) +
                    (m.main_text_menu ? "M for Main Menu" : "T for Text Main Menu---M for Main Menu") + st.crlf);

  // The prompt.
  st.line_count = 0;
  st.next_message_allowed = 0;
  flush_input(s);
  show_menu_prompt(s, {.name = "Select File By Letter ", .time_check = TimeCheck::AroundTag, .new_line = false});
  const bool sysop_key = read_noting_sysop_keys(s, read_menu_key);

  if (run_requested_chat(s)) return;
  // Whatever a sysop key's own work left in the reply is no menu choice.
  if (sysop_key) return;
  const Text key = st.reply;
  if (key.empty() || key == "?") {
    m.show_listing = true;
    print_line(s, "");
    return;
  }
  if (key == "M") {
    return_to_main_menu_from_texts(s);
    return;
  }
  if (key == "T" && !m.main_text_menu) {
    m.main_text_menu = true;
    m.sub_menu_open = false;
    return;
  }
  const int slot = letter_slot(key);
  if (slot == 0 || slot > m.highest_slot) {
    show_not_on_menu(s, m);
    return;
  }
  m.selected_slot = slot;
  const Text& line = slot_line(m, slot);
  if (m.main_text_menu && is_sub_menu_line(line)) {
    m.sub_menu_title = line.size() >= SUB_MENU_TITLE_COLUMN ? line.substr(SUB_MENU_TITLE_COLUMN - 1) : Text();
    m.sub_menu_letter = key;
    m.sub_menu_open = true;
    m.main_text_menu = false;
    return;
  }
  read_text_item(s, m, key);
}

void return_to_main_menu_from_texts(Session& s) {
  s.st.last_error = 0;
  // Checked first, so that without MAIN the caller gets a message and the prompt again. The entry
  // code is set before the hand-over, since nothing after a successful one is run.
  if (program_exists(s, "MAIN.EXE")) {
    s.st.entry_code = ENTRY_MENU;
    hand_over(s, "MAIN.EXE");
  }
  s.st.last_error = 0;
  show_invalid_command(s);
}

}  // namespace tw
