/*
 * Prints the configured computer types as a numbered list and turns a typed reply into an index.
 * Both take their upper bound from computer_type_total, so a number that was not shown is never
 * accepted.
 */
#include "core/computer_types.h"

#include <algorithm>

#include "core/output.h"
#include "core/text_util.h"

namespace tw {

int computer_type_total(const Session& s) {
  const int slots = static_cast<int>(s.st.computer_types.size()) - 1;
  // Slot 0 stays unused, hence the size less one; the clamp keeps loops and indexes inside the
  // array whatever count is stored.
  return std::clamp(s.st.computer_type_count, 0, slots);
}

void show_computer_type_list(Session& s) {
  show_computer_type_list(s, "Enter number that best describes your computer...");
}

void show_computer_type_list(Session& s, const Text& request) {
  print_line(s, s.st.crlf + "Computer type list:" + s.st.crlf);
  const int n = computer_type_total(s);
  for (int i = 1; i <= n; ++i) {
    print_line(s, "   " + bright_green(s) + number_as_printed(i) + ") " + bright_yellow(s) +
                      s.st.computer_types[static_cast<std::size_t>(i)]);
  }
  print_line(s, s.st.crlf + bright_cyan(s) + request + s.st.crlf);
}

int computer_type_choice(const Session& s, const Text& reply) {
  if (reply.empty()) return -1;
  for (unsigned char c : reply)
    if (c < '0' || c > '9') return -1;
  // Long runs of digits are simply out of range.
  if (reply.size() > 4) return 0;
  // At most four digits get here, so std::stoi cannot throw; "007" gives 7.
  const int n = std::stoi(reply);
  return (n >= 1 && n <= computer_type_total(s)) ? n : 0;
}

}  // namespace tw
