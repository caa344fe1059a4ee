// A yes/no question: the question as given (its suffix or "(Y/n/abort)"
// included), then one of Y, N or A; CR and LF take the default.
#pragma once

#include "core/session.h"

namespace tw {

// true for Yes; answer_no and bad_answer (Abort) tell the other two.
bool ask_yes_no(Session& s, const Text& question, bool default_yes);

}  // namespace tw
