// The new-user application: the form, its refusals, the new record in
// USERFILE.DAT, the new-user count, the re-sort flag and the call-back
// offer.
#include <algorithm>
#include <array>

#include "core/computer_types.h"
#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/questions.h"
#include "core/records.h"
#include "core/stats.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "logon/tarnwave.h"
#include "mail/mail.h"
#include "platform/board_files.h"

namespace tw {

namespace {

// Record line numbers in the order they are asked. The same number indexes work_record,
// user_field_labels and user_field_min, and the list drives both the questions and the read-back.
// Fields 1, 8 and 24 get special handling in ask_field.
constexpr std::array<int, 10> kFormFields{1, 2, 3, 4, 5, 6, 7, 8, 23, 24};

// Returns only the blanks that go in front of the text; the text itself has to be printed after
// them.
Text centred(const Text& text) { return Text(static_cast<std::size_t>(centre_pad_for(text.size())), ' '); }

void show_new_user_message(Session& s) {
  const std::string with_ext = board_file(s, "NULOM" + s.st.display_ext);
  const std::string plain = board_file(s, "NULOM");
  // The name with the current display extension is tried first, the bare name second, and only the
  // first one found is shown.
  for (const std::string& name : {with_ext, plain}) {
    if (files::exists(name)) {
      clear_screen(s);
      s.st.file_name = name;
      show_text_file(s);
      return;
    }
  }
  if (s.st.ansi_mode == 0 && files::exists(board_file(s, "NULOM.ANS"))) {
    print_line(s, s.st.crlf + "Sorry, the New User Logon Message is viewable " + "ONLY in ANSI....");
    wait_seconds(s, 2);
    return;
  }
  // The file as the board looks for it, in one system's spelling.
  print_line(s, bright_red(s) + files::resolve(plain) + " " + not_found_text(s.st));
}

bool holds_refused_name_character(const Session& s, const Text& name) {
  const Text& refused = s.st.refused_chars[1];
  // An empty refused set refuses nothing, since find_first_of then has nothing to find.
  return name.find_first_of(refused) != Text::npos;
}

// Asks field k until it is answered; counts empty answers in `empties`
// and hangs up at the third.
void ask_field(Session& s, const Tarnwave& tw, int k, int& empties) {
  const auto K = static_cast<std::size_t>(k);
  for (;;) {
    // The count belongs to the whole form, not to one field: two empty answers at field 1 and one
    // at field 5 end the call.
    if (empties == 3) hang_up(s);
    if (k == 24) show_computer_type_list(s);
    print_text(s, bright_yellow(s) + s.st.user_field_labels[K]);
    LineOptions input = user_line_input(s.st, k);
    // Offers the name from the log-on prompt as the answer to field 1, unless the caller signs up
    // from the menu or typed NEW, which clears typed_name.
    if (k == 1 && !tw.sign_up_from_menu && !tw.typed_name.empty()) input.preset = tw.typed_name;
    const Text reply = trim_and_squeeze(ask_line(s, input));
    // The typed password is wiped from the session's shared texts at once; from here on it lives
    // in the local reply and then in work_record.
    if (k == 8) {
      s.st.reply.clear();
      s.st.scratch_text.clear();
      s.st.work_text.clear();
    }
    // The computer type is a choice from a list, so it skips the text checks below. A negative
    // choice asks again without a message, 0 is reported as invalid, and neither counts as an
    // empty answer here.
    if (k == 24) {
      const int choice = computer_type_choice(s, reply);
      if (choice < 0) continue;
      if (choice == 0) {
        show_invalid_command(s);
        continue;
      }
      s.st.work_record[UserLine::ComputerType] = s.st.computer_types[static_cast<std::size_t>(choice)];
      return;
    }
    if (reply.empty()) {
      ++empties;
      continue;
    }
    // The reply is already trimmed, so a blank in it stands between two words; a single word is
    // refused.
    if (k == 1 && reply.find(' ') == Text::npos) {
      print_line(s, bright_red(s) + need_full_name_text(s.st));
      continue;
    }
    // A name offered from the log-on prompt was not typed under the name
    // rules: its characters are checked here.
    if (k == 1 && holds_refused_name_character(s, reply)) {
      ring_bell(s);
      continue;
    }
    // The minimum itself is accepted: with a minimum of 5, four characters are refused and five
    // pass.
    if (static_cast<int>(reply.size()) < s.st.user_field_min[K]) {
      print_line(s, bright_red(s) + s.st.too_short_text + s.st.too_short_tail +
                        number_as_printed(s.st.user_field_min[K]) + ")");
      continue;
    }
    s.st.work_record[K] = reply;
    return;
  }
}

// Splits the name at its first blank, so "AAA BBB CCC" gives "AAA" and "BBB CCC". An entry must
// equal one of the two parts in full, ignoring case: "BBB" refuses "AAA BBB" but not "AAA BBBB".
bool in_trash_can(Session& s, const Text& name) {
  const auto blank = name.find(' ');
  const Text first = upper_case_text(name.substr(0, blank));
  const Text last = upper_case_text(blank == Text::npos ? Text() : name.substr(blank + 1));
  const auto lines = files::read_lines(board_file(s, "TRASH.CAN"));
  // Without a readable list no name is refused.
  if (!lines) return false;
  for (const auto& line : *lines) {
    const Text entry = upper_case_text(line);
    if (entry == first || entry == last) {
      print_line(s, s.st.crlf_twice + bright_red(s) + "Unauthorized text detected in your name: " + entry);
      return true;
    }
  }
  return false;
}

UserRecord new_user_record(Session& s, const Text& stored_password) {
  const auto& W = s.st.work_record;
  UserRecord rec;
  for (int n = UserLine::UserName; n <= UserLine::PhoneNumber; ++n) rec.line(n) = W[static_cast<std::size_t>(n)];
  rec.line(UserLine::Password) = stored_password;
  // A level of -1 marks an application as pending: ask_name_and_password turns such a record away
  // before it asks for the password.
  rec.line(UserLine::MessageLevel) = plain_number(s.st.new_user_level_value);
  rec.line(UserLine::TransferLevel) = plain_number(s.st.new_user_transfer_value);
  rec.line(UserLine::DownloadRatio) = new_user_ratio(s.st);
  rec.line(UserLine::LastCallDate) = s.st.today;
  for (int n = UserLine::CallCount; n <= UserLine::DailyMinutesUsed; ++n) rec.line(n) = "0";
  rec.line(UserLine::AutoPauseChoice) = "1";
  rec.line(UserLine::DefaultProtocol) = "0";
  rec.line(UserLine::DailyTimeLimit) = new_user_time_limit(s.st);
  rec.line(UserLine::FirstCallDate) = s.st.today;
  rec.line(UserLine::ApplicationField23) = W[UserLine::ApplicationField23];
  rec.line(UserLine::ComputerType) = W[UserLine::ComputerType];
  for (int n = UserLine::ComputerType + 1; n <= USER_RECORD_LINES; ++n) rec.line(n) = "0";
  return rec;
}

[[noreturn]] void offer_call_back(Session& s, Tarnwave& tw) {
  const Text policy = upper_case_text(trim_and_squeeze(callback_policy(s.st)));
  const Text prefix = upper_case_text(s.st.caller_lines[UserLine::AreaCode]);
  // Any N in the policy switches the offer off. hand_over_to_main does not come back, so each of
  // these tests ends the function when it applies.
  if (policy.find('N') != Text::npos || !program_exists(s, "RINGBACK.EXE")) hand_over_to_main(s, tw);
  // The area code only has to occur somewhere in the policy: with "212 415" a caller from 415 gets
  // the offer and one from 313 goes on to MAIN. The empty code is tested apart because find would
  // report it as present in any text.
  if (policy != "ALL" && (prefix.empty() || policy.find(prefix) == Text::npos)) hand_over_to_main(s, tw);
  for (;;) {
    print_line(s, s.st.crlf_twice + bright_blue(s) + "Would you like to:" + s.st.crlf_twice + bright_green(s) +
                      "[A] Continue to Main Menu" + s.st.crlf + "[B] Use CALLBACK Verifier");
    print_text(s, s.st.crlf + bright_yellow(s) + "Your Choice " + bright_cyan(s) + prompt_tail(s.st) + " ");
    read_menu_key(s);
    if (s.st.reply == "A") hand_over_to_main(s, tw);
    if (s.st.reply == "B") {
      // The verifier gets the caller as MAIN would.
      take_up_logged_on_caller(s, tw);
      hand_over(s, "RINGBACK.EXE");
    }
    show_invalid_command(s);
  }
}

}  // namespace

// Returns only when the caller declines to sign up but wants to try again; log_on_caller then goes
// back to the name prompt. Every other path ends in a hang-up, an ended call, an error or a
// hand-over.
void run_new_user_application(Session& s, Tarnwave& tw) {
  if (!ask_yes_no(s, s.st.crlf + bright_magenta(s) + "Wanna Sign Up" + s.st.yes_no_suffix, true)) {
    if (ask_yes_no(s, s.st.crlf + bright_white(s) + "Try to log on again" + s.st.yes_no_suffix, true)) {
      tw.logon_tries = 0;
      return;
    }
    end_call(s);
  }
  show_new_user_message(s);

  // Declared outside the loop because the record is built from it after the form has been
  // accepted.
  Text stored_password;
  for (;;) {
    s.st.work_record[UserLine::Password].clear();
    if (!ask_yes_no(s, s.st.crlf + bright_magenta(s) + "Join " + board_name(s.st) + s.st.yes_no_suffix, true)) hang_up(s);
    // Each new pass through the form starts with a fresh allowance of empty answers.
    int empties = 0;
    clear_screen(s);
    const Text title = "Application for " + board_name(s.st);
    print_line(s, centred(title) + bright_green(s) + title);
    const Text request = "Enter the following information: ";
    print_line(s, centred(request) + request + s.st.crlf);
    for (int k : kFormFields) ask_field(s, tw, k, empties);

    clear_screen(s);
    print_line(s, s.st.crlf + bright_cyan(s) + "Here's what you've entered:" + s.st.crlf);
    for (int k : kFormFields) {
      const Text& answer = s.st.work_record[static_cast<std::size_t>(k)];
      // The password is shown as one underscore per character, so six characters appear as six
      // underscores.
      print_line(s, bright_green(s) + s.st.user_field_labels[static_cast<std::size_t>(k)] + bright_yellow(s) +
                        (k == 8 ? Text(answer.size(), '_') : answer));
    }
    if (!ask_yes_no(s, s.st.crlf + bright_yellow(s) + "Is this data correct" + s.st.yes_no_suffix, true)) continue;

    print_text(s, s.st.crlf + bright_cyan(s) + "Checking for disallowed username... ");
    // The name is checked only after the caller has confirmed the form. A refusal here or below
    // goes back to the Join question, and the whole form is asked again.
    if (name_is_taken(s, s.st.work_record[UserLine::UserName])) {
      print_line(s, s.st.crlf + bright_red(s) + "You're already a Member!");
      continue;
    }
    if (in_trash_can(s, s.st.work_record[UserLine::UserName])) continue;
    stored_password = make_stored_password(s.st.work_record[UserLine::Password]);
    // A blank line 8 matches nothing: the new member could never log on.
    if (stored_password.empty()) {
      print_line(s, s.st.crlf + bright_red(s) + "Your password could not be stored; please apply again.");
      continue;
    }
    break;
  }

  find_free_user_record(s);
  // Copied at once, because loop_index is a shared counter and the number is still needed for the
  // mailbox, the write and the session.
  const int number = s.st.loop_index;
  // A number below 1 means no record was found. The error thrown is last_error when one is set,
  // otherwise ERR_BAD_FILE_NUMBER.
  if (number < 1) throw BoardError(s.st.last_error ? s.st.last_error : ERR_BAD_FILE_NUMBER);
  // Has to come before new_user_record, which copies today into both the first and the last call
  // date.
  refresh_date_text(s);
  print_text(s, s.st.crlf_twice + bright_magenta(s) + "Adding you to system userfiles.");
  UserRecord rec = new_user_record(s, stored_password);
  // The plain password is no longer needed: rec already holds its stored form.
  s.st.work_record[UserLine::Password].clear();
  // The re-sort is certain before the record exists: a crash in between
  // never leaves a member the key file does not know.
  if (int err = create_sort_flag(s)) throw BoardError(err);
  // Letters left for a former holder of this number are not the new
  // member's.
  delete_mailbox_letters(s, number);
  {
    files::RecordFile f = open_user_file(s);
    if (int err = write_user_record(s, f, number, rec)) throw BoardError(err);
  }
  print_line(s, "");
  print_text(s, "Updating the system NEW USER log... ");
  read_status_log(s);
  s.st.status_values[StatusLine::NewUsersToday] += 1;
  write_status_log(s);

  if (s.st.new_user_level_value == -1) {
    // The caller on line stays who he was (nobody, or the guest from MAIN):
    // the end of the call never writes his record over the application.
    print_line(s, s.st.crlf + bright_red(s) + "Your System validation is now pending.");
    print_line(s, s.st.crlf + bright_white(s) + "Please try back after 24 hours.");
    wait_seconds(s, 10);
    hang_up(s);
  }
  // Makes the new member the caller on line. The three settings after it agree with the fresh
  // record: no minutes used, pausing "1" and protocol "0".
  take_user_record(s, number, rec);
  s.st.minutes_before = 0;
  s.st.auto_pause = 1;
  s.st.protocol = 0;
  offer_call_back(s, tw);
}

}  // namespace tw
