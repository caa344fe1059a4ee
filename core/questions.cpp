// Questions the board's programs share.
#include "core/questions.h"

#include "core/config_items.h"
#include "core/input.h"
#include "core/output.h"
#include "core/text_util.h"
#include "core/timekeeping.h"

namespace tw {

void print_question(Session& s, const Text& text) {
  print_text(s, bright_green(s) + text + bright_cyan(s) + prompt_tail(s.st) + " ");
}

bool ask_yes_no(Session& s, const Text& question, bool default_yes) {
  print_text(s, question);
  s.st.default_yes = default_yes ? TRUE_FLAG : FALSE_FLAG;
  read_yes_no_abort(s);
  // No and Abort both come back as false here.
  return s.st.answer_yes != 0;
}

std::optional<Text> ask_match_text(Session& s, MatchBlanks blanks) {
  auto& st = s.st;
  print_text(s, st.crlf);
  print_question(s, "Enter Match ");
  st.capitalise_words = TRUE_FLAG;
  read_input_line(s);
  // Three blanks give nothing under AreNoText, but under AreText they come back as a text to
  // search for.
  if (st.reply.empty() || (blanks == MatchBlanks::AreNoText && st.reply.find_first_not_of(' ') == Text::npos)) return std::nullopt;
  return upper_case_text(st.reply);
}

bool ask_search_date(Session& s, long& date) {
  auto& st = s.st;
  for (;;) {
    // Set afresh each round, so a refused answer never becomes the next offer.
    st.reply = st.caller_lines[UserLine::LastCallDate];
    // An empty or non-numeric line counts as 0 here, which brings in today's date.
    if (text_value(st.reply) == 0) {
      refresh_date_text(s);
      st.reply = st.today;
    }
    convert_date_to_yymmdd(s);
    print_text(s, st.crlf);
    print_question(s, "Search from date (YYMMDD) ");
    // The offer goes in as a copy, so it holds even if st.reply changes during the read.
    DateAnswer answer = read_yymmdd_answer(s, Text(st.reply), date);
    if (answer == DateAnswer::Bad) continue;
    return answer == DateAnswer::Date;
  }
}

}  // namespace tw
