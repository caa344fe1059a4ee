/*
 * Tests user records against one search criterion, asks the operator for that criterion, and moves
 * a record between its typed form and the session's work copy. The questions pass single-key
 * answers through the session's reply field, so a key must be read before the mode is taken from
 * it. Date tests borrow the same field for conversion and put it back. Failed writes and passwords
 * get their own screen output here.
 */
#include "core/user_tools.h"

#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/questions.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"

namespace tw {

namespace {

std::size_t at(int n) { return static_cast<std::size_t>(n); }

bool date_fits(long record_date, const UserCriterion& c) {
  switch (c.when) {
    case UserCriterion::Before:
      return compare_yymmdd(record_date, c.date) < 0;
    case UserCriterion::After:
      return compare_yymmdd(record_date, c.date) > 0;
    case UserCriterion::OnDate:
      return compare_yymmdd(record_date, c.date) == 0;
  }
  return false;
}

// True for an empty text too, since the search then finds nothing but blanks.
bool blank(const Text& t) { return t.find_first_not_of(' ') == Text::npos; }

}  // namespace

// The conversion works in place on reply, so the caller's answer is set aside and restored. "06
// Mar 92" becomes "920306" and returns 920306.
long record_date_yymmdd(Session& s, const Text& date) {
  const Text kept = s.st.reply;
  s.st.reply = date;
  convert_date_to_yymmdd(s);
  const long value = static_cast<long>(text_value(s.st.reply));
  s.st.reply = kept;
  return value;
}

// Yes-or-no tests turn into 0 or 1. Only the record's side is upper-cased for a text match, so
// c.text must already be in capitals; a computer type must match exactly, case and blanks
// included.
int criterion_matches(Session& s, const UserCriterion& c, const UserRecord& rec) {
  switch (c.kind) {
    case UserCriterion::LastCall:
      return date_fits(record_date_yymmdd(s, rec.line(UserLine::LastCallDate)), c);
    case UserCriterion::FirstCall:
      return date_fits(record_date_yymmdd(s, rec.line(UserLine::FirstCallDate)), c);
    case UserCriterion::MessageLevel:
      return text_value(rec.line(UserLine::MessageLevel)) == c.level;
    case UserCriterion::TransferLevel:
      return text_value(rec.line(UserLine::TransferLevel)) == c.level;
    case UserCriterion::MatchText: {
      int n = 0;
      for (int k = UserLine::UserName; k <= UserLine::City; ++k)
        if (upper_case_text(rec.line(k)).find(c.text) != Text::npos) ++n;
      return n;
    }
    case UserCriterion::ComputerType:
      return rec.line(UserLine::ComputerType) == c.text;
    case UserCriterion::None:
      break;
  }
  return 0;
}

bool holds_no_user(const UserRecord& rec) { return rec.line(UserLine::UserName).starts_with(' '); }

std::int64_t user_record_count(const files::RecordFile& f) { return sorted_user_records(f.size()); }

// Both session arrays are indexed from 1, the tail by last-read number 1 to 10. set_work_copy must
// mirror this mapping, or a round trip would shift lines.
UserRecord work_copy(const Session& s) {
  UserRecord rec;
  for (int k = 1; k <= UserLine::LastHeadLine; ++k) rec.line(k) = s.st.work_record[at(k)];
  for (int b = 1; b <= 10; ++b) rec.line(UserLine::last_read(b)) = s.st.work_record_tail[at(b)];
  return rec;
}

void set_work_copy(Session& s, const UserRecord& rec) {
  for (int k = 1; k <= UserLine::LastHeadLine; ++k) s.st.work_record[at(k)] = rec.line(k);
  for (int b = 1; b <= 10; ++b) s.st.work_record_tail[at(b)] = rec.line(UserLine::last_read(b));
}

// ---- the questions ---------------------------------------------------------

void ask_search_criterion(Session& s) {
  print_question(s, "Select Search Criteria ");
  read_menu_key(s);
}

// c.when stays as it was when the key is refused.
bool take_date_mode(Session& s, UserCriterion& c) {
  const Text& key = s.st.reply;
  if (key == "B" || key == "A" || key == "T") {
    c.when = key == "B" ? UserCriterion::Before : key == "A" ? UserCriterion::After : UserCriterion::OnDate;
    return true;
  }
  show_invalid_command(s);  // it empties the type-ahead itself
  return false;
}

Text ask_search_level(Session& s, const Text& word) {
  auto& st = s.st;
  flush_input(s);
  print_text(s, st.crlf + bright_yellow(s) + "Enter " + word + " Level " + bright_cyan(s) + prompt_tail(st) + " ");
  return ask_line(s, {.max = 5, .refused = REFUSE_FILE_NAME_CHARS});
}

void show_level_searched(Session& s, const Text& word, long level) {
  print_line(s, s.st.crlf + bright_yellow(s) + "Searching for " + word + " Level" + bright_white(s) +
                    number_as_printed(level) + s.st.crlf);
}

bool ask_match_text(Session& s, Text& text) {
  // Blanks alone would take every full name: no text at all.
  const auto typed = ask_match_text(s, MatchBlanks::AreNoText);
  // The caller's text is left untouched when there is no answer.
  if (!typed) return false;
  text = *typed;
  print_line(s, s.st.crlf);
  return true;
}

bool user_record_written(Session& s, int error, std::int64_t number) {
  if (error == 0) return true;
  Text why = " NOT written - the record is too long.";
  // An overflow is reported by the line below alone; other errors pass through the handler before
  // it. Record 12 shows as "Userfile # 12".
  if (error != ERR_RECORD_OVERFLOW) {
    handle_system_error(s, error);
    why = " NOT written.";
  }
  print_line(s, s.st.crlf + bright_red(s) + "Userfile #" + number_as_printed(number) + why);
  return false;
}

// ---- passwords and letters -------------------------------------------------

Text password_on_screen(const Text& line8) {
  if (blank(line8)) return line8;
  // The mask has a fixed width, so it does not give away the length of what is stored.
  return Text(8, '_');
}

void print_password_locally(Session& s, const Text& shown, const Text& line8) {
  print_text(s, shown);
  local_write(s, password_on_screen(line8));
  print_line(s, "");
}

}  // namespace tw
