// The message-base files: INDEX.MSB with the highest number of each base,
// one file per message, the reply entries on its open last line, the
// notes a move leaves, and the retention of max_messages numbers.
#include <sstream>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/records.h"
#include "core/text_util.h"
#include "messages/posthall.h"
#include "platform/board_files.h"

namespace tw {

namespace {

constexpr const char* CRLF = "\r\n";

bool valid_base(int base) { return base >= 1 && base <= MESSAGE_BASES; }

Text index_bytes(const SessionState& st) {
  Text bytes;
  for (int i = 1; i <= MESSAGE_BASES; ++i) bytes += number_item(st.high_numbers[static_cast<std::size_t>(i)]) + CRLF;
  return bytes;
}

void write_index(Session& s) {
  const Text path = message_index_path(s);
  const Text bytes = index_bytes(s.st);
  trapped(s, [&] { return files::write_atomic(path, bytes); });
}

}  // namespace

Text five_digit_number(int n) {
  Text digits = plain_number(n);
  if (n >= 0 && digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return digits;
}

Text message_path(const Session& s, int base, int number) {
  if (!valid_base(base)) return {};
  return message_root(s.st) + s.st.base_dirs[static_cast<std::size_t>(base)] + "\\MSG" + five_digit_number(number);
}

Text message_index_path(const Session& s) { return board_file(s, "INDEX.MSB"); }

void create_message_index(Session& s) {
  SessionState zero_index;
  const Text path = message_index_path(s);
  const Text bytes = index_bytes(zero_index);
  trapped(s, [&] { return files::write_atomic(path, bytes); });
}

bool load_message_index(Session& s) {
  s.st.last_error = 0;
  s.st.file_name = message_index_path(s);
  std::vector<Text> lines;
  if (!open_file_for_input(s, lines)) return false;
  // Ten numbers in a row: blanks and line ends only separate them.
  std::string all;
  for (const auto& l : lines) all += l + " ";
  std::istringstream words(all);
  std::string word;
  for (int i = 1; i <= MESSAGE_BASES; ++i) {
    long long value = 0;
    if (words >> word) value = text_value(word);
    if (value < 0 || value > HIGHEST_MESSAGE_NUMBER) value = value < 0 ? 0 : HIGHEST_MESSAGE_NUMBER;
    s.st.high_numbers[static_cast<std::size_t>(i)] = static_cast<int>(value);
  }
  return true;
}

void save_message_index(Session& s) { write_index(s); }

void load_or_create_message_index(Session& s) {
  if (load_message_index(s)) return;
  create_message_index(s);
  if (!load_message_index(s)) s.st.high_numbers = {};
}

int give_out_message_number(Session& s, int base, bool create_missing) {
  if (!valid_base(base)) return 0;
  if (!load_message_index(s)) {
    if (!create_missing) return 0;
    create_message_index(s);
    if (!load_message_index(s)) return 0;
  }
  int& high = s.st.high_numbers[static_cast<std::size_t>(base)];
  int number = high + 1;
  // Numbers are never given out twice; a file that holds the next number
  // all the same (INDEX.MSB made anew) is stepped over, never written over.
  while (number <= HIGHEST_MESSAGE_NUMBER && files::exists(message_path(s, base, number))) ++number;
  if (number > HIGHEST_MESSAGE_NUMBER) return 0;
  high = number;
  save_message_index(s);
  return number;
}

void append_reply_entry(Session& s, const Text& file, int number) {
  // The message answered may have gone: then nothing is written.
  if (!files::exists(file)) return;
  const Text entry = "#" + plain_number(number) + " ";
  trapped(s, [&] { return files::append(file, entry); });
}

void delete_expired_message(Session& s, int base) {
  if (!valid_base(base)) return;
  int d = s.st.high_numbers[static_cast<std::size_t>(base)] - s.st.max_messages;
  if (d < 1) d = 0;
  files::remove_matching(message_path(s, base, d) + "*");
}

void append_move_note(Session& s, const Text& file, const Text& note) {
  const Text bytes = Text(CRLF) + CRLF + note + CRLF + CRLF + "After move replies: ";
  trapped(s, [&] { return files::append(file, bytes); });
}

int reference_number_of(const Text& subject_line) {
  if (subject_line.size() < 6) return 0;
  const Text last = subject_line.substr(subject_line.size() - 6);
  if (last[0] < '0' || last[0] > '9') return 0;
  const long long value = text_value(last);
  return value > HIGHEST_MESSAGE_NUMBER ? 0 : static_cast<int>(value);
}

int reply_list_position(const std::vector<Text>& lines) {
  if (lines.empty()) return 0;
  const auto at = lines.back().find('#');
  return at == Text::npos ? 0 : static_cast<int>(at) + 1;
}

bool in_alias_base(const Session& s) {
  return alias_base_setting(s.st) != "NO" && s.st.alias_base == s.st.current_base;
}

bool may_use_base(const Session& s, int base) {
  return valid_base(base) && has_right(s.st.access_word, s.st.access_bits[static_cast<std::size_t>(base)]);
}

}  // namespace tw
