// The message-base files: INDEX.MSB with the highest number of each base,
// one file per message, the reply entries on its open last line, the
// notes a move leaves, and the retention of max_messages numbers.
#include <algorithm>
#include <array>
#include <sstream>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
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

// 0 or the board's error number: a full disk is the caller's to handle.
int write_index(Session& s) { return files::write_atomic(message_index_path(s), index_bytes(s.st)); }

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

namespace {

// The ten numbers of INDEX.MSB; false when the file is short or holds
// anything but message numbers (`highs` then has those read before).
bool read_index_numbers(const std::vector<Text>& lines, std::array<int, MESSAGE_BASES + 1>& highs) {
  // Ten numbers in a row: blanks and line ends only separate them.
  std::string all;
  for (const auto& l : lines) all += l + " ";
  std::istringstream words(all);
  std::string word;
  for (int i = 1; i <= MESSAGE_BASES; ++i) {
    if (!(words >> word) || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long value = text_value(word);
    if (value > HIGHEST_MESSAGE_NUMBER) return false;
    highs[static_cast<std::size_t>(i)] = static_cast<int>(value);
  }
  return true;
}

// The highest number of a message file present in the base's directory.
int highest_message_file(const Session& s, int base) {
  int highest = 0;
  const Text directory = message_root(s.st) + s.st.base_dirs[static_cast<std::size_t>(base)];
  for (const auto& path : files::glob(directory + "\\MSG?????")) {
    const std::string digits = path.substr(path.size() - 5);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const int n = static_cast<int>(text_value(digits));
    if (n <= HIGHEST_MESSAGE_NUMBER) highest = std::max(highest, n);
  }
  return highest;
}

// A lost or damaged index would hand out numbers that are taken and hide
// every message above them: it is made anew from the files present. A
// number still read from it stays when it is higher (numbers only grow).
enum class IndexFault { Missing, Damaged };

void rebuild_message_index(Session& s, IndexFault why, const std::array<int, MESSAGE_BASES + 1>& read) {
  bool any = false;
  for (int i = 1; i <= MESSAGE_BASES; ++i) {
    int& high = s.st.high_numbers[static_cast<std::size_t>(i)];
    high = std::max(read[static_cast<std::size_t>(i)], highest_message_file(s, i));
    any = any || high != 0;
  }
  // The numbers found stand for this program even when they cannot be
  // written: the next post writes them.
  if (const int error = write_index(s)) (void)append_error_log(s, error, "INDEX.MSB not written");
  // A new board without an index has lost nothing.
  if (why == IndexFault::Missing && !any) return;
  Text highs;
  for (int i = 1; i <= MESSAGE_BASES; ++i) highs += number_as_printed(s.st.high_numbers[static_cast<std::size_t>(i)]);
  (void)append_error_log(s, why == IndexFault::Missing ? ERR_FILE_NOT_FOUND : ERR_INPUT_PAST_END,
                         Text("INDEX.MSB ") + (why == IndexFault::Missing ? "missing" : "damaged") +
                             ", rebuilt from the message files:" + highs);
}

}  // namespace

bool load_message_index(Session& s) {
  s.st.last_error = 0;
  s.st.file_name = message_index_path(s);
  std::vector<Text> lines;
  std::array<int, MESSAGE_BASES + 1> highs{};
  if (!open_file_for_input(s, lines)) {
    if (s.st.last_error != ERR_FILE_NOT_FOUND) return false;
    s.st.last_error = 0;
    rebuild_message_index(s, IndexFault::Missing, highs);
    return true;
  }
  if (read_index_numbers(lines, highs))
    s.st.high_numbers = highs;
  else
    rebuild_message_index(s, IndexFault::Damaged, highs);
  return true;
}

int next_message_number(Session& s, int base) {
  if (!valid_base(base)) return 0;
  if (!load_message_index(s)) return 0;
  int number = s.st.high_numbers[static_cast<std::size_t>(base)] + 1;
  // Numbers are never given out twice; a file that holds the next number
  // all the same is stepped over, never written over.
  while (number <= HIGHEST_MESSAGE_NUMBER && files::exists(message_path(s, base, number))) ++number;
  return number > HIGHEST_MESSAGE_NUMBER ? 0 : number;
}

int record_message_number(Session& s, int base, int number) {
  if (!valid_base(base)) return ERR_BAD_RECORD_NUMBER;
  int& high = s.st.high_numbers[static_cast<std::size_t>(base)];
  const int before = high;
  high = number;
  const int error = write_index(s);
  if (error != 0) high = before;
  return error;
}

int give_out_message_number(Session& s, int base) {
  const int number = next_message_number(s, base);
  if (number == 0) return 0;
  s.st.high_numbers[static_cast<std::size_t>(base)] = number;
  trapped(s, [&] { return write_index(s); });
  return number;
}

void append_reply_entry(Session& s, const Text& file, int number) {
  // The message answered may have gone: then nothing is written.
  if (!files::exists(file)) return;
  // The reply is saved by now: an entry that finds no room is told to
  // the sysop, and the call goes on.
  if (const int error = files::append(file, "#" + plain_number(number) + " "))
    (void)append_error_log(s, error, "reply entry #" + plain_number(number) + " not written");
}

void delete_expired_message(Session& s, int base) {
  if (!valid_base(base)) return;
  int d = s.st.high_numbers[static_cast<std::size_t>(base)] - s.st.max_messages;
  if (d < 1) d = 0;
  files::remove_matching(message_path(s, base, d) + "*");
}

void append_move_note(Session& s, const Text& file, const Text& note) {
  const Text bytes = Text(CRLF) + CRLF + note + CRLF + CRLF + "After move replies: ";
  // The message has moved by now: a note that finds no room is told to
  // the sysop, and the call goes on.
  if (const int error = files::append(file, bytes)) (void)append_error_log(s, error, "move note not written");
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
  // The entries follow the footer's " - Replies: " or a move's "After move
  // replies: "; a "#" in a city or an alias before them is no entry.
  const Text& last = lines.back();
  const Text moved = "After move replies: ";
  std::size_t at = Text::npos;
  if (last.compare(0, moved.size(), moved) == 0) {
    at = moved.size();
  } else if (const auto footer = last.rfind(" - Replies: "); footer != Text::npos) {
    at = footer + 12;
  }
  return at < last.size() && last[at] == '#' ? static_cast<int>(at) + 1 : 0;
}

Text header_value(const std::vector<Text>& lines, const Text& label) {
  // The header is the empty line and the four labelled lines: a body line
  // that happens to begin with a label is no header.
  constexpr std::size_t HEADER_LINES = 5;
  for (std::size_t k = 0; k < lines.size() && k < HEADER_LINES; ++k)
    if (lines[k].compare(0, label.size(), label) == 0) return lines[k].substr(label.size());
  return {};
}

bool in_alias_base(const Session& s) {
  return alias_base_setting(s.st) != "NO" && s.st.alias_base == s.st.current_base;
}

bool may_use_base(const Session& s, int base) {
  return valid_base(base) && has_right(s.st.access_word, s.st.access_bits[static_cast<std::size_t>(base)]);
}

}  // namespace tw
