// The F command: the sysop picks one criterion, and every matching record
// of the user file is shown in the record view with the question whether
// to go on, edit it, delete it or stop.
#include <cmath>

#include "core/computer_types.h"
#include "core/config_items.h"
#include "core/input.h"
#include "core/output.h"
#include "core/questions.h"
#include "core/text_util.h"
#include "core/user_tools.h"
#include "sysop/roster/roster.h"

namespace tw {

namespace {

// Lets the sysop choose one criterion, then walks the user file from record 1 and stops at each
// match for a decision. find_users repeats choose_criterion until it gives Search or Leave, and
// hands the filled UserCriterion to scan_user_file. The scan counts in the shared
// scan_record_number and puts the record it reads into the shared work copy, so the view, the edit
// and the delete act on the record where the scan stands. Edit, delete and abort end the whole
// search; the total is printed only after a scan that reached the end of the file.
enum class Chosen { Search, Leave, Again };
enum class AtMatch { Next, Edit, Delete, Abort };

void show_criteria(Session& s) {
  const Text& nl = s.st.crlf;
  print_line(s, nl + bright_cyan(s) + "[L] Last Called Date" + nl + "[F] First Called Date" + nl + "[M] Message Level" +
                    nl + "[X] Xfer Level" + nl + "[N] Name, Address, or City" + nl + "[C] Computer Type" + nl +
                    "[Q] Quit To Sysop Menu " + nl);
}

// The date, then before, after or on it; false when the date's answer
// ends the search.
bool ask_date_criterion(Session& s, UserCriterion& c) {
  auto& st = s.st;
  for (;;) {
    if (!ask_search_date(s, c.date)) return false;
    print_line(s, st.crlf + bright_yellow(s) + "[B] Before this Date");
    print_line(s, "[A] After this Date");
    print_line(s, "[T] This date? ");
    print_text(s, "Select " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    // A key that take_date_mode does not accept starts the loop over, so the date is asked again
    // along with the mode.
    if (take_date_mode(s, c)) return true;
  }
}

void ask_computer_type_criterion(Session& s, UserCriterion& c) {
  auto& st = s.st;
  for (;;) {
    show_computer_type_list(s, USERS_COMPUTER_REQUEST);
    print_text(s, st.crlf + "Computer Type: ");
    const auto typed = ask_digits(s);
    if (!typed) continue;
    const int n = computer_type_choice(s, *typed);
    if (n > 0) {
      // The types are listed from entry 1, so the choice serves as the index unchanged.
      c.text = st.computer_types[static_cast<std::size_t>(n)];
      return;
    }
    show_invalid_command(s);
  }
}

Chosen choose_criterion(Session& s, UserCriterion& c) {
  auto& st = s.st;
  c = UserCriterion{};
  show_criteria(s);
  ask_search_criterion(s);
  const Text key = st.reply;
  if (key.empty()) return Chosen::Leave;
  if (key == "Q") {
    // This call returns when SYSOP is not there to take over; Leave then ends the search.
    leave_for_sysop_menu(s);
    return Chosen::Leave;
  }
  if (key == "L" || key == "F") {
    c.kind = key == "L" ? UserCriterion::LastCall : UserCriterion::FirstCall;
    return ask_date_criterion(s, c) ? Chosen::Search : Chosen::Leave;
  }
  if (key == "M" || key == "X") {
    c.kind = key == "M" ? UserCriterion::MessageLevel : UserCriterion::TransferLevel;
    // An answer with a fraction is rounded to the nearest whole level: 7.6 searches for 8.
    c.level = std::lround(text_real_value(ask_search_level(s, key == "M" ? "Message" : "Transfer")));
    return Chosen::Search;
  }
  if (key == "N") {
    c.kind = UserCriterion::MatchText;
    if (!ask_match_text(s, c.text)) return Chosen::Leave;
    st.lookup_name = c.text;
    return Chosen::Search;
  }
  // Without configured computer types there is no type to search for.
  if (key == "C" && computer_type_total(s) > 0) {
    c.kind = UserCriterion::ComputerType;
    ask_computer_type_criterion(s, c);
    return Chosen::Search;
  }
  show_invalid_command(s);
  flush_input(s);
  return Chosen::Again;
}

AtMatch ask_at_match(Session& s) {
  auto& st = s.st;
  for (;;) {
    // With true the view shows the work copy the scan has just filled instead of reading a record
    // itself.
    show_user_record(s, true);
    print_text(s,
               st.crlf + bright_green(s) + "[N]ext, [E]dit, [D]elete, [A]bort? " + bright_cyan(s) + prompt_tail(st) + " ");
    // Keys typed ahead are dropped first, so that an early D cannot delete a record the sysop has
    // not yet seen.
    flush_type_ahead(s);
    read_menu_key(s);
    const Text key = st.reply;
    if (key == "N" || key.empty()) {
      print_line(s, st.crlf);
      return AtMatch::Next;
    }
    if (key == "E") return AtMatch::Edit;
    if (key == "D") return AtMatch::Delete;
    if (key == "A") return AtMatch::Abort;
    show_invalid_command(s);
  }
}

// The scan; false when it ended at a match (edit, delete or abort).
bool scan_user_file(Session& s, const UserCriterion& c, int& matches) {
  auto& st = s.st;
  files::RecordFile f = open_user_file(s);
  const auto count = user_record_count(f);
  // The count is taken once, before the loop. After a full scan the shared number stands one past
  // the end: 4 for a file of 3 records.
  for (st.scan_record_number = 1; st.scan_record_number <= count; ++st.scan_record_number) {
    UserRecord rec;
    read_user_record(f, st.scan_record_number, rec);
    set_work_copy(s, rec);
    if (holds_no_user(rec)) continue;
    // criterion_matches gives a number of hits: at 2 the record is shown twice and adds 2 to the
    // total, at 0 it is passed over.
    for (int times = criterion_matches(s, c, rec); times > 0; --times) {
      ++matches;
      switch (ask_at_match(s)) {
        case AtMatch::Next:
          continue;
        case AtMatch::Edit:
          // The scan's own handle is closed before the edit, which writes to the same file; the
          // false below ends the scan, so f is not needed again.
          f.close();
          edit_user_record(s);
          return false;
        case AtMatch::Delete:
          f.close();
          delete_user(s);
          return false;
        case AtMatch::Abort:
          print_line(s, st.crlf + bright_red(s) + "-aborted-");
          return false;
      }
    }
  }
  return true;
}

}  // namespace

void find_users(Session& s) {
  auto& st = s.st;
  UserCriterion c;
  for (;;) {
    const Chosen chosen = choose_criterion(s, c);
    if (chosen == Chosen::Leave) return;
    if (chosen == Chosen::Search) break;
  }
  if (c.kind == UserCriterion::ComputerType) {
    print_line(s, st.crlf + bright_cyan(s) + "Searching for users with " + c.text + "'s");
  } else if (c.kind == UserCriterion::MessageLevel || c.kind == UserCriterion::TransferLevel) {
    show_level_searched(s, c.kind == UserCriterion::MessageLevel ? "Message" : "Transfer", c.level);
  }
  int matches = 0;
  if (!scan_user_file(s, c, matches)) return;
  print_line(s, st.crlf + bright_magenta(s) + "Total Matches =" + bright_white(s) + number_as_printed(matches));
}

}  // namespace tw
