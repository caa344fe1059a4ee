// Questions the board's programs share.
#include "core/questions.h"

#include "core/config_items.h"
#include "core/input.h"
#include "core/output.h"
#include "core/text_util.h"

namespace tw {

bool ask_yes_no(Session& s, const Text& question, bool default_yes) {
  print_text(s, question);
  s.st.default_yes = default_yes ? TRUE_FLAG : FALSE_FLAG;
  read_yes_no_abort(s);
  return s.st.answer_yes != 0;
}

std::optional<Text> ask_match_text(Session& s, MatchBlanks blanks) {
  auto& st = s.st;
  print_text(s, st.crlf + bright_green(s) + "Enter Match " + bright_cyan(s) + prompt_tail(st) + " ");
  st.capitalise_words = TRUE_FLAG;
  read_input_line(s);
  if (st.reply.empty() || (blanks == MatchBlanks::AreNoText && st.reply.find_first_not_of(' ') == Text::npos)) return std::nullopt;
  return upper_case_text(st.reply);
}

}  // namespace tw
