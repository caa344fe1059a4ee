// The board's record files and the routines that open and search them.
#include "core/records.h"

#include <crypt.h>

#include <algorithm>
#include <memory>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/output.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"

namespace tw {

namespace {

constexpr const char* CRLF = "\r\n";

bool holds_line_break(const Text& t) {
  return t.find_first_of("\r\n") != Text::npos;
}

bool is_blank(const Text& t) {
  return t.find_first_not_of(' ') == Text::npos;
}

// A name as the board compares it: upper case, without the blanks after it.
Text compared_name(const Text& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == Text::npos ? Text() : upper_case_text(name.substr(0, end + 1));
}

std::vector<std::int64_t> key_probes;

// Runs a file operation under the error trap: a failure goes to the trap,
// and the operation runs again while the trap asks for a retry. 0 or the
// error number it resumed after.
template <class Operation> int under_trap(Session& s, Operation operation) {
  int error = operation();
  while (error != 0 && handle_system_error(s, error) == TrapResult::Retry) error = operation();
  return error;
}

}  // namespace

std::vector<Text> record_lines(const std::string& record, int line_count) {
  std::vector<Text> lines(static_cast<std::size_t>(std::max(line_count, 0)));
  read_record_lines(record, lines);
  return lines;
}

void read_record_lines(std::string_view record, std::vector<Text>& lines) {
  std::size_t pos = 0;
  for (auto& line : lines) {
    const std::size_t end = pos == Text::npos ? Text::npos : record.find(CRLF, pos);
    if (end == std::string_view::npos) {
      line.clear();  // the rest is not a line
      pos = Text::npos;
      continue;
    }
    line.assign(record, pos, end - pos);
    pos = end + 2;
  }
}

bool build_record(const std::vector<Text>& lines, int length, std::string& record) {
  std::string body;
  for (const auto& line : lines) {
    if (holds_line_break(line)) return false;
    body += line;
    body += CRLF;
  }
  if (length < 0 || body.size() > static_cast<std::size_t>(length)) return false;
  record.resize(static_cast<std::size_t>(length), ' ');
  record.replace(0, body.size(), body);
  return true;
}

UploadMark upload_mark(const Text& description_1) {
  if (description_1.starts_with("!!")) return UploadMark::UPLOAD_PRIVATE;
  if (description_1.starts_with("!")) return UploadMark::UPLOAD_HELD;
  return UploadMark::UPLOAD_PUBLIC;
}

std::string user_file_path(const Session& s) { return board_file(s, "userfile.dat"); }

std::string board_file(const Session& s, const Text& name) {
  // Without a board directory (a program started by hand) the board's
  // files are those of the current directory, never of the root.
  if (is_blank(board_dir(s.st))) return name;
  return board_dir(s.st) + "\\" + name;
}

bool open_file_for_input(Session& s, std::vector<Text>& lines) {
  lines.clear();
  return under_trap(s, [&] {
           int error = 0;
           auto read = files::read_lines(s.st.file_name, &error);
           if (!read) return error ? error : int{ERR_FILE_NOT_FOUND};
           lines = std::move(*read);
           return 0;
         }) == 0;
}

int write_text_file(const std::string& name, const std::vector<Text>& lines) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += CRLF;
  }
  return files::write_atomic(name, bytes);
}

bool open_file_for_output(Session& s, const std::vector<Text>& lines) {
  return under_trap(s, [&] { return write_text_file(s.st.file_name, lines); }) == 0;
}

int rewrite_newest_first(Session& s, const NewestFirstLog& log, const std::function<Text()>& new_line) {
  constexpr std::size_t kShortestKept = 31;
  // Whatever a program left in the buffer belongs to no log, and the log's
  // own lines are not left in it for the next program.
  for (auto& l : s.st.editor_lines) l.clear();
  int error = 0;
  // Only the lines kept are read: a log grown long elsewhere costs no more.
  const auto old = files::read_first_lines(log.name, log.keep, &error);
  if (!old && error != ERR_FILE_NOT_FOUND) return error ? error : int{ERR_FILE_NOT_FOUND};
  refresh_date_text(s);
  std::string bytes = new_line() + CRLF;
  const std::size_t count = old ? std::min(old->size(), log.keep) : 0;
  for (std::size_t n = 0; n < count; ++n) {
    const Text& line = (*old)[n];
    if (log.stop_at_empty && line.empty()) break;
    if (line.size() < kShortestKept) continue;
    bytes += (log.width ? line.substr(0, log.width) : line) + CRLF;
  }
  // A long log carried over from an older board is freed at the next
  // start, not while the caller waits.
  return files::write_atomic(log.name, bytes, files::OldFile::DropAtNextStart);
}

files::RecordFile open_user_file(Session& s) {
  files::RecordFile f;
  under_trap(s, [&] { return f.open(user_file_path(s), USER_RECORD_LENGTH); });
  return f;
}

files::RecordFile open_xfer_file(Session& s) {
  s.st.last_error = 0;
  files::RecordFile f;
  int section = s.st.current_section;
  // Section 0 ("All") and unset sections have no directory: never open a
  // transfer file at the root.
  if (section < 1 || section >= static_cast<int>(s.st.section_dirs.size()) ||
      is_blank(s.st.section_dirs[static_cast<std::size_t>(section)])) {
    handle_system_error(s, ERR_BAD_FILE_NAME);
    return f;
  }
  const Text& dir = s.st.section_dirs[static_cast<std::size_t>(section)];
  under_trap(s, [&] { return f.open(dir + "\\XFERFILE.DAT", TRANSFER_RECORD_LENGTH); });
  return f;
}

void find_free_user_record(Session& s) {
  files::RecordFile f = open_user_file(s);
  print_text(s, Text(CRLF) + "Searching for an empty file... ");
  if (!f.is_open()) {
    s.st.loop_index = 0;
    return;
  }
  std::int64_t n = 1;
  const std::int64_t count = f.count();
  std::string record;
  while (n <= count) {
    f.read(n, record);
    if (record_lines(record, 1)[0].size() < FREE_RECORD_BELOW) break;
    ++n;
  }
  s.st.loop_index = static_cast<int>(n);
}

UserKeyRecord parse_key_record(const std::string& record) {
  auto lines = record_lines(record, 2);
  return UserKeyRecord{upper_case_text(lines[0]), static_cast<int>(text_value(lines[1]))};
}

bool build_key_record(const UserKeyRecord& key, std::string& record) {
  record.clear();
  return build_record({key.key_name, number_item(key.record_number)}, KEY_RECORD_LENGTH, record);
}

std::int64_t sorted_user_records(std::int64_t bytes) {
  return (bytes + USER_RECORD_LENGTH / 2) / USER_RECORD_LENGTH;
}

Text key_file_fault(const std::string& key_bytes, std::int64_t user_records) {
  if (key_bytes.size() % KEY_RECORD_LENGTH != 0) return "it ends in a partial record";
  const auto keys = static_cast<std::int64_t>(key_bytes.size() / KEY_RECORD_LENGTH);
  if (keys != user_records)
    return "it has" + number_as_printed(keys) + " records for" + number_as_printed(user_records) + " users";
  std::vector<bool> seen(static_cast<std::size_t>(keys) + 1);
  for (std::int64_t n = 1; n <= keys; ++n) {
    const std::string_view record(key_bytes.data() + (n - 1) * KEY_RECORD_LENGTH, KEY_RECORD_LENGTH);
    const std::size_t name_end = record.find("\r\n");
    const std::size_t number_end = name_end == std::string_view::npos ? name_end : record.find("\r\n", name_end + 2);
    std::int64_t number = 0;
    if (number_end != std::string_view::npos) {
      const Text digits = trim_and_squeeze(Text(record.substr(name_end + 2, number_end - name_end - 2)));
      if (!digits.empty() && digits.size() < 10 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        number = std::stoll(digits);
    }
    if (number < 1 || number > keys || seen[static_cast<std::size_t>(number)])
      return "key record" + number_as_printed(n) + " is garbled";
    seen[static_cast<std::size_t>(number)] = true;
  }
  return "";
}

std::size_t key_name_room(std::int64_t record_number) {
  // name CR LF, then the number as printed (a blank, the digits, a blank) CR LF
  std::size_t digits = 1;
  for (std::int64_t n = record_number; n >= 10; n /= 10) ++digits;
  const std::size_t used = 2 + (digits + 2) + 2;
  return used < KEY_RECORD_LENGTH ? KEY_RECORD_LENGTH - used : 0;
}

int find_user_by_name(Session& s, const Text& name, UserRecord* found) {
  key_probes.clear();
  const Text sought = compared_name(name);
  if (sought.empty()) return 0;

  s.st.last_error = 0;
  files::RecordFile keys;
  if (int error = keys.open(board_file(s, "USERFILE.KEY"), KEY_RECORD_LENGTH)) {
    // Not found; the number goes to the sysop's screen only.
    s.st.last_error = error;
    local_write(s, number_as_printed(error) + CRLF);
    return 0;
  }
  const std::int64_t count = keys.count();
  files::RecordFile users = open_user_file(s);
  // A key cut to fit its record is a leading part of the name it stands
  // for: every key that can stand for the name begins with its shortest
  // cut, the one of the highest record number.
  const std::int64_t highest = std::max(count, users.is_open() ? users.count() : 0);
  const Text lead = sought.substr(0, std::min(sought.size(), key_name_room(highest)));
  std::string bytes;
  const auto read_key = [&](std::int64_t n, UserKeyRecord& key) {
    key_probes.push_back(n);
    if (!keys.read(n, bytes)) return false;
    key = parse_key_record(bytes);
    return true;
  };

  // The first key not below the lead.
  std::int64_t low = 1, high = count, at = 0;
  UserKeyRecord key;
  while (low <= high) {
    const std::int64_t middle = low + (high - low) / 2;
    UserKeyRecord probed;
    if (!read_key(middle, probed)) break;
    if (probed.key_name < lead) {
      low = middle + 1;
    } else {
      at = middle;
      key = probed;
      high = middle - 1;
    }
  }
  if (at == 0) return 0;

  // From there in key order: the keys that stand for the whole name (the
  // name itself, or a cut of it) come first, then those that begin with
  // it. The record's own name decides, so a key left from before a
  // delete or a re-use never picks another user.
  UserRecord rec, partial;
  int partial_number = 0;
  const auto record_named = [&](int number, bool whole) {
    if (number < 1 || !users.is_open() || number > users.count() || !read_user_record(users, number, rec) ||
        rec.is_free())
      return false;
    const Text stored = upper_case_text(rec.line(UserLine::UserName));
    return whole ? compared_name(stored) == sought : stored.starts_with(sought);
  };
  for (std::int64_t n = at;; ++n) {
    if (n != at && (n > count || !read_key(n, key))) break;
    const Text& k = key.key_name;
    if (!k.starts_with(lead)) break;
    const bool stands_for_name =
        sought.starts_with(k) && (k.size() == sought.size() || k.size() >= key_name_room(key.record_number));
    if (stands_for_name) {
      if (record_named(key.record_number, true)) {
        if (found) *found = rec;
        return key.record_number;
      }
      if (partial_number == 0 && record_named(key.record_number, false)) {
        partial_number = key.record_number;
        partial = rec;
      }
    } else if (k.starts_with(sought)) {
      // Past every key that could hold the whole name.
      if (partial_number == 0 && record_named(key.record_number, false)) {
        partial_number = key.record_number;
        partial = rec;
      }
      if (partial_number != 0) break;
    } else if (k > sought) {
      break;
    }
  }
  if (partial_number != 0 && found) *found = partial;
  return partial_number;
}

bool same_user_name(const Text& a, const Text& b) {
  const Text name = compared_name(a);
  return !name.empty() && name == compared_name(b);
}

bool name_is_taken(Session& s, const Text& name) {
  if (is_guest_name(s, name) || same_user_name(name, sysop_name(s.st))) return true;
  files::RecordFile f = open_user_file(s);
  if (!f.is_open()) return false;
  UserRecord rec;
  const std::int64_t count = f.count();
  for (std::int64_t n = 1; n <= count; ++n)
    if (read_user_record(f, n, rec) && same_user_name(rec.line(UserLine::UserName), name)) return true;
  return false;
}

void look_up_user_key(Session& s) {
  s.st.lookup_name = upper_case_text(s.st.lookup_name);
  s.st.loop_index = find_user_by_name(s, s.st.lookup_name);
}

const std::vector<std::int64_t>& last_key_probes() { return key_probes; }

namespace {

template <class Record>
bool read_lines_record(files::RecordFile& f, std::int64_t n, int line_count, Record& out) {
  out = Record{};
  std::string bytes;
  if (!f.is_open() || !f.read(n, bytes)) return false;
  out.lines = record_lines(bytes, line_count);
  return true;
}

int write_lines_record(Session& s, files::RecordFile& f, std::int64_t n, const std::vector<Text>& lines) {
  std::string bytes;
  if (f.is_open()) f.read(n, bytes);  // the bytes past the last line stay
  int error = 0;
  if (!f.is_open()) {
    error = ERR_BAD_FILE_NUMBER;
  } else if (!build_record(lines, f.record_length(), bytes)) {
    error = ERR_RECORD_OVERFLOW;
  } else {
    error = f.write(n, bytes);
  }
  if (error) s.st.last_error = error;
  return error;
}

}  // namespace

bool read_user_record(files::RecordFile& f, std::int64_t n, UserRecord& out) {
  return read_lines_record(f, n, USER_RECORD_LINES, out);
}

std::function<void(std::int64_t)> user_record_write_watch;

int write_user_record(Session& s, files::RecordFile& f, std::int64_t n, UserRecord rec) {
  rec.lines.resize(USER_RECORD_LINES);
  rec.line(UserLine::Password) = stored_password_line(rec.line(UserLine::Password));
  const int error = write_lines_record(s, f, n, rec.lines);
  if (error == 0 && user_record_write_watch) user_record_write_watch(n);
  return error;
}

bool read_transfer_record(files::RecordFile& f, std::int64_t n, TransferRecord& out) {
  return read_lines_record(f, n, TRANSFER_RECORD_LINES, out);
}

int write_transfer_record(Session& s, files::RecordFile& f, std::int64_t n, const TransferRecord& rec) {
  std::vector<Text> lines = rec.lines;
  lines.resize(TRANSFER_RECORD_LINES);
  return write_lines_record(s, f, n, lines);
}

bool read_sysop_record(Session& s, UserRecord& out) {
  out = UserRecord{};
  auto lines = files::read_lines(board_file(s, "SYSOPUF.DAT"));
  if (!lines) return false;
  for (std::size_t i = 0; i < out.lines.size() && i < lines->size(); ++i) out.lines[i] = (*lines)[i];
  return true;
}

int write_sysop_record(Session& s, UserRecord rec) {
  rec.lines.resize(USER_RECORD_LINES);
  rec.line(UserLine::Password) = stored_password_line(rec.line(UserLine::Password));
  std::string bytes;
  int error = 0;
  for (const auto& line : rec.lines) {
    if (holds_line_break(line)) error = ERR_RECORD_OVERFLOW;
    bytes += line;
    bytes += CRLF;
  }
  if (!error) error = files::write_atomic(board_file(s, "SYSOPUF.DAT"), bytes);
  if (error) s.st.last_error = error;
  return error;
}

int create_sort_flag(Session& s) {
  int error = files::write_atomic(board_file(s, "SORTUF.FLG"), "");
  if (error) s.st.last_error = error;
  return error;
}

// Passwords: yescrypt through libxcrypt, on the upper-cased text so that
// the log-on is blind to letter case.

namespace {

const char* hash_with(const Text& typed, const char* setting, crypt_data& data) {
  const Text upper = upper_case_text(typed);
  const char* out = crypt_rn(upper.c_str(), setting, &data, sizeof data);
  if (out == nullptr || out[0] == '*') return nullptr;
  return out;
}

bool same_bytes(const Text& a, const char* b) {
  const std::size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

namespace {
Text (*password_maker)(const Text&) = nullptr;
}  // namespace

void replace_password_maker(Text (*maker)(const Text& typed)) { password_maker = maker; }

Text make_stored_password(const Text& typed) {
  if (password_maker) return password_maker(typed);
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt) == nullptr) return {};
  auto data = std::make_unique<crypt_data>();
  const char* out = hash_with(typed, salt, *data);
  // A failure leaves no password at all (blank matches nothing), never
  // the typed text.
  return out ? Text(out) : Text();
}

bool is_stored_password(const Text& line8) {
  if (!line8.starts_with("$y$") || line8.size() < 20) return false;
  return std::all_of(line8.begin(), line8.end(), [](unsigned char c) {
    return c == '$' || c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
  });
}

bool password_matches(const Text& typed, const Text& line8) {
  if (is_stored_password(line8)) {
    auto data = std::make_unique<crypt_data>();
    const char* out = hash_with(typed, line8.c_str(), *data);
    return out != nullptr && same_bytes(line8, out);
  }
  if (is_blank(line8)) return false;
  return upper_case_text(typed) == upper_case_text(line8);
}

LineOptions user_line_input(const SessionState& st, int k) {
  LineOptions o{.max = st.user_field_max[static_cast<std::size_t>(k)],
                .upper = k == UserLine::State,
                .capitalise = true,
                .quote_to_apostrophe = true,
                .refused = REFUSE_NAME_CHARS};
  if (k == UserLine::PhoneNumber) o.mode = INPUT_PHONE_NUMBER;
  if (k == UserLine::Password) o.mode = INPUT_MASKED;
  return o;
}

bool has_download_ratio(const SessionState& st) {
  const Text& ratio = st.caller_lines[UserLine::DownloadRatio];
  return !ratio.empty() && ratio[0] >= '0' && ratio[0] <= '9';
}

Text stored_password_line(const Text& line8) {
  if (is_stored_password(line8) || is_blank(line8)) return line8;
  // Kept as it was when no stored form can be made: a blank line would
  // lock the caller out, and the next save tries again.
  Text stored = make_stored_password(line8);
  return stored.empty() ? line8 : stored;
}

}  // namespace tw
