/*
 * Turns a few member fields into the records of a sample board and takes such files apart again
 * for a test's checks. Writing goes from the member's lines through CR LF joining to blank padding
 * at a fixed length; reading cuts a file at that length and splits the piece into lines. No state
 * is kept between calls.
 */
#include "tests/harness/board_records.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tw::e2e {

std::vector<std::string> user_lines(const Member& m) {
  std::vector<std::string> lines = {
      m.name, "1 Main St", "Springfield", "IL",        "62701",  "217",     "555-1234", m.password, m.message_level,
      m.transfer_level, "N/A", "01 Jan 26", "5", "0", "0", "0", "0", "0", m.auto_pause, "0", m.daily_minutes,
      "01 Jan 25", "010170", "Linux PC"};
  lines.resize(37, "0");  // reserved lines and the ten last-read numbers
  return lines;
}

std::string crlf_text(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string padded(std::string bytes, std::size_t length) {
  // A text over the length comes back uncut, so it must fit for the next record to start on a
  // multiple of the length.
  if (bytes.size() < length) bytes.resize(length, ' ');
  return bytes;
}

std::string user_record(const Member& m) { return padded(crlf_text(user_lines(m)), 512); }

std::string key_record(const std::string& key_name, int record_number) {
  return padded(key_name + "\r\n " + std::to_string(record_number) + " \r\n", 30);
}

void write_user_file(const BoardDir& board, const std::vector<Member>& members) {
  std::string users;
  std::vector<std::pair<std::string, int>> keys;
  for (const auto& m : members) {
    users += user_record(m);
    std::string key = m.name;
    for (auto& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The size is read before the pair is added, so the first member gets 1.
    keys.emplace_back(key, static_cast<int>(keys.size()) + 1);
  }
  std::sort(keys.begin(), keys.end());
  std::string key_file;
  for (const auto& [name, n] : keys) key_file += key_record(name, n);
  board.write_file("USERFILE.DAT", users);
  board.write_file("USERFILE.KEY", key_file);
}

void write_sysop_record(const BoardDir& board, const Member& sysop) {
  board.write_file("SYSOPUF.DAT", crlf_text(user_lines(sysop)));
}

std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

std::string line_of(const std::string& text, int n) {
  const auto lines = crlf_lines(text);
  if (n < 1 || static_cast<std::size_t>(n) > lines.size()) return "";
  return lines[static_cast<std::size_t>(n - 1)];
}

std::vector<std::string> file_record(const std::string& file, int n, std::size_t length) {
  if (n < 1 || file.size() < static_cast<std::size_t>(n) * length) return {};
  const std::string rec = file.substr(static_cast<std::size_t>(n - 1) * length, length);
  const auto last_end = rec.rfind("\r\n");
  if (last_end == std::string::npos) return {};
  // The cut after the last CR LF drops the blank padding, which would otherwise count as one more
  // line.
  return crlf_lines(rec.substr(0, last_end + 2));
}

}  // namespace tw::e2e
