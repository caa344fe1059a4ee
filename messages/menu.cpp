// The message-area menu: the loop top, the prompt with the current base,
// the base list and the command table with its checks and hand-overs.
#include "core/config_items.h"
#include "core/control.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/stats.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/mail.h"
#include "messages/posthall.h"
#include "messages/posthall_internal.h"
#include "platform/board_files.h"

namespace tw {

using namespace posthall;

namespace {

void refuse(Session& s) { show_invalid_command(s); }

// "P": the posting rights, in their order.
void try_posting(Session& s) {
  if (is_guest_caller(s) || s.st.new_caller) return show_access_denied(s);
  if (!posts_allowed(s)) {
    print_line(s, s.st.crlf + bright_red(s) + "You've posted your limit here.");
    return;
  }
  post_message(s);
}

void offer_offline_packet(Session& s, MessageArea& m) {
  auto& st = s.st;
  if (!ask_yes_no(s, st.crlf + bright_yellow(s) + "Ready to ZIP up all the new messages and DL them?" + st.yes_no_suffix,
                  true))
    return;
  // Text left by a packet that never reached the archiver is not sent again.
  m.packet_name = offline_packet_name(s);
  files::remove_file(packet_text_path(s, m));
  for (int i = 1; i <= MESSAGE_BASES; ++i)
    m.saved_last_read[static_cast<std::size_t>(i)] = st.last_read[static_cast<std::size_t>(i)];
  m.offline_mode = TRUE_FLAG;
  st.new_only = TRUE_FLAG;
  st.all_bases = TRUE_FLAG;
  run_reading(s, m, ReadStep::SetUp);
}

// The read commands: their mode flags, then the read set-up.
void read_with(Session& s, MessageArea& m, bool all_bases, bool personal = false) {
  s.st.new_only = TRUE_FLAG;
  if (all_bases) s.st.all_bases = TRUE_FLAG;
  if (personal) m.personal_only = TRUE_FLAG;
  run_reading(s, m, ReadStep::SetUp);
}

// What a finished command leads to.
enum class After { Prompt, LoopTop };

After run_menu_command(Session& s, MessageArea& m, const Text& key) {
  auto& st = s.st;
  if (key.empty() || key == "?") {
    show_base_list(s);
    return After::Prompt;
  }
  if (const int base = base_of_key(key); base != 0) {
    if (base != st.current_base && may_use_base(s, base)) {
      st.current_base = base;
      return After::Prompt;
    }
    refuse(s);
    return After::LoopTop;
  }
  const char k = key.size() == 1 ? key[0] : '\0';
  // The commands on the current base need its access bit now, not only
  // when the base was chosen (F7 or a level change may have taken it).
  if (Text("ACFRNPSYZ").find(k) != Text::npos && k != '\0' && !may_use_base(s, st.current_base)) {
    show_access_denied(s);
    return After::LoopTop;
  }
  switch (k) {
    case 'A':
      read_with(s, m, true);
      break;
    case 'C':
      st.continuous_read = TRUE_FLAG;
      st.auto_pause = 0;
      read_with(s, m, false);
      break;
    case 'F':
    case 'R':
      run_reading(s, m, ReadStep::SetUp);
      break;
    case 'G':
      confirm_log_off(s);
      break;
    case 'H':
      show_board_file(s, "MBHELP");
      break;
    case 'M':
    case 'Q':
      st.entry_code = ENTRY_MENU;
      hand_over_when_there(s, "MAIN.EXE", "MAIN.EXE");
      refuse(s);
      break;
    case 'N':
      read_with(s, m, false);
      break;
    case 'P':
      try_posting(s);
      break;
    case 'S':
      run_reading(s, m, scan_headers_reverse(s));
      break;
    case 'X':
      hand_over_when_there(s, "XFER.EXE", "XFER");
      refuse(s);
      break;
    case 'Y':
      read_with(s, m, true, true);
      break;
    case 'Z':
      offer_offline_packet(s, m);
      break;
    case '*':
      toggle_message_auto_pause(s);
      break;
    case '^':
      if (!caller_has(s, RIGHT_SYSOP)) {
        show_sysop_only(s);
        break;
      }
      hand_over_when_there(s, "SYSOP.EXE", "SYSOP");
      refuse(s);
      break;
    default:
      refuse(s);
      break;
  }
  return After::LoopTop;
}

}  // namespace

void start_message_area(Session& s, MessageArea& m) {
  if (!s.sysop_key) s.sysop_key = handle_sysop_key;
  set_log_off_mail_sender(send_email);
  try {
    for (;;) {
      try {
        message_menu_top(s, m);
        run_message_menu(s, m);
      } catch (const ResumeMenuTransfer&) {
        // The error trap and an aborted log-off resume here. A read cut off
        // in the middle must not leave the packet collecting or a reply
        // pending; a packet cut off is not sent.
        if (m.offline_mode) abandon_packet(s, m);
        m.packet_has_messages = FALSE_FLAG;
        s.st.message_reply_mode = FALSE_FLAG;
        s.st.mail_reply_mode = FALSE_FLAG;
      }
    }
  } catch (const HandOverTransfer&) {
    // The posts and reads of this visit go into STATUS.LOG whichever way
    // the caller leaves.
    save_message_counts(s);
    throw;
  } catch (const HangUpTransfer&) {
    save_message_counts(s);
    throw;
  }
}

void message_menu_top(Session& s, MessageArea& m) {
  auto& st = s.st;
  for (int i = 1; i <= MESSAGE_BASES; ++i) st.base_dirs[static_cast<std::size_t>(i)] = message_base_dir_name(i);
  st.continuous_read = FALSE_FLAG;
  st.new_only = FALSE_FLAG;
  st.all_bases = FALSE_FLAG;
  st.reference_mode = FALSE_FLAG;
  m.personal_only = FALSE_FLAG;
  if (st.current_base < 0 || st.current_base > MESSAGE_BASES) st.current_base = 0;
  // A base whose access was taken away is left for the first one allowed.
  if (st.current_base != 0 && !may_use_base(s, st.current_base)) st.current_base = 0;
  if (st.current_base == 0) {
    for (int i = 1; i <= MESSAGE_BASES && st.current_base == 0; ++i)
      if (may_use_base(s, i)) st.current_base = i;
  }
}

void run_message_menu(Session& s, MessageArea& m) {
  auto& st = s.st;
  for (;;) {
    show_menu_prompt(s, {.name = current_base_name(s) + " [" + plain_number(st.current_base) + "] ",
                         .time_check = TimeCheck::BeforeTag});
    st.new_only = FALSE_FLAG;
    st.next_message_allowed = FALSE_FLAG;
    read_menu_key(s);
    if (run_requested_chat(s)) return;
    const Text key = st.reply;
    if (run_menu_command(s, m, key) == After::LoopTop) return;
  }
}

void show_base_list(Session& s) {
  auto& st = s.st;
  flush_input(s);
  clear_screen(s);
  for (int i = 1; i <= MESSAGE_BASES; ++i) {
    if (i == st.current_base || !may_use_base(s, i)) continue;
    print_line(s, bright_yellow(s) + "[" + base_key(i) + "]" + " " + base_name(s, i));
  }
  show_board_file(s, "MBM");
}

void toggle_message_auto_pause(Session& s) {
  s.st.auto_pause = 1 - (s.st.auto_pause != 0 ? 1 : 0);
  print_line(s, s.st.crlf + s.st.auto_pause_texts[static_cast<std::size_t>(s.st.auto_pause)]);
}

}  // namespace tw
