// The log-on by name and password, and the hand-over to MAIN.
#include <algorithm>

#include "core/config_items.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "logon/tarnwave.h"
#include "platform/board_files.h"

namespace tw {

namespace {

// What the caller typed last may hold a password: it is not kept.
void forget_typed_text(Session& s) {
  s.st.reply.clear();
  s.st.scratch_text.clear();
  s.st.work_text.clear();
}

}  // namespace

// Expects the caller's record in caller_lines already, and must run once per log-on because it
// raises the call count. It changes only the session; nothing is written to the user file here.
void take_up_logged_on_caller(Session& s, Tarnwave& tw) {
  auto& L = s.st.caller_lines;
  s.st.in_name_prompt = 0;
  s.st.caller_name = L[UserLine::UserName];
  s.st.access_word = static_cast<int>(text_value(L[UserLine::MessageLevel]));
  s.st.transfer_access = static_cast<int>(text_value(L[UserLine::TransferLevel]));
  L[UserLine::CallCount] = plain_number(text_value(L[UserLine::CallCount]) + 1);
  // Works from access_word, so that has to be set first.
  s.st.time_limit = record_time_limit(s.st.access_word, L[UserLine::DailyTimeLimit]);
  if (has_download_ratio(s.st)) s.st.transfer_ratio = text_real_value(L[UserLine::DownloadRatio]);
  s.logged_on = true;
  tw.typed_password.clear();
  forget_typed_text(s);
}

namespace {

// One pass of the name prompt; returns when the caller goes to the
// application, otherwise ends in the hand-over or the hang-up sequence.
void ask_name_and_password(Session& s, Tarnwave& tw) {
  for (;;) {
    if (tw.logon_tries == 3) hang_up(s);
    s.st.in_name_prompt = TRUE_FLAG;
    // Cleared on every pass, so return_to_main_menu hangs up on a caller who is still at this
    // prompt.
    s.logged_on = false;
    flush_input(s);
    print_text(s, s.st.crlf + bright_yellow(s) + name_prompt(s.st) + " ");
    Text reply = trim_and_squeeze(ask_line(s, {.max = 35, .capitalise = true, .mode = INPUT_NAME_PASSWORD}));
    forget_typed_text(s);
    // Splits a typed-ahead password from the name: "aaa bbb;ccc" gives the name "aaa bbb" and the
    // password "CCC". Without a semicolon substr takes the whole reply as the name.
    const auto semi = reply.find(';');
    tw.typed_name = trim_and_squeeze(reply.substr(0, semi));
    // Comes after typed_name is taken, so the application can offer the name in the case it had,
    // while the search and the NEW test use upper case.
    reply = upper_case_text(reply);
    if (reply == "NEW") {
      tw.typed_name.clear();
      return;
    }
    s.st.caller_name = trim_and_squeeze(reply.substr(0, semi));
    tw.type_ahead = semi != Text::npos;
    tw.typed_password = tw.type_ahead ? reply.substr(semi + 1) : Text();
    reply.clear();

    const auto len = static_cast<int>(s.st.caller_name.size());
    if (len < s.st.user_field_min[UserLine::UserName] || len > s.st.user_field_max[UserLine::UserName]) {
      print_line(s, bright_red(s) + s.st.name_too_text + (len < s.st.user_field_min[UserLine::UserName] ? "short!" : "long! "));
      ++tw.logon_tries;
      tw.typed_password.clear();
      continue;
    }
    if (!tw.type_ahead) print_text(s, bright_magenta(s) + "Searching...");
    UserRecord rec;
    const int number = find_user_by_name(s, s.st.caller_name, &rec);
    // typed_name is kept here, unlike after NEW, so that the application form can offer it as the
    // answer to field 1.
    if (number == 0) {
      tw.typed_password.clear();
      print_line(s, s.st.crlf + bright_red(s) + "User " + not_found_text(s.st));
      return;
    }
    take_user_record(s, number, rec);
    auto& L = s.st.caller_lines;
    if (text_value(L[UserLine::MessageLevel]) == -1) {
      tw.typed_password.clear();
      print_text(s, s.st.crlf_twice + bright_red(s) + "Your application is pending validation. ");
      print_line(s, "Please try back later.");
      end_call(s);
    }
    refresh_date_text(s);
    if (is_guest_name(s, L[UserLine::UserName])) {
      // Guests start with no minutes used, even when the guest record was last used today.
      s.st.minutes_before = 0;
    } else if (L[UserLine::LastCallDate] == s.st.today) {
      s.st.minutes_before = static_cast<int>(text_value(L[UserLine::DailyMinutesUsed]));
    } else {
      // The first call of a new day starts from zero, both in the number used now and in the
      // record line.
      s.st.minutes_before = 0;
      L[UserLine::DailyMinutesUsed].assign(1, '0');  // GCC 12 warns falsely on = "0" here
    }
    s.st.access_word = static_cast<int>(text_value(L[UserLine::MessageLevel]));
    if (has_download_ratio(s.st)) s.st.transfer_ratio = text_real_value(L[UserLine::DownloadRatio]);
    s.st.auto_pause = text_value(L[UserLine::AutoPauseChoice]) != 0 ? 1 : 0;
    s.st.protocol = std::clamp(static_cast<int>(text_value(L[UserLine::DefaultProtocol])), 0, 4);
    s.st.time_limit = static_cast<int>(text_value(L[UserLine::DailyTimeLimit]));
    // Runs only after minutes_before, access_word and time_limit have been taken from the record,
    // and before any password is asked.
    check_time_limit(s);
    if (s.st.time_exceeded) {
      tw.typed_password.clear();
      hang_up(s);
    }

    if (!tw.type_ahead) {
      // Rubs out "Searching...", which is 12 characters long; the remote side gets its own
      // backspace text unless the session is local.
      for (int i = 0; i < 12; ++i) {
        local_write(s, s.st.backspace_local);
        if (!s.st.local_session) remote_write(s, s.st.backspace_remote);
      }
      // A name that was found gives the password three tries of its own. With a typed-ahead
      // password the count is not reset: after two bad names, one wrong password makes it 3 and
      // the call ends.
      tw.logon_tries = 0;
    }
    for (;;) {
      if (!tw.type_ahead) {
        if (tw.logon_tries == 3) {
          print_line(s, bright_red(s) + s.st.access_text + " Denied!");
          end_call(s);
        }
        print_text(s, bright_yellow(s) + "       System Password " + bright_cyan(s) + prompt_tail(s.st) + " ");
        tw.typed_password = ask_line(s, {.max = s.st.user_field_max[UserLine::Password], .upper = true, .mode = INPUT_MASKED});
        forget_typed_text(s);
      }
      const bool right = password_matches(tw.typed_password, L[UserLine::Password]);
      // Wiped straight after the comparison, so neither the hand-over nor the next try finds the
      // old text.
      tw.typed_password.clear();
      if (right) hand_over_to_main(s, tw);
      print_line(s, s.st.crlf + bright_red(s) + "Incorrect!" + s.st.crlf);
      // From now on the password is asked for; otherwise the loop would go on testing the emptied
      // text.
      tw.type_ahead = false;
      ++tw.logon_tries;
    }
  }
}

}  // namespace

void take_user_record(Session& s, int record_number, const UserRecord& rec) {
  s.st.caller_record_number = record_number;
  // Record lines count from 1, so index 0 of caller_lines is not touched.
  for (int n = 1; n <= UserLine::LastHeadLine; ++n) s.st.caller_lines[static_cast<std::size_t>(n)] = rec.line(n);
  // A password an older file kept in the clear travels on only hashed.
  s.st.caller_lines[UserLine::Password] = stored_password_line(rec.line(UserLine::Password));
  for (int k = 1; k <= 10; ++k) {
    // Each last-read value is kept twice, as the text of the record and as a number.
    s.st.last_read_lines[static_cast<std::size_t>(k)] = rec.line(UserLine::last_read(k));
    s.st.last_read[static_cast<std::size_t>(k)] = static_cast<int>(text_value(rec.line(UserLine::last_read(k))));
  }
}

// Loops because both steps can return: the first for NEW or an unknown name, the second when the
// caller wants to try again.
void log_on_caller(Session& s, Tarnwave& tw) {
  for (;;) {
    ask_name_and_password(s, tw);
    run_new_user_application(s, tw);
  }
}

void hand_over_to_main(Session& s, Tarnwave& tw) {
  take_up_logged_on_caller(s, tw);
  if (!program_exists(s, "MAIN.EXE")) {
    print_line(s, s.st.crlf + bright_red(s) + s.st.quote_char + "MAIN.EXE" + s.st.quote_char + " " +
                      not_found_text(s.st));
    end_call(s);
  }
  hand_over(s, "MAIN.EXE");
}

void return_to_main_menu(Session& s, Tarnwave& tw) {
  // Before the password has been accepted the caller has no business in
  // MAIN; and a second return in one run means MAIN cannot be reached.
  if (!s.logged_on || ++tw.menu_returns > 1 || !program_exists(s, "MAIN")) hang_up(s);
  s.st.entry_code = ENTRY_MENU;
  hand_over(s, "MAIN");
}

}  // namespace tw
