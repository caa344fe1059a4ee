// READROOM: the text section. The caller picks a text by letter from the
// sysop's menu file TEXTMENU.DAT (with one level of sub-menus in files of
// their own); every read raises the item's counter in the menu line and is
// logged to TMUSE.LOG, newest first. Without TEXTMENU.DAT the caller types
// the name of a text at a plain prompt instead.
//
// Routines that "never return" end in a control transfer (a hand-over to
// MAIN or the end of the call).
#pragma once

#include <functional>
#include <vector>

#include "core/session.h"

namespace tw {

// The slots a menu file is read into: a letter selects slot (code - 62),
// so "A" is slot 3 and "Z" slot 28. The read leaves slot 15 (M, always
// the main menu) empty, and in a sub-menu slot 22 (T, back to the text
// main menu) too.
constexpr int FIRST_ITEM_SLOT = 3;
constexpr int LAST_LETTER_SLOT = 28;
constexpr int MAIN_MENU_SLOT = 15;
constexpr int TEXT_MENU_SLOT = 22;
constexpr int MENU_SLOTS = 50;

// Columns of a menu line (1-based).
constexpr std::size_t MENU_TEXT_WIDTH = 68;   // the text shown; the count follows
constexpr std::size_t MENU_COUNT_COLUMN = 71; // the count's digits
constexpr std::size_t MENU_SHOWN_WIDTH = 75;  // what the listing shows of a line
constexpr std::size_t SUB_MENU_TITLE_COLUMN = 20;

// READROOM's own variables (not in the shared state): every start from
// MAIN begins at the main text menu without a listing.
struct TextMenu {
  bool main_text_menu = true;
  bool show_listing = false;
  bool sub_menu_open = false;
  Text sub_menu_letter;
  Text sub_menu_title;
  int selected_slot = 0;
  int highest_slot = 0;
  // The reserved slots the read left empty.
  bool main_slot_skipped = false;
  bool text_slot_skipped = false;
  // Index = slot number (0 unused). A file longer than the 50 slots keeps
  // its further lines in further slots: listed, never chosen, written back.
  std::vector<Text> slots;
};

// ---- the program ---------------------------------------------------------

// READROOM's first statement: the start values, the sysop keys, the menu.
[[noreturn]] void start_text_section(Session& s, TextMenu& m);
// The menu loop; also the error trap's resume point.
[[noreturn]] void run_text_menu(Session& s, TextMenu& m);
// One pass: the loop top, the prompt and one key. Returns to the loop top;
// never returns when TEXTMENU.DAT cannot be opened (the fallback prompt).
void run_text_menu_once(Session& s, TextMenu& m);

// The slot a menu key selects; 0 for a key outside "A" to "Z".
int letter_slot(const Text& key);
// The menu line with its read count raised by one: the first 68
// characters (padded with blanks), a blank, the count as printed.
Text counted_menu_line(const Text& line);
// The line in a slot ("" for an empty or missing slot).
const Text& slot_line(const TextMenu& m, int slot);

// ---- finding a text ------------------------------------------------------

struct TextLookup {
  enum Kind {
    Found,       // `name` opens
    Unreadable,  // `name` is there but cannot be opened
    AnsiOnly,    // only the colour version exists, for a caller without it
    Missing,     // no version; `name` is the last one tried
  } kind = Missing;
  Text name;
};

// The text `stem` in the text directory: the caller's version
// (display_ext), then ".TXT", then for a caller without colour ".ANS".
TextLookup find_text_file(Session& s, const Text& stem);
// The ANSI-only line with its pause, or the not-found line.
void report_missing_text(Session& s, const TextLookup& t);
// The text `stem` read: the missing-text lines when the caller has no
// version of it; else `record` (the counter, the log) for a text that
// opens, `before_showing` (may be empty) and the text itself.
void read_text(Session& s, const Text& stem, const std::function<void()>& record,
               const std::function<void(Session&)>& before_showing);
// The heading above a text and the abort hint.
void show_read_heading(Session& s);

// Runs a prompt's input; true when a sysop function key ended it. The
// key's own work (a chat, an access change) may have read lines of its
// own, so the reply then is no answer to the prompt.
bool read_noting_sysop_keys(Session& s, void (*read)(Session&));

// ---- the fallback prompt and the usage log ---------------------------------

// The prompt for a text name when TEXTMENU.DAT cannot be opened.
[[noreturn]] void run_text_prompt(Session& s);
// One pass of it: the prompt and one answer. Returns for the prompt again.
void run_text_prompt_once(Session& s);
// TMUSE.LOG lines for a read from the menu (`menu_line` the chosen line)
// and for a name typed at the fallback prompt (in `reply`).
void log_menu_read(Session& s, const Text& menu_line);
void log_prompt_read(Session& s);

// Back to MAIN's menu: the existence test, then the hand-over. Returns
// (after the invalid-command message) when MAIN is not there.
void return_to_main_menu_from_texts(Session& s);

}  // namespace tw
