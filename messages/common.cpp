/*
 * Small steps shared by the message menu, the header scan and the reading and posting code. They
 * work on the session alone: the current base selects its name and remaining posts, and digit keys
 * are turned into bases and back.
 */
#include "core/config_items.h"
#include "core/display.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/text_util.h"
#include "messages/posthall.h"
#include "messages/posthall_internal.h"

namespace tw::posthall {

// Any number outside 0 to MESSAGE_BASES gives an empty name; the static text keeps that reference
// valid.
const Text& base_name(const Session& s, int base) {
  static const Text none;
  if (base < 0 || base > MESSAGE_BASES) return none;
  return s.st.base_names[static_cast<std::size_t>(base)];
}

const Text& current_base_name(const Session& s) { return base_name(s, s.st.current_base); }

// The last digit is the key, so base 10 is shown as "0".
Text base_key(int base) { return plain_number(base).substr(plain_number(base).size() - 1); }

// Returns 0 for anything but a single digit, so callers can test for "no base".
int base_of_key(const Text& key) {
  if (key.size() != 1 || key[0] < '0' || key[0] > '9') return 0;
  return key[0] == '0' ? PRIVATE_BASE : key[0] - '0';
}

Text read_name_field(Session& s, const Text& pretyped, int max) {
  return ask_line(s, {.max = max, .preset = pretyped, .capitalise = true, .refused = REFUSE_NAME_CHARS});
}

void show_board_file(Session& s, const Text& stem) {
  s.st.file_name = board_dir(s.st) + "\\" + stem;
  show_text_file(s);
}

// Comes back only when the file is missing; the menu then refuses the command.
void hand_over_when_there(Session& s, const Text& file, const Text& target) {
  s.st.last_error = 0;
  if (program_exists(s, file)) hand_over(s, target);
}

bool caller_has(const Session& s, int right) { return has_right(s.st.access_word, right); }

bool posts_allowed(const Session& s) {
  const int base = s.st.current_base;
  const int left = base >= 1 && base <= MESSAGE_BASES ? s.st.posts_left[static_cast<std::size_t>(base)] : 0;
  return left >= 1 || caller_has(s, RIGHT_NO_POST_LIMIT);
}

void raise_record_counter(Session& s, int line) {
  Text& counter = s.st.caller_lines[static_cast<std::size_t>(line)];
  counter = plain_number(text_value(counter) + 1);
}

void keeping_read_subject(Session& s, const std::function<void()>& reply) {
  const Text subject = s.st.mail_subject;
  reply();
  s.st.mail_subject = subject;
}

}  // namespace tw::posthall
