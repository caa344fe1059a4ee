// A yes/no question.
#include "core/yes_no.h"

#include "core/input.h"
#include "core/output.h"

namespace tw {

bool ask_yes_no(Session& s, const Text& question, bool default_yes) {
  print_text(s, question);
  // Set before the read, which gets its default through the session and not as an argument.
  s.st.default_yes = default_yes ? TRUE_FLAG : FALSE_FLAG;
  read_yes_no_abort(s);
  return s.st.answer_yes != 0;
}

}  // namespace tw
