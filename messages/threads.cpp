// The read prompt's commands on the message shown: its thread of
// replies, the author's delete, the sysop's delete or move into the
// private base, and the sysop's move to any base.
#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/editor.h"
#include "messages/posthall.h"
#include "messages/posthall_internal.h"
#include "platform/board_files.h"

namespace tw {

using namespace posthall;

namespace {

void delete_shown_message(Session& s) {
  const Text file = s.replied_message_file;
  // Deleted or moved away meanwhile: there is nothing to delete.
  if (!files::exists(file)) {
    print_line(s, s.st.crlf + bright_red(s) + "That message is not there any more.");
    return;
  }
  trapped(s, [&] { return files::remove_file(file); });
  print_line(s, s.st.crlf + bright_red(s) + "Message deleted.");
}

// Renames the message shown to the next number of `target` and appends
// the move note. False when nothing was moved.
bool move_shown_message(Session& s, int target, const Text& note_words) {
  auto& st = s.st;
  const Text from = s.replied_message_file;
  // A message already deleted or moved away has nothing to move, and no
  // number is given out for it.
  if (!files::exists(from)) {
    show_invalid_command(s);
    return false;
  }
  if (!load_message_index(s)) return false;  // INDEX.MSB cannot be read: nothing happens
  const int n = next_message_number(s, target);
  if (n == 0) {
    print_line(s, st.crlf + bright_red(s) + "This message base is full.");
    return false;
  }
  const Text to = message_path(s, target, n);
  if (trapped(s, [&] { return files::rename_file(from, to); }) != 0) return false;
  // The number is spent only once the message has it: an index that
  // cannot be written (a full disk) puts the message back where it was.
  if (const int error = record_message_number(s, target, n)) {
    (void)files::rename_file(to, from);
    tell_not_written(s, error, "Message NOT moved.");
    return false;
  }
  refresh_date_text(s);
  append_move_note(s, to, note_words + st.today + " at " + st.time_now + " by " + st.caller_name + ".");
  return true;
}

void list_bases_for_move(Session& s, bool with_current) {
  for (int i = 1; i <= MESSAGE_BASES; ++i) {
    if (!with_current && i == s.st.current_base) continue;
    print_line(s, (with_current ? Text() : bright_yellow(s)) + "[" + base_key(i) + "]" + " " + base_name(s, i));
  }
}

}  // namespace

void read_thread(Session& s) {
  auto& st = s.st;
  for (;;) {
    st.last_error = 0;
    const Text n = st.reply_list.substr(0, st.reply_list.find(' '));
    print_text(s, st.crlf + "Read thread - Message # " + n);
    print_line(s, "");
    st.file_name = message_path(s, st.current_base, static_cast<int>(text_value(n)));
    show_caller_text_file(s);
    const auto hash = st.reply_list.find('#');
    st.reply_list_start = hash == Text::npos ? 0 : static_cast<int>(hash) + 1;
    if (st.reply_list_start == 0) break;
    if (!ask_yes_no(s, st.crlf + "Read next message in thread" + st.yes_no_suffix, true)) return;
    st.reply_list = st.reply_list.substr(hash + 1);
  }
  if (is_guest_caller(s) || st.new_caller || !posts_allowed(s)) return;
  if (!ask_yes_no(s, st.crlf + bright_yellow(s) + "End of thread. Add a reply" + st.no_yes_suffix, false)) return;
  st.message_to = st.mail_recipient;
  with_editor_mode(st.message_reply_mode, [&] { post_reply(s); });
}

void delete_own_message(Session& s) {
  if (!ask_yes_no(s, s.st.crlf + bright_yellow(s) + "Delete this" + " Message" + s.st.no_yes_suffix, false)) return;
  delete_shown_message(s);
}

void delete_or_privatise_message(Session& s) {
  auto& st = s.st;
  if (caller_is_sysop(s)) {
    if (ask_yes_no(s, st.crlf + bright_yellow(s) + "Delete this" + " Message" + " permanently" + st.no_yes_suffix,
                   false)) {
      delete_shown_message(s);
      return;
    }
  }
  if (st.current_base == PRIVATE_BASE) {
    show_invalid_command(s);
    return;
  }
  if (!ask_yes_no(s, st.crlf + bright_yellow(s) + "Delete this message and move to Private section" + st.yes_no_suffix,
                  true))
    return;
  if (!move_shown_message(s, PRIVATE_BASE, "Message del'd and moved on ")) return;
  print_line(s, st.crlf + bright_magenta(s) + "Message deleted from Public section.");
}

void move_message(Session& s) {
  auto& st = s.st;
  for (;;) {
    list_bases_for_move(s, false);
    print_text(s, st.crlf + bright_white(s) + "Move to which base " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    if (st.reply.empty()) return;
    st.move_target = base_of_key(st.reply);
    if (st.move_target != 0) break;
    print_line(s, bright_green(s));
    list_bases_for_move(s, true);
  }
  if (!ask_yes_no(s, st.crlf + bright_yellow(s) + "Move message to " + base_name(s, st.move_target) + " message base" +
                         st.yes_no_suffix,
                  true))
    return;
  if (!move_shown_message(s, st.move_target, "This message was moved here on ")) return;
  print_line(s, st.crlf + bright_magenta(s) + "Message moved.");
}

}  // namespace tw
