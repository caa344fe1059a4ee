// Posting: a new message from the menu and the public reply to the
// message being read; the header, the confirmation, the line editor and
// the save with its number, reply entry, retention and counters.
#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/editor.h"
#include "mail/mail.h"
#include "messages/posthall.h"
#include "messages/posthall_internal.h"
#include "platform/board_files.h"

namespace tw {

using namespace posthall;

namespace {

constexpr int NAME_FIELD_MAX = 25;
constexpr const char* CRLF = "\r\n";

const Text& label(const Session& s, int k) { return s.st.header_labels[static_cast<std::size_t>(k)]; }

// The alias typed in the alias base; false when the caller left it empty.
bool ask_alias(Session& s) {
  print_text(s, label(s, 1));
  const Text alias = read_name_field(s, s.st.caller_name, NAME_FIELD_MAX);
  if (alias.empty()) return false;
  s.st.work_lines[1] = alias;
  return true;
}

// A full base can take no message: said before the caller types one.
bool base_is_full(Session& s) {
  if (!load_message_index(s)) return false;
  if (s.st.high_numbers[static_cast<std::size_t>(s.st.current_base)] < HIGHEST_MESSAGE_NUMBER) return false;
  print_line(s, s.st.crlf + bright_red(s) + "This message base is full.");
  return true;
}

// How a post or a reply ended: saved; No at "Correct" on a reply (its
// header is asked again) or on a new post (the post starts over); given up.
enum class PostOutcome { Written, Again, NewPostAgain, GivenUp };

// The common part of a post and a reply, from the header to the editor.
PostOutcome enter_message(Session& s) {
  auto& st = s.st;
  const bool reply = st.message_reply_mode != 0;
  set_message_header_labels(s);
  if (st.message_to == st.caller_name) st.message_to = public_to_name(st);
  if (reply) {
    const Text heading = st.crlf + current_base_name(s) + " Message" + st.crlf + st.crlf + label(s, 0) + screen_safe_text(st.message_to);
    if (in_alias_base(s)) {
      print_line(s, heading);
      if (!ask_alias(s)) return PostOutcome::GivenUp;
    } else {
      print_line(s, heading + st.crlf + label(s, 1) + st.caller_name);
    }
  }
  print_text(s, label(s, 2));
  // A reply's subject comes from the post answered: typed by a caller.
  s.st.input_default = screen_safe_text(st.mail_subject);
  s.st.show_default = 1;
  s.st.input_max = SUBJECT_MAX;
  s.st.capitalise_words = TRUE_FLAG;
  read_input_line(s);
  if (st.reply.size() < 2) return PostOutcome::GivenUp;
  st.mail_subject = st.reply;
  const Text suffix = reply ? " (Reference is " + five_digit_number(st.current_number) + ")" : Text();
  refresh_date_text(s);
  print_line(s, label(s, 3) + st.today + " @ " + st.time_now);
  print_text(s, st.correct_prompt);
  st.default_yes = TRUE_FLAG;
  read_yes_no_abort(s);
  if (st.answer_no) return reply ? PostOutcome::Again : PostOutcome::NewPostAgain;
  if (!st.answer_yes) return PostOutcome::GivenUp;
  if (base_is_full(s)) return PostOutcome::GivenUp;
  if (reply) st.mail_subject += suffix;
  start_writing_time(s);
  run_line_editor(s);
  if (st.output_aborted) return PostOutcome::GivenUp;
  // A message that could not be written stays in the editor: the caller
  // may save it again or abort it.
  for (int error; (error = save_message(s)) != 0;)
    if (!keep_unsaved_text(s, error, "Sorry, the message could not be saved.")) return PostOutcome::GivenUp;
  return PostOutcome::Written;
}

// The lines of the message file, footer left open.
Text message_file_bytes(const Session& s) {
  const auto& st = s.st;
  const bool alias = in_alias_base(s);
  const Text& sender = alias ? st.work_lines[1] : st.caller_name;
  Text bytes = Text(CRLF) + "To  : " + st.message_to + CRLF + "From: " + sender + CRLF + "Subj: " + st.mail_subject +
               CRLF + "Date: " + st.today + " @ " + st.time_now + CRLF + " " + CRLF;
  for (int k = 1; k <= EDITOR_BUFFER_LINES && !st.editor_lines[static_cast<std::size_t>(k)].empty(); ++k)
    bytes += st.editor_lines[static_cast<std::size_t>(k)] + CRLF;
  bytes += CRLF;
  if (alias)
    bytes += sender + "  - Replies: ";
  else
    bytes += st.caller_name + " from " + st.caller_lines[UserLine::City] + ", " + st.caller_lines[UserLine::State] +
             " - Replies: ";
  return bytes;
}

}  // namespace

void post_message(Session& s) {
  auto& st = s.st;
  for (;;) {
    set_message_header_labels(s);
    st.work_lines[1].clear();
    print_line(s, st.crlf + bright_yellow(s) + "Post " + current_base_name(s) + " Message" + " - " + bright_red(s) +
                      "(System timer halted while posting)" + st.crlf);
    print_text(s, label(s, 0));
    const Text to = read_name_field(s, "All", NAME_FIELD_MAX);
    if (to.empty()) return;
    st.message_to = to;
    st.mail_subject = default_subject(st);
    if (in_alias_base(s)) {
      if (!ask_alias(s)) return;
    } else {
      print_line(s, label(s, 1) + st.caller_name);
    }
    if (enter_message(s) != PostOutcome::NewPostAgain) return;
  }
}

void post_reply(Session& s) {
  keeping_read_subject(s, [&] {
    while (enter_message(s) == PostOutcome::Again) {
    }
  });
}

int save_message(Session& s) {
  auto& st = s.st;
  const int base = st.current_base;
  // Access to the base may have gone while the caller typed.
  if (!may_use_base(s, base)) {
    show_access_denied(s);
    clear_editor_buffer(s);
    return 0;
  }
  print_text(s, st.crlf + bright_green(s) + "Saving" + " Message" + "... ");
  // No number is spent on a message that cannot be written.
  if (!files::directory_exists(message_root(st) + st.base_dirs[static_cast<std::size_t>(base)]))
    return ERR_PATH_NOT_FOUND;
  const int n = next_message_number(s, base);
  if (n == 0) {
    print_line(s, st.crlf + bright_red(s) + "This message base is full.");
    // No place for the text: nothing of it goes on with the call.
    clear_editor_buffer(s);
    return 0;
  }
  // The file gets plain labels whatever the caller's colours.
  for (auto& c : st.colours) c.clear();
  set_message_header_labels(s);
  const Text path = message_path(s, base, n);
  const Text bytes = message_file_bytes(s);
  int error = files::write_atomic(path, bytes);
  apply_ansi_setting(s);
  // The number is spent only once the message is on disk: a full disk
  // leaves INDEX.MSB as it was, and no message without its number.
  if (error == 0) {
    error = record_message_number(s, base, n);
    if (error != 0) files::remove_file(path);
  }
  if (error != 0) return error;
  st.high_number += 1;
  if (st.message_reply_mode) append_reply_entry(s, s.replied_message_file, n);
  print_line(s, bright_magenta(s) + " Message " + plain_number(n) + " saved.");
  credit_writing_time(s);
  clear_editor_buffer(s);
  st.status_values[StatusLine::PostsToday] += 1;
  raise_record_counter(s, UserLine::PostCount);
  delete_expired_message(s, base);
  if (caller_has(s, RIGHT_NO_POST_LIMIT)) return 0;
  int& left = st.posts_left[static_cast<std::size_t>(base)];
  left -= 1;
  print_line(s, st.crlf + bright_yellow(s) + "Posts Remaining: " + bright_white(s) + number_as_printed(left));
  return 0;
}

}  // namespace tw
