// The read prompt after each message: next, previous, a number, again,
// the referenced message, the thread, public and private replies, the
// deletes and moves, continuous and personal reading, and leaving.
#include "core/config_items.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/editor.h"
#include "mail/mail.h"
#include "messages/posthall.h"
#include "messages/posthall_internal.h"

namespace tw {

using namespace posthall;

namespace {

// "I": a number typed; the loop head applies the bounds.
bool ask_message_number(Session& s) {
  auto& st = s.st;
  print_text(s, st.crlf + "Read" + " Message" + " # (" + plain_number(st.low_number) + "-" +
                    plain_number(st.high_number) + ") " + bright_cyan(s) + prompt_tail(st) + " ");
  const auto digits = ask_digits(s);
  if (!digits) return false;
  st.current_number = static_cast<int>(text_value(digits->substr(0, 5)));
  return true;
}

// The whole name, case-blind: "Ann Lee" is not the author of a post by
// "Ann Leeds". In the alias base the sender is the alias the author typed
// over his name: his when it begins with his whole name and a blank
// ("Ann Lee the Elder"), never with his letters alone ("Ann Leeds" may be
// another member).
bool sender_is_caller(const Session& s) {
  const Text& name = s.st.caller_name;
  const Text& sender = s.st.message_sender;
  if (same_user_name(name, sender)) return true;
  if (!in_alias_base(s)) return false;
  const std::size_t end = name.find_last_not_of(' ');
  if (end == Text::npos) return false;
  const std::size_t length = end + 1;
  return sender.size() > length && sender[length] == ' ' && same_user_name(name, sender.substr(0, length));
}

// The keys that only leave the read: what a caller who may no longer use
// the base can still press.
bool leaves_the_read(char key) { return key == 'A' || key == 'M' || key == 'Q' || key == 'G'; }

void reply_by_mail(Session& s) {
  auto& st = s.st;
  print_line(s, st.crlf + "Private Reply by Mail");
  // The editor's O shows the message being answered.
  s.replied_mail_file = s.replied_message_file;
  keeping_read_subject(s, [&] { with_editor_mode(st.mail_reply_mode, [&] { send_email(s); }); });
}

}  // namespace

ReadStep run_read_prompt(Session& s, MessageArea& m) {
  auto& st = s.st;
  for (;;) {
    st.line_count = 0;
    st.next_message_allowed = FALSE_FLAG;
    flush_input(s);
    show_menu_prompt(s, {.name = "MESSAGE READ ", .time_check = TimeCheck::AfterTag});
    read_menu_key(s);
    if (run_requested_chat(s)) continue;
    const Text key = st.reply;
    const char k = key.size() == 1 ? key[0] : key.empty() ? 'N' : '\0';
    // Access to the base taken away during the call (F7, a level change):
    // the read ends here.
    if (!may_use_base(s, st.current_base) && !leaves_the_read(k)) {
      show_access_denied(s);
      m.open_message.clear();
      return ReadStep::MenuTop;
    }
    switch (k) {
      case '?':
        show_board_file(s, "MRM" + st.display_ext);
        continue;
      case 'N':
        if (st.reference_mode) {
          print_line(s, st.crlf + "Resuming Normal Read");
          st.current_number = st.resume_number;
          st.reference_mode = FALSE_FLAG;
          return ReadStep::LoopHeadFrom3;
        }
        print_line(s, st.crlf + "Next" + " Message");
        count_read(s);
        return ReadStep::NextNumber;
      case 'A':
        m.open_message.clear();
        return ReadStep::MenuTop;
      case 'C':
        st.continuous_read = st.continuous_read ? FALSE_FLAG : TRUE_FLAG;
        st.auto_pause = 0;
        print_line(s, "");
        continue;
      case 'D':
        if (sender_is_caller(s)) {
          delete_own_message(s);
          continue;
        }
        if (caller_has(s, RIGHT_SYSOP)) {
          delete_or_privatise_message(s);
          continue;
        }
        break;
      case 'E':
        if (st.new_caller)
          show_access_denied(s);
        else
          reply_by_mail(s);
        continue;
      case 'H':
        show_board_file(s, "MBH");
        continue;
      case 'I':
        if (ask_message_number(s)) return ReadStep::LoopHead;
        continue;
      case 'M':
      case 'Q':
        m.open_message.clear();
        st.entry_code = ENTRY_MENU;
        hand_over_when_there(s, "MAIN.EXE", "MAIN.EXE");
        break;
      case 'O':
        print_line(s, st.crlf + "Read" + " Message" + " Over");
        return ReadStep::LoopHeadFrom3;
      case 'P':
        print_line(s, st.crlf + "Previous" + " Message");
        st.reading_backwards = TRUE_FLAG;
        st.current_number -= 1;
        return ReadStep::LoopHead;
      case 'G':
        confirm_log_off(s);
        return ReadStep::MenuTop;
      case 'R':
        if (st.new_caller) {
          show_access_denied(s);
          continue;
        }
        if (!posts_allowed(s)) {
          print_text(s, st.crlf + bright_red(s) + "You've posted the limit for this base." + st.crlf);
          continue;
        }
        print_line(s, st.crlf + "Post Public Reply");
        st.message_to = st.mail_recipient;
        with_editor_mode(st.message_reply_mode, [&] { post_reply(s); });
        return ReadStep::NextNumber;
      case 'T':
        if (st.reply_list_start == 0) break;
        read_thread(s);
        continue;
      case 'V':
        if (!caller_has(s, RIGHT_SYSOP)) break;
        move_message(s);
        continue;
      case 'Y':
        m.personal_only = TRUE_FLAG;
        st.new_only = TRUE_FLAG;
        st.all_bases = TRUE_FLAG;
        return ReadStep::LoopHead;
      case '*':
        toggle_message_auto_pause(s);
        continue;
      case '#':
        // Only a message of this base: a subject ending in "032000" names none.
        if (st.reference_number < 1 || st.reference_number > st.high_number) break;
        print_line(s, st.crlf + "Read Reference");
        if (!st.reference_mode) st.resume_number = st.current_number;
        st.reference_mode = TRUE_FLAG;
        st.current_number = st.reference_number;
        return ReadStep::LoopHeadFrom3;
      default:
        break;
    }
    show_invalid_command(s);
  }
}

}  // namespace tw
