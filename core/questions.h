// Questions the board's programs share.
#pragma once

#include <optional>

#include "core/session.h"

namespace tw {

// The shape of the board's questions, without line end: bright green +
// text + bright cyan + prompt tail + " ".
void print_question(Session& s, const Text& text);

// A yes/no question: the question as given (its suffix or "(Y/n/abort)"
// included), then one of Y, N or A; CR and LF take the default. true for
// Yes; answer_no and bad_answer (Abort) tell the other two.
bool ask_yes_no(Session& s, const Text& question, bool default_yes);

// The text of a user search: "Enter Match " on a new line, read with
// capitals at the word starts, no length limit. The answer upper-cased;
// nothing when it is empty, and for a search that would act on every
// match (the sysop tools) nothing when it is blanks alone too, since a
// blank is in every full name.
enum class MatchBlanks { AreText, AreNoText };
std::optional<Text> ask_match_text(Session& s, MatchBlanks blanks);

// The date of a user search: "Search from date (YYMMDD) " on a new line,
// offering the last call of the one on line (today when that line holds
// no date). A non-numeric answer is refused and asked again; false when
// the answer is not six digits (the search ends).
bool ask_search_date(Session& s, long& date);

}  // namespace tw
