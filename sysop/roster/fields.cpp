// The field loop of the add and the edit: lines 1 to 24 of a user record,
// each with its configured label and lengths, the access-level calculators
// on the two levels and the computer-type list before the last field.
#include <algorithm>

#include "core/computer_types.h"
#include "core/config_items.h"
#include "core/input.h"
#include "core/output.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "sysop/roster/roster.h"

namespace tw {

namespace {

constexpr int kPasswordLine = 8;
constexpr int kLastField = 24;
const Text kCtrlC = "\x03";

enum class Answer { Next, Again, Done, Abandon };

std::size_t at(int n) { return static_cast<std::size_t>(n); }

// What a field offers already typed. The edit offers the present value;
// the password is never put on a screen, so ENTER on it keeps it unseen.
Text offered_value(Session& s, int k, FieldForm form) {
  auto& st = s.st;
  auto& line = st.work_record;
  if (form == FieldForm::Editing) {
    if (k == kPasswordLine) return "";
    if (k == 11 && text_value(line[UserLine::MessageLevel]) > 16382) line[UserLine::DownloadRatio] = "N/A";
    if (k == 23 && (line[UserLine::ApplicationField23] == "0" || line[UserLine::ApplicationField23].empty())) return "1";
    return line[at(k)];
  }
  switch (k) {
    case 11:
      return new_user_ratio(st);
    case 12:
    case 22:
      refresh_date_text(s);
      return st.today;
    case 19:
      return "1";
    case 21:
      return new_user_time_limit(st);
    default:
      return (k >= 13 && k <= 18) || k == 20 ? "0" : "";
  }
}

void ask_field(Session& s, int k, FieldForm form, const Text& offered) {
  auto& st = s.st;
  print_text(s, colour(s, form == FieldForm::Adding ? Colour::BrightRed : Colour::BrightYellow) + st.user_field_labels[at(k)]);
  LineOptions input = user_line_input(st, k);
  // Edited, lines 9 and 10 (the access words) take the name set too.
  if (form == FieldForm::Editing && (k == 9 || k == 10)) input.refused = REFUSE_NONE;
  if (!offered.empty()) input.preset = offered;
  ask_line(s, input);
}

bool too_short(Session& s, int k, const Text& answer) {
  const int minimum = s.st.user_field_min[at(k)];
  if (static_cast<long>(answer.size()) >= minimum) return false;
  print_line(s, s.st.too_short_text + s.st.too_short_tail + number_as_printed(minimum) + ")");
  return true;
}

// Line 24: a listed type's name exactly as listed, or its number.
Answer take_computer_type(Session& s, const Text& answer) {
  auto& st = s.st;
  const auto first = st.computer_types.begin() + 1;
  const auto last = first + computer_type_total(s);
  if (std::find(first, last, answer) != last) {
    st.work_record[kLastField] = answer;
    return Answer::Done;
  }
  const int choice = computer_type_choice(s, answer);
  if (choice < 0) return Answer::Again;
  if (choice == 0) {
    show_invalid_command(s);
    return Answer::Again;
  }
  st.work_record[kLastField] = st.computer_types[at(choice)];
  return Answer::Done;
}

Answer take_answer(Session& s, int k, FieldForm form) {
  auto& st = s.st;
  Text answer = st.reply;
  if (k == kPasswordLine) {
    // The typed password stays in none of the shared work texts.
    st.reply.clear();
    st.scratch_text.clear();
    st.work_text.clear();
  }
  const bool adding = form == FieldForm::Adding;
  if (k == kLastField && !adding) return take_computer_type(s, answer);
  if (answer.empty()) return k == kPasswordLine && !adding ? Answer::Next : Answer::Abandon;
  // Ctrl-C goes on to the edit's confirmation; an add it leaves.
  if (answer == kCtrlC) return adding ? Answer::Abandon : Answer::Done;
  if (k == kLastField) return take_computer_type(s, answer);
  if ((k == 9 || k == 10) && run_level_calculator(s, k, answer)) return Answer::Again;
  if (too_short(s, k, answer)) return Answer::Again;
  // A second record of a name would leave the log-on to find either one;
  // an edit may keep the record's own name.
  const bool own_name = !adding && same_user_name(answer, st.work_record[at(k)]);
  if (k == 1 && !own_name && name_is_taken(s, answer)) {
    print_line(s, s.st.crlf + bright_red(s) + answer + " is already in the userfile.");
    return Answer::Again;
  }
  if (k == kPasswordLine) {
    Text stored = make_stored_password(answer);
    // A blank line 8 matches nothing: the user would be locked out.
    if (stored.empty()) {
      print_line(s, st.crlf + bright_red(s) + "The password could not be stored; " +
                        (adding ? "enter it again." : "the old one stays."));
      return adding ? Answer::Again : Answer::Next;
    }
    st.work_record[at(k)] = std::move(stored);
    return Answer::Next;
  }
  st.work_record[at(k)] = answer;
  return Answer::Next;
}

}  // namespace

bool ask_user_fields(Session& s, FieldForm form) {
  // Without configured computer types there is nothing to choose from:
  // the last field is not asked (an edit keeps it as it is).
  const int last = computer_type_total(s) > 0 ? kLastField : kLastField - 1;
  if (last < kLastField && form == FieldForm::Adding) s.st.work_record[kLastField].clear();
  for (int k = 1; k <= last;) {
    const Text offered = offered_value(s, k, form);
    if (k == kLastField) show_computer_type_list(s, USERS_COMPUTER_REQUEST);
    ask_field(s, k, form, offered);
    switch (take_answer(s, k, form)) {
      case Answer::Next:
        ++k;
        break;
      case Answer::Again:
        break;
      case Answer::Done:
        return true;
      case Answer::Abandon:
        return false;
    }
  }
  return true;
}

}  // namespace tw
