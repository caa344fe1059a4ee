// The main-menu loop, its prompt and menu screen, and the command table
// with its checks and hand-overs.
#include "core/config_items.h"
#include "core/display.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/program.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/mail.h"
#include "mainmenu/main_menu.h"

namespace tw {

namespace {

// A section program reached by a hand-over: the file its existence test
// opens in the board directory, and the name handed over to.
struct Section {
  const char* file;
  const char* target;
};

constexpr Section kMessageArea{"POSTHALL.EXE", "POSTHALL.EXE"};
constexpr Section kDoors{"DOORS.EXE", "DOORS.EXE"};
constexpr Section kTextSection{"READROOM.EXE", "READROOM.EXE"};
constexpr Section kBallots{"BALLOTS.EXE", "BALLOTS"};
constexpr Section kTransfers{"XFER.EXE", "XFER"};
constexpr Section kDatabase{"DATABASE.EXE", "DATABASE.EXE"};
constexpr Section kSysopMenu{"SYSOP.EXE", "SYSOP"};

// Hands over when the program is there; returns when it is not.
void hand_over_if_there(Session& s, const Section& section) {
  s.st.last_error = 0;
  if (program_exists(s, section.file)) hand_over(s, section.target);
  s.st.last_error = 0;
}

// A section that is not there reads as a key that is not available.
void enter_section(Session& s, const Section& section) {
  hand_over_if_there(s, section);
  show_invalid_command(s);
}

void send_mail(Session& s, const Text& to) {
  s.st.mail_recipient = to;
  send_email(s);
}

void enter_graffiti_wall(Session& s, MainMenu& m) {
  const Text& level = graffiti_level(s.st);
  if (item_contains(level, "N")) {
    print_line(s, s.st.crlf + bright_red(s) + "Sorry, the Graffitti Wall is Closed....");
    return;
  }
  // A negative access word (an application awaiting validation) opens
  // nothing, whatever the configured minimum.
  if (s.st.access_word < 0 || s.st.access_word < text_value(level)) {
    show_access_denied(s);
    print_line(s, s.st.crlf + bright_red(s) + "Ask " + sysop_name(s.st) + " for access...");
    return;
  }
  run_graffiti_wall(s, m);
}

}  // namespace

Text rule_text(const Session& s, std::size_t n) {
  Text r;
  for (std::size_t i = 0; i < n; ++i) r += s.st.rule_char;
  return r;
}

void run_main_menu(Session& s, MainMenu& m) {
  for (;;) run_main_menu_once(s, m);
}

void main_menu_loop_top(Session& s) {
  auto& st = s.st;
  if (auto_validate(st) == "YES" && st.access_word == 0) {
    // The configuration refuses such levels; a state that holds one
    // anyway must not make the caller sysop or an applicant.
    const long long level = text_value(auto_validate_level(st));
    if (level >= 0 && !has_right(static_cast<int>(level), RIGHT_SYSOP)) {
      st.access_word = static_cast<int>(level);
      st.new_caller = TRUE_FLAG;
    }
  }
  st.mail_recipient.clear();
}

void run_main_menu_once(Session& s, MainMenu& m) {
  auto& st = s.st;
  main_menu_loop_top(s);
  for (;;) {
    show_menu_prompt(s, {.name = "MAIN MENU ", .time_check = TimeCheck::BeforeTag});
    read_menu_key(s);
    if (run_requested_chat(s)) return;
    const Text key = st.reply;
    if (key.empty() || key == "?") {
      show_main_menu_screen(s);
      continue;
    }
    run_main_menu_command(s, m, key);
    return;
  }
}

void show_main_menu_screen(Session& s) {
  clear_screen(s);
  s.st.file_name = board_dir(s.st) + (is_guest_caller(s) ? "\\gmm" : "\\mm") + s.st.display_ext;
  show_text_file(s);
}

void enter_message_area(Session& s) {
  if (!has_right(s.st.access_word, MESSAGE_BASE_BITS)) {
    show_access_denied(s);
    return;
  }
  hand_over_if_there(s, kMessageArea);
  print_line(s, s.st.crlf + bright_red(s) + "Sorry, the Message Section is Offline...");
}

void toggle_ansi(Session& s) {
  auto& st = s.st;
  // The message is printed without colour: the prefixes around "on" are
  // the empty ones of the colour table before the rebuild.
  Text message;
  if (st.ansi_mode == 1) {
    st.ansi_mode = 0;
    message = "ANSI now off.";
    local_write(s, st.esc_bracket + "0;1;36m");
  } else {
    st.ansi_mode = 1;
    message = "ANSI now on.";
  }
  apply_ansi_setting(s);
  print_line(s, st.crlf + message);
}

void toggle_auto_pause(Session& s) {
  s.st.auto_pause = s.st.auto_pause != 0 ? 0 : 1;
  print_line(s, s.st.crlf + s.st.auto_pause_texts[static_cast<std::size_t>(s.st.auto_pause)]);
}

void run_main_menu_command(Session& s, MainMenu& m, const Text& key) {
  auto& st = s.st;
  const bool guest = is_guest_caller(s);
  switch (key.size() == 1 ? key[0] : '\0') {
    case 'A':
      enter_message_area(s);
      return;
    case 'B':
      show_opening_bulletin(s);
      return;
    case 'C':
      show_caller_log(s);
      return;
    case 'D':
      enter_section(s, kDoors);
      return;
    case 'E':
      if (st.new_caller) return show_access_denied(s);
      send_mail(s, "");
      return;
    case 'F':
      send_mail(s, sysop_name(st));
      return;
    case 'I':
      show_system_info(s);
      return;
    case 'J':
      if (!guest) break;
      st.entry_code = ENTRY_SIGN_UP;
      hand_over(s, "TARNWAVE.EXE");
    case 'K':
      toggle_ansi(s);
      return;
    case 'M':
      if (guest) return show_access_denied(s);
      check_mailbox(s);
      return;
    case 'N':
    case 'U':
      search_users(s);
      return;
    case 'P':
      if (guest) return show_access_denied(s);
      edit_personal_stats(s);
      return;
    case 'Q':
    case 'G':
      confirm_log_off(s);
      return;
    case 'S':
      show_user_and_system_stats(s);
      return;
    case 'T':
      enter_section(s, kTextSection);
      return;
    case 'V':
      if (st.new_caller) return show_access_denied(s);
      enter_section(s, kBallots);
      return;
    case 'W':
      enter_graffiti_wall(s, m);
      return;
    case 'X':
      enter_section(s, kTransfers);
      return;
    case 'Y':
      show_yesterday_stats(s);
      return;
    case '!':
      page_sysop(s);
      return;
    case '$':
      run_suggestion_box(s);
      return;
    case '#':
      enter_section(s, kDatabase);
      return;
    case '*':
      toggle_auto_pause(s);
      return;
    case '^':
      if (!has_right(st.access_word, RIGHT_SYSOP)) return show_sysop_only(s);
      enter_section(s, kSysopMenu);
      return;
    default:
      break;
  }
  show_invalid_command(s);
}

}  // namespace tw
