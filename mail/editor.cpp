/*
 * Keeps a text as a run of non-empty lines from slot 1, where the first empty slot ends it, and
 * alternates between typing lines and a command prompt until the text is saved or aborted. Both
 * entries end in the same loop: a fresh one starts with typing, a loaded one at the prompt.
 * editor_line_count ties the two halves together: at the prompt it stands one past the last line,
 * so continuing takes one off and typing adds it again. Commands that need a line validate its
 * number against the buffer first, and the caller learns the outcome from output_aborted.
 */
#include "mail/editor.h"

#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/questions.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"

namespace tw {

namespace {

const Text CRLF = "\r\n";
const Text CTRL_C = "\x03";

// The line number is the index itself, without a range check, so each caller must have n inside
// the buffer beforehand.
Text& buffer_line(Session& s, int n) { return s.st.editor_lines[static_cast<std::size_t>(n)]; }

// A limit outside the buffer would let the typing run past line 500; an
// empty limit (a state without first values) means the usual 60.
int clamp_limit(long long value) {
  if (value < 1) return 60;
  // The minimum is taken in long long, before narrowing, so a huge value cannot wrap: 900 becomes
  // 500.
  return static_cast<int>(std::min<long long>(value, EDITOR_BUFFER_LINES));
}

// A line read with `o`, Ctrl-C ending it like an empty reply: character
// 3 is no text.
Text read_text(Session& s, const LineOptions& o) {
  // The shared reply is cleared, not a copy, so code that looks at s.st.reply afterwards also
  // finds an empty answer.
  if (ask_line(s, o) == CTRL_C) s.st.reply.clear();
  return s.st.reply;
}

// One text line in the default mode (no length limit, word wrap).
Text read_text_line(Session& s) { return read_text(s, {}); }

// A short answer "as typed" (search and replace texts).
Text read_short_answer(Session& s, int max) { return read_text(s, {.max = max}); }

// Word wrap leaves the unfinished word pre-typed for the next line. When
// no next line is read, it goes back onto the line it came from, so it is
// neither lost nor offered to the next, unrelated prompt.
void keep_carried_word(Session& s, int line) {
  if (s.st.show_default != 2) return;
  // An empty line is not extended: it marks the end of the text, and a word put there would add a
  // line nobody entered.
  if (line >= 1 && line <= EDITOR_BUFFER_LINES && !buffer_line(s, line).empty())
    buffer_line(s, line) += s.st.input_default;
  // Cleared even when the word found no line, so the next prompt starts blank.
  s.st.input_default.clear();
  s.st.show_default = 0;
}

// Leaves the count one past the limit, as an empty reply after a full text would. With a limit of
// 60 it is 61; C makes it 60, run_editor finds 60 >= 60 and comes here again instead of typing.
void say_no_more_room(Session& s) {
  print_line(s, bright_red(s) + "--- No More Room ---");
  s.editor_line_count = s.st.editor_max_lines + 1;
}

// Typing: numbered prompts until an empty line or the limit line.
void type_lines(Session& s) {
  for (;;) {
    ++s.editor_line_count;
    const int n = s.editor_line_count;
    if (n < 1 || n > EDITOR_BUFFER_LINES) return;
    print_text(s, bright_magenta(s) + editor_line_prompt(n));
    const Text text = read_text_line(s);
    // An empty reply is stored too; it becomes the empty line that ends the text.
    buffer_line(s, n) = text;
    if (text.empty()) return;
    if (n == s.st.editor_max_lines - 10 && !s.three_line_mode)
      print_line(s, bright_red(s) + "--- 10 Lines Remaining ---");
    if (n >= s.st.editor_max_lines) {
      // No line n + 1 will be asked for, so the wrapped word must return to line n, which has to
      // be stored by now.
      keep_carried_word(s, n);
      say_no_more_room(s);
      return;
    }
  }
}

void run_editor(Session& s, bool typing_first) {
  bool typing = typing_first;
  for (;;) {
    if (typing) type_lines(s);
    // Saved and Aborted need no distinction here: the command prompt has already left
    // output_aborted at 0 for S and TRUE for a confirmed A.
    switch (run_editor_commands(s)) {
      case EditorExit::Saved:
      case EditorExit::Aborted:
        return;
      case EditorExit::ContinueTyping:
        if (s.editor_line_count >= s.st.editor_max_lines) {
          say_no_more_room(s);
          typing = false;
        } else {
          typing = true;
        }
        break;
    }
  }
}

// What a line-number prompt takes: three characters, upper case, no
// name-set character.
LineOptions line_number_input(std::optional<Text> preset = std::nullopt) {
  return {.max = 3, .preset = std::move(preset), .upper = true, .refused = REFUSE_NAME_CHARS};
}

// A line-number prompt: the number of a line of the text, or nothing.
std::optional<int> ask_line_number(Session& s, const Text& prompt, bool leading_crlf = true) {
  print_text(s, (leading_crlf ? CRLF : Text()) + bright_green(s) + prompt + bright_cyan(s) +
                    prompt_tail(s.st) + " ");
  // The answer travels through s.st.reply, which the check reads, so nothing that changes the
  // reply may come between these two calls.
  ask_line(s, line_number_input());
  return check_editor_line_number(s);
}

void toggle_auto_pause(Session& s) {
  // Any value but 1 turns into 1, so the index into the two texts is 0 or 1 whatever was stored.
  s.st.auto_pause = s.st.auto_pause == 1 ? 0 : 1;
  print_line(s, CRLF + s.st.auto_pause_texts[static_cast<std::size_t>(s.st.auto_pause)]);
}

void show_file(Session& s, const Text& name) {
  s.st.file_name = name;
  show_text_file(s);
}

}  // namespace

Text editor_line_prompt(int number) {
  Text n = plain_number(number);
  // The size test also guards the unsigned subtraction. 7 gives "7  : " and 500 gives "500: ".
  if (n.size() < 3) n.append(3 - n.size(), ' ');
  return n + ": ";
}

void clear_editor_buffer(Session& s) {
  for (auto& line : s.st.editor_lines) line.clear();
}

void with_editor_mode(int& mode, const std::function<void()>& use) {
  // The destructor also runs when `use` leaves by an exception, which an assignment after the call
  // would miss. It sets FALSE, not the earlier value, so an inner use of the same mode ends the
  // outer one as well.
  struct End {
    int& mode;
    ~End() { mode = FALSE_FLAG; }
  } end{mode};
  mode = TRUE_FLAG;
  use();
}

int editor_text_length(const Session& s) {
  // Reads slot n + 1 with n at most 499, so the last slot looked at is 500. Lines behind a gap are
  // not counted, which is why the commands must not leave an empty line inside the text.
  int n = 0;
  while (n < EDITOR_BUFFER_LINES && !s.st.editor_lines[static_cast<std::size_t>(n + 1)].empty()) ++n;
  return n;
}

void run_line_editor(Session& s) {
  clear_editor_buffer(s);
  if (has_right(s.st.access_word, RIGHT_LONG_EDITOR) || s.st.local_session)
    s.st.editor_line_limit = "500";
  // A scribble's "3" is for this run only: kept out of the shared limit,
  // it cannot outlive a scribble that the sysop's menu key cut short.
  const Text limit = s.three_line_mode ? Text("3") : s.st.editor_line_limit;
  print_line(s, bright_yellow(s) + CRLF + limit + " line input limit. (RETURN) alone to end." + CRLF +
                    "Word wrap automatically at end of each line." + CRLF);
  s.st.editor_max_lines = clamp_limit(text_value(limit));
  s.editor_line_count = 0;
  run_editor(s, true);
}

void run_line_editor_loaded(Session& s) {
  s.st.editor_max_lines = clamp_limit(s.st.editor_max_lines);
  // 501 is the position after a full buffer; C brings it to 500, which run_editor then refuses as
  // the limit.
  s.editor_line_count = std::clamp(s.editor_line_count, 1, EDITOR_BUFFER_LINES + 1);
  run_editor(s, false);
}

bool keep_unsaved_text(Session& s, int error, const Text& not_saved) {
  tell_not_written(s, error, not_saved);
  print_line(s, bright_red(s) + "Your text is still in the editor: save it again or abort it.");
  // Counted afresh from the buffer, since a caller may have changed the count: 12 lines give 13,
  // the position C expects.
  s.editor_line_count = editor_text_length(s) + 1;
  run_line_editor_loaded(s);
  return s.st.output_aborted == 0;
}

EditorExit run_editor_commands(Session& s) {
  for (;;) {
    prepare_menu_prompt(s, TimeCheck::None);
    s.st.next_message_allowed = 0;
    print_menu_prompt(s, {.name = "LINE EDITOR "});
    read_menu_key(s);
    // A listing stopped by the caller also sets this flag. Without the reset, a following S would
    // look like an aborted text.
    s.st.output_aborted = 0;
    if (run_requested_chat(s)) continue;
    const Text key = s.st.reply;
    if (key.empty() || key == "?") {
      show_file(s, board_dir(s.st) + "\\EDM" + s.st.display_ext);
      continue;
    }
    switch (key[0]) {
      case 'A':
        print_text(s, CRLF + bright_red(s) + "Abort" + s.st.no_yes_suffix);
        s.st.default_yes = FALSE_FLAG;
        read_yes_no_abort(s);
        if (s.st.answer_yes) {
          s.st.output_aborted = TRUE_FLAG;
          clear_editor_buffer(s);
          return EditorExit::Aborted;
        }
        break;
      case 'C':
        --s.editor_line_count;
        return EditorExit::ContinueTyping;
      case 'D':
        delete_editor_lines(s);
        break;
      case 'E':
        edit_editor_line(s);
        break;
      case 'I':
        insert_editor_lines(s);
        break;
      case 'L':
        list_editor_lines(s);
        break;
      case 'O':
        if (s.st.message_reply_mode) {
          show_file(s, s.replied_message_file);
        } else if (s.st.mail_reply_mode) {
          print_line(s, "");
          show_file(s, s.replied_mail_file);
        } else {
          show_invalid_command(s);
        }
        break;
      case 'P':
        show_editor_text(s);
        break;
      case 'R':
        rewrite_editor_line(s);
        break;
      case 'S':
        return EditorExit::Saved;
      case '*':
        toggle_auto_pause(s);
        break;
      default:
        show_invalid_command(s);
        break;
    }
  }
}

std::optional<int> check_editor_line_number(Session& s) {
  const Text& r = s.st.reply;
  // Set before the tests, so each early return reports a bad answer and only the full success
  // clears it.
  s.st.bad_answer = TRUE_FLAG;
  if (r.empty() || !std::all_of(r.begin(), r.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const long long n = text_value(r);
  // Must come before the lookup below, as buffer_line does not check its index.
  if (n < 1 || n > EDITOR_BUFFER_LINES) return std::nullopt;
  if (buffer_line(s, static_cast<int>(n)).empty()) return std::nullopt;
  s.st.loop_index = static_cast<int>(n);
  s.st.bad_answer = FALSE_FLAG;
  return s.st.loop_index;
}

void delete_editor_lines(Session& s) {
  const auto from = ask_line_number(s, "Delete from line ");
  if (!from) return;
  const auto to = ask_line_number(s, "  Delete to line ", false);
  if (!to) return;
  const int first = *from, last = *to;
  if (last < first) return;
  const int count = last - first + 1;
  print_line(s, "");
  bool yes;
  if (count > 1) {
    for (int i = first; i <= last; ++i) print_line(s, bright_cyan(s) + buffer_line(s, i));
    print_line(s, "");
    yes = ask_yes_no(s, bright_yellow(s) + "DELETE these lines" + s.st.yes_no_suffix, true);
  } else {
    print_line(s, bright_cyan(s) + buffer_line(s, first) + CRLF);
    yes = ask_yes_no(s, bright_yellow(s) + "DELETE this line" + s.st.yes_no_suffix, true);
  }
  if (!yes) return;
  for (int i = first; i <= EDITOR_BUFFER_LINES; ++i)
    buffer_line(s, i) = i + count <= EDITOR_BUFFER_LINES ? buffer_line(s, i + count) : Text();
  print_line(s, CRLF + bright_red(s) + plain_number(count) + " line" + " deleted.");
  s.editor_line_count -= count;
}

void edit_editor_line(Session& s) {
  const auto number = ask_line_number(s, "Enter line # to Edit ");
  if (!number) return;
  const int n = *number;
  for (;;) {
    // A reference into the buffer, so every round shows the line with the replacements made so
    // far.
    Text& line = buffer_line(s, n);
    print_text(s, CRLF + bright_magenta(s) + editor_line_prompt(n) + bright_cyan(s) + line + CRLF + CRLF +
                      bright_green(s) + " Enter Search text " + bright_cyan(s) + prompt_tail(s.st) + " ");
    const Text search = read_short_answer(s, 25);
    if (search.empty()) return;
    print_text(s, bright_green(s) + "Enter Replace text " + bright_cyan(s) + prompt_tail(s.st) + " ");
    const Text replace = read_short_answer(s, 25);
    // An empty replacement ends the command, so a search text cannot be erased this way; it also
    // means the line never becomes empty and never cuts the text in two.
    if (replace.empty()) return;
    const auto p = line.find(search);
    if (p == Text::npos) {
      print_line(s, CRLF + bright_red(s) + "Search text not found!");
      continue;
    }
    const std::size_t width = EDITOR_LINE_WIDTH;
    // Only the first match is replaced. A 72-character line with "cat" changed to "horse" grows to
    // 74 and loses its last character.
    Text changed = line.substr(0, p) + replace + line.substr(p + search.size(), width);
    if (changed.size() > width) changed.resize(width);
    line = changed;
  }
}

void insert_editor_lines(Session& s) {
  const auto before = ask_line_number(s, "INSERT line(s) BEFORE line # ");
  if (!before) return;
  int at = *before;
  if (!buffer_line(s, EDITOR_BUFFER_LINES).empty()) return;
  print_line(s, CRLF + (at > 1 ? buffer_line(s, at - 1) : Text()) + CRLF + CRLF + buffer_line(s, at) + CRLF);
  if (!ask_yes_no(s, bright_yellow(s) + "INSERT line(s) BETWEEN these lines" + s.st.yes_no_suffix, true)) return;
  print_line(s, "");
  bool inserted = false;
  for (;;) {
    // Tested before each new line: an empty limit line proves that the text is shorter than the
    // limit, so moving it down by one stays within the buffer.
    if (!buffer_line(s, s.st.editor_max_lines).empty()) {
      if (inserted) keep_carried_word(s, at - 1);
      return;
    }
    print_text(s, bright_green(s) + editor_line_prompt(at));
    const Text text = read_text_line(s);
    if (text.empty()) return;
    const int n = editor_text_length(s);
    // Runs from the end backwards so that no line is overwritten before it is copied. With 5 lines
    // and at = 3, 5 goes to 6, 4 to 5 and 3 to 4.
    for (int i = n; i >= at; --i) buffer_line(s, i + 1) = buffer_line(s, i);
    buffer_line(s, at) = text;
    ++s.editor_line_count;
    ++at;
    inserted = true;
  }
}

void list_editor_lines(Session& s) {
  print_text(s, CRLF + bright_green(s) + "List from line " + bright_cyan(s) + prompt_tail(s.st) + " ");
  if (ask_line(s, line_number_input("1")).empty()) s.st.reply = "1";
  const auto from = check_editor_line_number(s);
  if (!from) return;
  s.st.line_count = 1;
  print_line(s, "");
  for (int i = *from; i <= EDITOR_BUFFER_LINES && !buffer_line(s, i).empty(); ++i) {
    print_text(s, bright_red(s) + editor_line_prompt(i));
    s.st.scratch_text = bright_white(s) + buffer_line(s, i);
    show_text_line(s);
    // Leaves before the page check, so a stopped listing does not ask for another page.
    if (s.st.output_aborted) break;
    check_page_break(s);
  }
}

void show_editor_text(Session& s) {
  print_text(s, bright_cyan(s));
  s.st.line_count = 1;
  print_line(s, "");
  for (int i = 1; i <= EDITOR_BUFFER_LINES && !buffer_line(s, i).empty() && !s.st.output_aborted; ++i) {
    s.st.scratch_text = buffer_line(s, i);
    show_text_line(s);
    if (!s.st.output_aborted) check_page_break(s);
    // Sent again after each line, so a colour in the text or the pause does not run into the next
    // one.
    print_text(s, bright_cyan(s));
  }
}

void rewrite_editor_line(Session& s) {
  const auto number = ask_line_number(s, "Enter line # to Rewrite ");
  if (!number) return;
  const int n = *number;
  print_line(s, CRLF + bright_white(s) + "Line" + number_as_printed(n) + " currently reads: " + CRLF + CRLF +
                    bright_cyan(s) + buffer_line(s, n) + CRLF);
  print_line(s, bright_green(s) + "Please reenter line" + number_as_printed(n) + " - (ENTER aborts): " + CRLF);
  const Text text = read_text_line(s);
  // An empty line stored here would end the text at n and hide the lines after it.
  if (text.empty()) {
    print_line(s, s.st.aborted_text);
    return;
  }
  buffer_line(s, n) = text;
  // Follows the store because it appends to the line in the buffer; the next line already has its
  // own text and is not asked for.
  keep_carried_word(s, n);
  print_line(s, CRLF + bright_magenta(s) + "Line" + number_as_printed(n) + " rewritten.");
}

}  // namespace tw
