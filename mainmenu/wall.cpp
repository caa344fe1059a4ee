// The suggestion box ($), the graffiti wall (W) and the system
// information screen (I). The box and the wall are only ever appended to.
#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/timekeeping.h"
#include "mail/editor.h"
#include "mainmenu/main_menu.h"
#include "platform/board_files.h"

namespace tw {

namespace {

constexpr int kScribbleLines = 3;
constexpr std::size_t kLogNameWidth = 25;

// Editor lines 1 to the editor's line count, each with its line end.
std::string editor_text(const Session& s) {
  std::string out;
  const int count = std::clamp(s.editor_line_count, 0, EDITOR_BUFFER_LINES);
  for (int n = 1; n <= count; ++n) out += s.st.editor_lines[static_cast<std::size_t>(n)] + "\r\n";
  return out;
}

// Appends to a board file (a missing file is created): 0 or the error
// number. A full disk is no reason to end the call.
int append_board_file(Session& s, const Text& name, const std::string& bytes) {
  return files::append(board_file(s, name), bytes);
}

}  // namespace

void show_system_info(Session& s) {
  s.st.file_name = board_file(s, "INFO" + s.st.display_ext);
  show_text_file(s);
}

void run_suggestion_box(Session& s) {
  auto& st = s.st;
  clear_editor_buffer(s);
  clear_screen(s);
  print_line(s, st.crlf + bright_white(s) + "Welcome to the Suggestion Box!" + st.crlf);
  print_line(s, bright_green(s) + "ALL your suggestions here are STRICTLY confidential unless you");
  print_line(s, "wish to sign your name to them.  There is only a date stamp");
  print_line(s, "placed on each entry to give a general idea when the suggestion");
  print_line(s, "was made." + st.crlf);
  print_text(s, bright_yellow(s) + "Do you wish to place a suggestion? [Y/n/abort] " + bright_cyan(s) + prompt_tail(st) + " ");
  st.default_yes = TRUE_FLAG;
  read_yes_no_abort(s);
  if (!st.answer_yes) {
    st.entry_code = ENTRY_MENU;
    hand_over(s, "MAIN");
  }
  run_line_editor(s);
  // A suggestion that cannot be written stays in the editor.
  for (;;) {
    if (st.output_aborted) return;
    refresh_date_text(s);
    const int error = append_board_file(s, "SUGGESTN.BOX", st.today + "\r\n\r\n" + editor_text(s));
    if (error == 0) break;
    if (!keep_unsaved_text(s, error, "Suggestion NOT saved.")) break;
  }
  // The box is confidential: nothing of it stays for the next program.
  clear_editor_buffer(s);
}

Text graffiti_title(const Session& s) {
  using enum Colour;
  static constexpr std::pair<Colour, const char*> kLetters[] = {
      {BrightGreen, "G"},  {BrightRed, "r"},    {BrightBlue, "a"},   {BrightWhite, "F"},   {BrightMagenta, "f"},
      {BrightYellow, "i"}, {BrightCyan, "t"},   {BrightGreen, "T"},  {BrightYellow, "i "}, {BrightWhite, "w"},
      {BrightMagenta, "a"}, {BrightGreen, "L"}, {BrightCyan, "l"}};
  Text title;
  for (const auto& [k, letters] : kLetters) title += colour(s, k) + letters;
  return title;
}

void run_graffiti_wall(Session& s, MainMenu& m) {
  clear_editor_buffer(s);
  for (;;) {
    print_line(s, s.st.crlf + graffiti_title(s));
    print_text(s, bright_green(s) + "[V]iew, [S]cribble, [M]ain Menu? ");
    read_menu_key(s);
    const Text key = s.st.reply;
    if (key == "V") {
      bool back_to_main_menu = false;
      view_graffiti_wall(s, m, back_to_main_menu);
      if (back_to_main_menu) return;
    } else if (key == "S") {
      write_graffiti(s);
    } else if (key == "A" || key == "M" || key == "Q") {
      return;
    } else {
      show_invalid_command(s);
    }
  }
}

void view_graffiti_wall(Session& s, MainMenu& m, bool& back_to_main_menu) {
  auto& st = s.st;
  st.last_error = 0;
  const auto lines = files::read_lines(board_file(s, "GRAFITTI.WAL"));
  if (!lines) {
    print_line(s, st.crlf + bright_red(s) + "No Graffitti yet!  Maybe you should post something!" + st.crlf);
    back_to_main_menu = true;
    return;
  }
  clear_screen(s);
  print_line(s, st.crlf + graffiti_title(s) + st.crlf);
  print_line(s, bright_blue(s) + rule_text(s, 75) + bright_green(s));
  st.line_count = 0;
  // Colour 8 is empty: such a line keeps the colour of the one before.
  std::uniform_int_distribution<int> pick(1, 8);
  for (const Text& line : *lines) {
    print_line(s, colour_at(s, pick(m.random)) + screen_safe_text(line));  // callers wrote it
    check_page_break(s);
    check_output_keys(s);
    if (st.output_aborted) return;
  }
  print_line(s, bright_blue(s) + rule_text(s, 75) + bright_green(s) + st.crlf);
}

void write_graffiti(Session& s) {
  auto& st = s.st;
  clear_editor_buffer(s);
  with_editor_mode(s.three_line_mode, [&] { run_line_editor(s); });
  // A scribble that cannot go on the wall stays in the editor.
  for (;;) {
    if (st.output_aborted) return;
    const int error = append_board_file(s, "GRAFITTI.WAL", editor_text(s));
    if (error == 0) break;
    bool kept = false;
    with_editor_mode(s.three_line_mode, [&] { kept = keep_unsaved_text(s, error, "Graffiti NOT saved."); });
    if (!kept) return;
  }
  // A line that was not typed shows as one blank in the log.
  for (int n = 1; n <= kScribbleLines; ++n)
    if (st.editor_lines[static_cast<std::size_t>(n)].empty()) st.editor_lines[static_cast<std::size_t>(n)] = " ";
  refresh_date_text(s);
  Text heading = st.caller_name;
  if (heading.size() < kLogNameWidth) heading.append(kLogNameWidth - heading.size(), ' ');
  heading += st.today + " @ " + st.time_now;
  // The scribble is on the wall: a log entry that finds no room is the
  // sysop's to know, not the caller's.
  if (const int error = append_board_file(s, "GRAFWALL.LOG", heading + "\r\n\r\n" + st.editor_lines[1] + "\r\n" +
                                                                 st.editor_lines[2] + "\r\n" + st.editor_lines[3] +
                                                                 "\r\n\r\n"))
    (void)append_error_log(s, error, "GRAFWALL.LOG entry not written");
  clear_editor_buffer(s);
}

}  // namespace tw
