// The line editor: the board's one text-entry facility. The caller types
// numbered lines into editor_lines (1..n, each non-empty, line n+1 empty);
// an empty line opens the LINE EDITOR prompt with its commands
// A C D E I L O P R S *. The editor knows nothing of what the text is for.
//
// Results: output_aborted FALSE and the text in editor_lines after S;
// output_aborted TRUE and the whole buffer empty after a confirmed A.
//
// Program values used (Session): editor_line_count, three_line_mode (MAIN's
// graffiti wall), replied_mail_file / replied_message_file with the shared
// mail_reply_mode / message_reply_mode flags for the O command.
#pragma once

#include <functional>
#include <optional>

#include "core/session.h"

namespace tw {

constexpr int EDITOR_BUFFER_LINES = 500;  // highest line number accepted
constexpr int EDITOR_LINE_WIDTH = 73;     // search and replace cuts to this

// Fresh entry: clears the buffer, sets the line limit from the caller's
// rights (editor_line_limit, editor_max_lines) and starts with typing.
void run_line_editor(Session& s);

// Entry at the command prompt for text loaded beforehand (BALLOTS' [L]):
// the caller stores lines 1..n, sets editor_line_count to n+1 and
// editor_max_lines to the limit it wants, leaves three_line_mode off.
void run_line_editor_loaded(Session& s);

// A text that could not be written (`error`): ERROR.LOG is told, the
// caller sees `not_saved` and that the sysop has been told, and is back at
// the editor's prompt with the text, to save it again or abort it. False
// when he aborts it.
bool keep_unsaved_text(Session& s, int error, const Text& not_saved);

enum class EditorExit { ContinueTyping, Saved, Aborted };

// The LINE EDITOR prompt and its dispatch, repeated until C, S or a
// confirmed A.
EditorExit run_editor_commands(Session& s);

// Validates the reply of a line-number prompt: the number (also left in
// loop_index), or nothing with bad_answer set (empty, not digits, outside
// 1..500, past the text).
std::optional<int> check_editor_line_number(Session& s);

// The commands with their own dialogue.
void delete_editor_lines(Session& s);   // D
void edit_editor_line(Session& s);      // E: search and replace
void insert_editor_lines(Session& s);   // I
void list_editor_lines(Session& s);     // L
void show_editor_text(Session& s);      // P
void rewrite_editor_line(Session& s);   // R

// The numbered line prompt: the number left-aligned in three columns, ": ".
Text editor_line_prompt(int number);
// Empties all 501 lines of the buffer.
void clear_editor_buffer(Session& s);
// Number of text lines (up to the first empty line, at most 500).
int editor_text_length(const Session& s);

// Runs `use` with one of the editor's modes set: three_line_mode, or the
// mail_reply_mode / message_reply_mode of a reply. The mode ends with the
// use however it is left, a hand-over from the sysop's menu key or a
// resume at the menu included: the next letter, post or scribble is never
// taken for a reply or cut to three lines.
void with_editor_mode(int& mode, const std::function<void()>& use);

}  // namespace tw
