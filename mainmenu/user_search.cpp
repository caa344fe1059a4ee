// The user search (commands N and U): all members, those whose last call
// falls before, after or on a date, or those whose name, address or city
// holds a text.
#include "core/config_items.h"
#include "core/display.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/output.h"
#include "core/questions.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "core/user_tools.h"
#include "mainmenu/main_menu.h"

namespace tw {

namespace {

enum class Step { List, Leave, Again };

Text blanks(long n) { return n > 0 ? Text(static_cast<std::size_t>(n), ' ') : Text(); }

long length(const Text& t) { return static_cast<long>(t.size()); }

// The date questions; List with the search's date and mode set.
Step ask_date(Session& s, UserSearch& search) {
  auto& st = s.st;
  for (;;) {
    if (!ask_search_date(s, search.date)) return Step::Leave;
    print_line(s, st.crlf + bright_cyan(s) + "(B)efore date" + st.crlf + "(A)fter date" + st.crlf + "(T)his date?");
    print_text(s, st.crlf);
    print_question(s, "Select ");
    read_menu_key(s);
    if (st.reply == "B" || st.reply == "A" || st.reply == "T") {
      search.when = st.reply == "B" ? UserSearch::Before : st.reply == "A" ? UserSearch::After : UserSearch::This;
      return Step::List;
    }
    show_invalid_command(s);
  }
}

Step ask_name(Session& s, UserSearch& search) {
  // Blanks are a text here: the listing changes nothing.
  const auto typed = ask_match_text(s, MatchBlanks::AreText);
  if (!typed) return Step::Leave;
  search.text = *typed;
  print_line(s, "");
  return Step::List;
}

Step search_menu(Session& s, UserSearch& search) {
  auto& st = s.st;
  search = UserSearch{};
  st.line_count = 1;
  end_call_if_time_is_up(s);
  print_line(s, st.crlf + bright_cyan(s) + "[A] All User Files" + st.crlf + "[D] Date" + st.crlf +
                    "[N] Name, Address, or City" + st.crlf + "[Q] Quit To Main Menu " + st.crlf);
  print_question(s, "Select Search Criteria ");
  read_menu_key(s);
  const Text key = st.reply;
  if (key.empty() || key == "Q") return Step::Leave;
  if (key == "A") return Step::List;
  if (key == "D") {
    search.mode = UserSearch::Date;
    return ask_date(s, search);
  }
  if (key == "N") {
    search.mode = UserSearch::Name;
    return ask_name(s, search);
  }
  show_invalid_command(s);
  return Step::Again;
}

// How often the record in work_lines is listed: once for all, once for a
// date that fits, once per line of name, address and city that holds the
// text.
int times_listed(const Session& s, const UserSearch& search) {
  const auto& W = s.st.work_lines;
  switch (search.mode) {
    case UserSearch::All:
      return 1;
    case UserSearch::Date: {
      const long date = record_date_value(W[12]);
      if (date < 0) return 0;  // a damaged date matches no date
      const int order = compare_yymmdd(date, search.date);
      if (search.when == UserSearch::Before) return order < 0;
      if (search.when == UserSearch::After) return order > 0;
      return order == 0;
    }
    case UserSearch::Name: {
      int n = 0;
      for (int k = 1; k <= 3; ++k)
        if (upper_case_text(W[static_cast<std::size_t>(k)]).find(search.text) != Text::npos) ++n;
      return n;
    }
  }
  return 0;
}

}  // namespace

void search_users(Session& s) {
  UserSearch search;
  for (;;) {
    switch (search_menu(s, search)) {
      case Step::Again:
        continue;
      case Step::Leave:
        return;
      case Step::List:
        list_user_file(s, search);
        return;
    }
  }
}

void list_user_file(Session& s, UserSearch& search) {
  auto& st = s.st;
  print_line(s, st.crlf + bright_yellow(s) + blanks(5) + "User Name" + blanks(12) + "City/State" + blanks(14) +
                    "Last Call" + blanks(2) + "Posts" + blanks(2) + "Reads");
  print_line(s, bright_blue(s) + blanks(5) + rule_text(s, 68) + bright_cyan(s));
  {
    files::RecordFile f = open_user_file(s);
    const std::int64_t count = user_record_count(f);
    UserRecord rec;
    for (std::int64_t n = 1; n <= count; ++n) {
      st.scan_record_number = static_cast<int>(n);
      if (!read_user_record(f, n, rec)) break;
      // Deleted records begin with a blank; a record without a name holds
      // no user.
      const Text& name = rec.line(UserLine::UserName);
      if (name.empty() || name[0] == ' ') continue;
      for (int k = 1; k <= USER_RECORD_LINES; ++k) st.work_lines[static_cast<std::size_t>(k)] = rec.line(k);
      for (int i = times_listed(s, search); i > 0; --i)
        if (!list_user_match(s, search)) return;
    }
  }
  print_line(s, bright_blue(s) + blanks(5) + rule_text(s, 68));
  print_line(s, st.crlf + blanks(5) + bright_magenta(s) + "Total Matches =" + bright_white(s) + number_as_printed(search.matches));
}

bool list_user_match(Session& s, UserSearch& search) {
  // The record's fields as the file holds them, measured as shown.
  const auto field = [&](int k) { return screen_safe_text(s.st.work_lines[static_cast<std::size_t>(k)]); };
  const Text name = field(UserLine::UserName), city = field(UserLine::City), state = field(UserLine::State),
             posts = field(UserLine::PostCount), reads = field(UserLine::ReadCount);
  print_line(s, bright_green(s) + blanks(5) + name + blanks(21 - length(name)) + city + "/" + state +
                    blanks(23 - length(city) - length(state)) + field(UserLine::LastCallDate) +
                    blanks(7 - length(posts)) + posts +
                    blanks(7 - length(reads)) + reads);
  ++search.matches;
  check_page_break(s);
  check_output_keys(s);
  return s.st.output_aborted == 0;
}

}  // namespace tw
