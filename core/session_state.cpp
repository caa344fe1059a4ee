/*
 * Puts the fixed texts, tables and defaults into a session state. It writes each of its fields
 * whatever they held before and leaves the rest of the state alone. Some lines build on earlier
 * ones, so order counts: crlf_twice is made from crlf, and refused_chars[2] from refused_chars[1].
 */
#include "core/session_state.h"

namespace tw {

namespace {
constexpr char kStartLastCaller[] = "No callers yet";
}

void assign_first_values(SessionState& s) {
  // Number i gets bit i - 1: 1 gives 1, 11 gives 1024, 15 gives 16384. Element 16 is all fifteen
  // together, 32767.
  for (int i = 1; i <= 15; ++i) s.access_bits[static_cast<std::size_t>(i)] = 1 << (i - 1);
  s.access_bits[16] = 32767;

  s.crlf = "\r\n";
  s.yes_word = "Yes";
  s.no_word = "No";
  s.crlf_twice = s.crlf + s.crlf;

  s.too_short_tail = "short. (Minimum Length =";

  s.esc_bracket = "\x1b[";
  // The length is given because a text made from the bare literal would end at the zero byte and
  // be empty.
  s.shutdown_key = Text("\0q", 2);
  s.one_blank = " ";
  s.quote_char = "\"";

  s.true_value = TRUE_FLAG;
  s.false_value = FALSE_FLAG;
  s.key_timeout = 360;

  s.caller_lines[UserLine::PhoneNumber] = "Keyboard";
  s.message_word = " Message";

  s.auto_pause_texts[0] = "Auto Pause off.";
  s.auto_pause_texts[1] = "Auto pause on.";

  s.protocol_names[1] = "Xmodem CRC";
  s.protocol_names[2] = "Xmodem 1k ";
  s.protocol_names[3] = "Ymodem Bat";
  s.protocol_names[4] = "Zmodem    ";
  s.protocol_send_options[1] = " sx -c ";
  s.protocol_send_options[2] = " sx -k ";
  s.protocol_send_options[3] = " sb -k ";
  s.protocol_send_options[4] = " sz -m ";
  s.protocol_receive_options[1] = " rc ";
  s.protocol_receive_options[2] = " rc ";
  s.protocol_receive_options[3] = " rb ";
  s.protocol_receive_options[4] = " rz -m ";

  s.access_text = "Access";
  s.section_names[0] = "All";
  s.access_letters = "ABCDEFGHIJKLMNO";
  s.month_names = "JanFebMarAprMayJunJulAugSepOctNovDec";

  s.log_keep_lines = 100;
  s.editor_line_limit = "60";

  // The name set, then the file-name set: the name set plus " #".
  s.refused_chars[1] = "\"\\/,?*!@$%^&()_+={}[]:;'<>|`~";
  s.refused_chars[2] = s.refused_chars[1] + " #";

  s.initial_last_caller = kStartLastCaller;
}

}  // namespace tw
