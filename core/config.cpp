// WAVECFG.DAT: twelve counted sections, read once by TARNWAVE's start-up.
#include "core/config.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "core/config_items.h"
#include "core/output.h"
#include "core/text_util.h"
#include "platform/board_files.h"

namespace tw {

namespace {

namespace fs = std::filesystem;

constexpr const char* CONFIG_FILE = "WAVECFG.DAT";
constexpr std::size_t STORED_PASSWORD_LENGTH = 73;  // a yescrypt line

// The file read the way the board's INPUT and LINE INPUT read it.
class ConfigText {
 public:
  // Keeps a view, not a copy: the text must outlive the reader.
  explicit ConfigText(std::string_view text) : t_(text) {}

  // A whole line (sections 1-4): commas are ordinary characters.
  bool line(Text& out) {
    // False means that the text has run out. An empty line is still a line: it gives true and an
    // empty item.
    if (p_ >= t_.size()) return false;
    out = take_until("\r\n");
    end_of_line();
    return true;
  }

  // One text field: leading blanks and line ends skipped; a field that
  // opens with a double quote runs to the next one and may hold commas;
  // otherwise it ends at a comma or a line end.
  bool field(Text& out) {
    skip_separators();
    if (p_ >= t_.size()) return false;
    if (t_[p_] == '"') {
      ++p_;
      out = take_until("\"");
      // With no closing quote the field has run to the end of the text, and stepping on would put
      // p_ past it.
      if (p_ < t_.size()) ++p_;
      // Anything between the closing quote and the delimiter is dropped.
      take_until(",\r\n");
    } else {
      // Commas are not skipped as separators, so "a,,b" yields an empty middle field, while a
      // blank line yields none. Trailing blanks stay in the field.
      out = take_until(",\r\n");
    }
    end_of_field();
    return true;
  }

  // One number: ends at a blank, a comma or a line end.
  bool number(Text& out) {
    skip_separators();
    if (p_ >= t_.size()) return false;
    // A blank ends the number but may stand before its comma: the blanks are passed over first, so
    // "5 , 30" reads as 5 and then 30, with no empty item between them.
    out = take_until(" ,\r\n");
    while (p_ < t_.size() && t_[p_] == ' ') ++p_;
    end_of_field();
    return true;
  }

 private:
  // The text up to (not including) the first of `stops`, or to the end.
  Text take_until(const char* stops) {
    std::size_t end = t_.find_first_of(stops, p_);
    if (end == std::string_view::npos) end = t_.size();
    Text out(t_.substr(p_, end - p_));
    p_ = end;
    return out;
  }
  void skip_separators() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\r' || t_[p_] == '\n')) ++p_;
  }
  void end_of_line() {
    // Takes CR LF, a lone LF or a lone CR as one line end, and no more than one, so that the next
    // call of line() still sees a following empty line.
    if (p_ < t_.size() && t_[p_] == '\r') ++p_;
    if (p_ < t_.size() && t_[p_] == '\n') ++p_;
  }
  void end_of_field() {
    if (p_ < t_.size() && t_[p_] == ',') {
      ++p_;
    } else {
      end_of_line();
    }
  }

  std::string_view t_;
  std::size_t p_ = 0;
};

// Maps a section number and a 1-based item to its slot in the state; anything but 1 to 11 means
// the computer types. Nothing is range-checked here: callers keep k within SECTION_CAPACITY.
Text& section_item(SessionState& st, int section, int k) {
  const auto i = static_cast<std::size_t>(k);
  switch (section) {
    case 1: return st.board_settings[i];
    case 2: return st.board_paths[i];
    case 3: return st.section_dirs[i];
    case 4: return st.board_programs[i];
    case 5: return st.base_names[i];
    case 6: return st.section_names[i];
    case 7: return st.user_field_labels[i];
    case 8: return st.transfer_field_labels[i];
    case 9: return st.stat_labels[i];
    case 10: return st.right_names[i];
    case 11: return st.board_texts[i];
    default: return st.computer_types[i];
  }
}

Text section_text(int section) { return "section " + std::to_string(section); }

bool whole_number(const Text& token, int& value) {
  const char* first = token.data();
  const char* last = first + token.size();
  // std::from_chars does not accept a plus sign, so it is stepped over: "+12" gives 12. A lone "+"
  // leaves nothing to read and is refused, as is "12x", because the whole token must be used up.
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}

// Reads the twelve sections into st; the reason for a refusal, or "".
Text read_sections(std::string_view text, SessionState& st, int counts[]) {
  ConfigText in(text);
  for (int section = 1; section <= CONFIG_SECTIONS; ++section) {
    // Built before any read because the count, an item and an item's limits can each hit the end
    // of the text, and all three give this same reason.
    const Text truncated = "the file ends before the last item of " + section_text(section);
    Text token;
    if (!in.number(token)) return truncated;
    int count = 0;
    if (!whole_number(token, count) || count < 0) {
      return "the count of " + section_text(section) + " is not a number of items (\"" + token + "\")";
    }
    // Must come before the items are stored: section_item indexes the arrays unchecked, and the
    // count comes straight from the file.
    if (count > SECTION_CAPACITY[section]) {
      return section_text(section) + " holds " + std::to_string(count) + " items; at most " +
             std::to_string(SECTION_CAPACITY[section]) + " fit";
    }
    counts[section] = count;
    // st starts as a copy of the running state, so every slot up to the capacity is emptied;
    // otherwise items beyond a shorter count would keep their earlier values.
    for (int k = 1; k <= SECTION_CAPACITY[section]; ++k) section_item(st, section, k).clear();
    for (int k = 1; k <= count; ++k) {
      Text raw;
      // In sections 1 to 4 an empty line is an empty item and moves the count on; in the later
      // sections blank lines are skipped, so an empty item has to be written as "" or between
      // commas.
      if (!(section <= 4 ? in.line(raw) : in.field(raw))) return truncated;
      section_item(st, section, k) = extract_config_value(raw);
      // Items of these two sections are triples of label, minimum and maximum, such as City,2,20;
      // the limits go into arrays that share the label's index.
      if (section == 7 || section == 8) {
        Text low, high;
        if (!in.number(low) || !in.number(high)) return truncated;
        int* mins = section == 7 ? st.user_field_min.data() : st.transfer_field_min.data();
        int* maxs = section == 7 ? st.user_field_max.data() : st.transfer_field_max.data();
        mins[k] = static_cast<int>(text_value(low));
        maxs[k] = static_cast<int>(text_value(high));
      }
    }
  }
  return {};
}

// Cuts or pads to exactly width characters and then adds the colon and a blank, so the labels of a
// form line up: "City" at width 10 becomes "City", six blanks and ": ", 12 characters in all.
Text label(const Text& text, std::size_t width) {
  Text out = text.substr(0, width);
  out.resize(width, ' ');
  return out + ": ";
}

int number_of(const Text& item) { return static_cast<int>(text_value(item)); }

bool all_digits(const Text& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == Text::npos;
}

// A configured directory as a real absolute path, symbolic links followed.
fs::path real_directory(const Text& dos_name) {
  std::error_code ec;
  fs::path path = fs::absolute(files::resolve(dos_name), ec);
  fs::path real = fs::weakly_canonical(path, ec);
  // When the links cannot be followed, the comparison falls back on the path as spelled, with its
  // dots resolved.
  if (ec) real = path.lexically_normal();
  // A trailing slash would add an empty last component and make two spellings of one directory
  // compare unequal. The root keeps its single slash.
  Text text = real.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Compares component by component, not as text: /bbs is a parent of /bbs/work but not of /bbs2.
// Equal paths also give true, so callers that tell the two cases apart test equality first. Both
// paths should come from real_directory.
bool is_same_or_parent(const fs::path& dir, const fs::path& board) {
  auto d = dir.begin();
  auto b = board.begin();
  for (; d != dir.end(); ++d, ++b) {
    if (b == board.end() || *d != *b) return false;
  }
  return true;
}

// Why a directory the board empties or fills cannot be used ("" when it
// can): the start-up deletes everything in the work directory, and uploads
// and mail must never land beside the programs.
Text unsafe_directory(const Text& what, const Text& value, const fs::path& board) {
  if (value.find_first_not_of(' ') == Text::npos) return "the " + what + " is empty";
  const fs::path dir = real_directory(value);
  // Runs from the narrowest case to the widest: the root and the board directory itself would both
  // also pass as holding the board directory, and the sysop would get a less exact reason.
  if (dir == dir.root_path()) return "the " + what + " " + value + " is the root directory";
  if (dir == board) return "the " + what + " " + value + " is the board directory itself";
  if (is_same_or_parent(dir, board)) return "the " + what + " " + value + " holds the board directory";
  return {};
}

Text check_directories(const SessionState& st, int section_dirs) {
  // Tested before the path is resolved, since the directory checks below compare against it.
  if (board_dir(st).find_first_not_of(' ') == Text::npos) return "the board directory (section 2 item 1) is empty";
  const fs::path board = real_directory(board_dir(st));
  // These may not be empty, the root, the board directory or a parent of it. The text directory is
  // not held to this, and the chat-log directory only to the first two, so either may be the board
  // directory itself.
  const std::pair<const char*, const Text*> dirs[] = {
      {"message directory (section 2 item 3)", &message_root(st)},
      {"mail directory (section 2 item 4)", &mail_dir(st)},
      {"work directory (section 2 item 5)", &work_dir(st)},
      {"mail-archive directory (section 2 item 8)", &mail_zip_dir(st)},
      {"no-charge directory (section 2 item 9)", &no_charge_dir(st)},
  };
  for (const auto& [what, value] : dirs) {
    if (Text why = unsafe_directory(what, *value, board); !why.empty()) return why;
  }
  // Everything that must stay clear of the work directory. The transfer sections are added in the
  // loop below, each after passing unsafe_directory.
  std::vector<std::pair<Text, const Text*>> data_dirs = {
      {"text directory (section 2 item 2)", &text_dir(st)},
      {"message directory (section 2 item 3)", &message_root(st)},
      {"mail directory (section 2 item 4)", &mail_dir(st)},
      {"mail-archive directory (section 2 item 8)", &mail_zip_dir(st)},
      {"no-charge directory (section 2 item 9)", &no_charge_dir(st)},
      {"chat-log directory (section 2 item 10)", &chat_log_dir(st)},
  };
  for (int k = 1; k <= section_dirs; ++k) {
    const Text what = "directory of transfer section " + std::to_string(k) + " (section 3 item " + std::to_string(k) + ")";
    if (Text why = unsafe_directory(what, st.section_dirs[static_cast<std::size_t>(k)], board); !why.empty()) return why;
    data_dirs.emplace_back(what, &st.section_dirs[static_cast<std::size_t>(k)]);
  }
  // CHAT.LOG is written into its directory as it stands: never at the root.
  const Text& chat = chat_log_dir(st);
  if (chat.find_first_not_of(' ') == Text::npos) return "the chat-log directory (section 2 item 10) is empty";
  if (const fs::path dir = real_directory(chat); dir == dir.root_path())
    return "the chat-log directory (section 2 item 10) " + chat + " is the root directory";
  // The start-up empties the work directory: it shares no file with any
  // other directory the board keeps data in.
  const fs::path work = real_directory(work_dir(st));
  for (const auto& [what, value] : data_dirs) {
    // Only the text directory can still be blank here; the others were refused above if they were.
    if (value->find_first_not_of(' ') == Text::npos) continue;
    const fs::path dir = real_directory(*value);
    // Overlap counts in both directions. With the work directory /bbs/work, mail in /bbs/work/mail
    // is refused as held by it, and mail in /bbs is refused because the work directory lies inside
    // it. Equality comes first because the other two tests are true for equal paths as well.
    const char* relation = work == dir                    ? " is the "
                           : is_same_or_parent(work, dir) ? " holds the "
                           : is_same_or_parent(dir, work) ? " lies inside the "
                                                          : nullptr;
    if (relation) {
      return "the work directory (section 2 item 5) " + work_dir(st) + relation + what + " " + *value +
             ", and the start-up empties the work directory";
    }
  }
  return {};
}

// What the counts alone refuse.
Text check_counts(const int counts[]) {
  // The last two items of section 5 are not bases: of 12 items, 1 to 10 name bases, 11 is the
  // number of messages kept and 12 the posts allowed. Later code indexes counts[5] - 1 and
  // counts[5], so a smaller count must stop here.
  if (counts[5] < 2) return "section 5 must end with the messages kept per base and the posts allowed per call";
  if (counts[5] - 2 > MAX_MESSAGE_BASES) {
    return "section 5 names " + std::to_string(counts[5] - 2) + " message bases; at most " +
           std::to_string(MAX_MESSAGE_BASES) + " fit";
  }
  return {};
}

// Expects a state that post_process has been through, and returns the first reason found, or an
// empty text. The directories come last, as the only check here that goes to the file system.
Text check_values(const SessionState& st, const int counts[]) {
  if (st.user_field_max[UserLine::UserName] > KEY_NAME_LIMIT) {
    return "the user-name maximum (section 7 item 1) is " + std::to_string(st.user_field_max[UserLine::UserName]) +
           "; the key file holds at most " + std::to_string(KEY_NAME_LIMIT) + " characters";
  }
  if (st.user_field_min[UserLine::UserName] < 5) {
    return "the user-name minimum (section 7 item 1) is " + std::to_string(st.user_field_min[UserLine::UserName]) +
           "; a name shorter than 5 characters marks a free record";
  }
  // Retention deletes every post at once when nothing is kept.
  const Text& kept = st.base_names[static_cast<std::size_t>(counts[5] - 1)];
  const Text kept_digits = trim_and_squeeze(kept);
  // The length is tested before the value, so a very long run of digits never reaches text_value.
  // "99999" passes the length and fails the range; "000500" already fails on its six digits.
  if (!all_digits(kept_digits) || kept_digits.size() > 5 || text_value(kept_digits) < 1 ||
      text_value(kept_digits) > 32767) {
    return "the messages kept per base (section 5 item " + std::to_string(counts[5] - 1) + ") \"" + kept +
           "\" is not a number from 1 to 32767";
  }
  // A misspelt port would otherwise read as 0, a board without its modem.
  if (!all_digits(trim_and_squeeze(com_port_setting(st)))) {
    return "the port (section 1 item 1) \"" + com_port_setting(st) + "\" is not a number";
  }
  if (!all_digits(trim_and_squeeze(line_speed(st)))) {
    return "the line speed (section 1 item 8) \"" + line_speed(st) + "\" is not a number";
  }
  const long long level = text_value(auto_validate_level(st));
  // The level is treated as a set of bits: any value that contains RIGHT_SYSOP is refused,
  // whatever other rights come with it.
  if (level < 0 || level > 32767 || (level & RIGHT_SYSOP) != 0) {
    return "the auto-validation level (section 1 item 31) " + auto_validate_level(st) +
           " is negative or gives the sysop right";
  }
  return check_directories(st, counts[3]);
}

// Collects what the board can start with all the same; nothing here stops the loading. It reads
// port_number and the upper-cased directory names, so it too runs after post_process.
std::vector<Text> find_warnings(const SessionState& st, const int counts[]) {
  std::vector<Text> warnings;
  // Pairs of a section and the number of its items in use. A shorter section leaves the remaining
  // items empty, as read_sections cleared them.
  const std::pair<int, int> used[] = {{1, 42}, {7, 27}, {8, 8}, {9, 12}, {10, 5}, {11, 16}};
  for (const auto& [section, items] : used) {
    if (counts[section] < items) {
      warnings.push_back(section_text(section) + " holds " + std::to_string(counts[section]) +
                         " items; the board uses " + std::to_string(items));
    }
  }
  if (counts[5] != 12) {
    warnings.push_back("section 5 holds " + std::to_string(counts[5]) +
                       " items; the message area has ten bases, so 12 are expected");
  }
  if (counts[3] < counts[6]) {
    warnings.push_back("section 6 names " + std::to_string(counts[6]) + " transfer sections but section 3 gives " +
                       std::to_string(counts[3]) + " directories");
  }
  if (st.port_number < 0 || st.port_number > 2) {
    warnings.push_back("the port (section 1 item 1) is " + std::to_string(st.port_number) + "; 0, 1 or 2 expected");
  }
  // Estimates the longest possible user record. The fixed part is 74 + 60 = 134 bytes, which
  // leaves 378 of the 512 for the 27 field maxima.
  std::size_t record = 37 * 2 + 10 * 6;  // line ends, and the ten last-read numbers
  for (int k = 1; k <= 27; ++k) {
    // A negative maximum counts as 0; cast to an unsigned type as it stands, it would turn into a
    // huge length.
    std::size_t max = static_cast<std::size_t>(std::max(st.user_field_max[static_cast<std::size_t>(k)], 0));
    // Field 8 counts with at least the length of a stored password, however short the configured
    // maximum: a maximum of 15 still adds 73.
    record += k == 8 ? std::max(max, STORED_PASSWORD_LENGTH) : max;
  }
  if (record > 512) {
    warnings.push_back("the user-field maxima of section 7 add up to a " + std::to_string(record) +
                       "-byte record; records longer than 512 bytes cannot be saved");
  }
  std::vector<std::pair<Text, const Text*>> dirs = {
      {"board directory", &board_dir(st)},   {"text directory", &text_dir(st)},
      {"message directory", &message_root(st)}, {"mail directory", &mail_dir(st)},
      {"work directory", &work_dir(st)},     {"mail-archive directory", &mail_zip_dir(st)},
      {"chat-log directory", &chat_log_dir(st)},
  };
  for (int k = 1; k <= counts[3]; ++k) {
    dirs.emplace_back("directory of transfer section " + std::to_string(k), &st.section_dirs[static_cast<std::size_t>(k)]);
  }
  for (const auto& [what, value] : dirs) {
    if (!files::directory_exists(*value)) warnings.push_back("the " + what + " " + *value + " does not exist");
  }
  // The message bases, MB1 to MB10 under the message directory: a post to
  // a missing one cannot be saved.
  if (files::directory_exists(message_root(st))) {
    for (int i = 1; i <= MESSAGE_BASE_COUNT; ++i) {
      const Text base = message_root(st) + message_base_dir_name(i);
      if (!files::directory_exists(base))
        warnings.push_back("the directory of message base " + std::to_string(i) + " " + base + " does not exist");
    }
  }
  return warnings;
}

// Derives the working values from the raw items. It needs counts that check_counts has accepted,
// because it indexes section 5 from its end.
void post_process(SessionState& st, const int counts[]) {
  const int bases = counts[5];
  st.port_number = static_cast<int>(std::lround(text_real_value(com_port_setting(st))));
  st.carrier_bits = number_of(carrier_mask_setting(st));
  st.new_user_level_value = number_of(new_user_level(st));
  st.new_user_transfer_value = number_of(new_user_transfer_level(st));
  st.max_messages = number_of(st.base_names[static_cast<std::size_t>(bases - 1)]);
  st.screen_lines = number_of(screen_lines_setting(st));
  st.page_length = 22;
  st.caller_lines[UserLine::City] = default_city(st);
  st.caller_lines[UserLine::State] = default_state(st);
  split_page_hours(page_hours(st), st.page_window_start, st.page_window_end);

  // Items 1 to 13 keep their case. This has to run before the switches further down are read, so
  // that a configured "y" in item 17 is found as "Y".
  for (int k = 14; k <= counts[1]; ++k) st.board_settings[static_cast<std::size_t>(k)] = upper_case_text(st.board_settings[static_cast<std::size_t>(k)]);
  for (int section = 2; section <= 4; ++section) {
    for (int k = 1; k <= counts[section]; ++k) section_item(st, section, k) = upper_case_text(section_item(st, section, k));
  }

  // Each base gets the full allowance of its own: with 12 items and a last one of 5, posts_left[1]
  // to posts_left[10] are all 5.
  const int posts = number_of(st.base_names[static_cast<std::size_t>(bases)]);
  for (int i = 1; i <= bases - 2; ++i) st.posts_left[static_cast<std::size_t>(i)] = posts;

  for (int k = 1; k <= counts[7]; ++k) st.user_field_labels[static_cast<std::size_t>(k)] = label(st.user_field_labels[static_cast<std::size_t>(k)], 10);
  for (int k = 1; k <= counts[8]; ++k) st.transfer_field_labels[static_cast<std::size_t>(k)] = label(st.transfer_field_labels[static_cast<std::size_t>(k)], 11);
  for (int k = 1; k <= counts[9]; ++k) st.stat_labels[static_cast<std::size_t>(k)] = label(st.stat_labels[static_cast<std::size_t>(k)], 11);

  st.page_sound = item_contains(page_sound_setting(st), "ON") ? TRUE_FLAG : FALSE_FLAG;
  st.ansi_mode = item_contains(ansi_setting(st), "ON") ? 1 : 0;
  st.outside_program_flag = item_contains(st.board_settings[17], "Y") ? TRUE_FLAG : FALSE_FLAG;
  // The word NO gives 0, the value for no alias base; anything else is read as a number.
  st.alias_base = alias_base_setting(st) == "NO" ? 0 : number_of(alias_base_setting(st));
  st.computer_type_count = counts[12];
  st.section_count = counts[6];
}

void show_local(Session& s, const Text& text) { s.console.write(text + "\r\n"); }

// Always returns false, so a caller can report and leave in one statement. The message is the full
// sentence for the console, the refusal the bare reason for the report, which may be null.
bool stop_loading(Session& s, ConfigReport* report, const Text& message, const Text& refusal) {
  show_local(s, message);
  s.console.beep(800, 250);
  if (report) report->refusal = refusal;
  return false;
}

}  // namespace

void split_page_hours(const Text& item, Text& start, Text& end) {
  Text hours = item;
  // The scan runs over the item's first length; after a removal it goes
  // on at the next position, so of two colons in a row one stays.
  const std::size_t length = hours.size();
  for (std::size_t i = 0; i < length; ++i) {
    // The text shrinks with each removal while the loop bound does not, so the index is checked
    // again before it is used.
    if (i < hours.size() && hours[i] == ':') hours.erase(i, 1);
  }
  const std::size_t blank = hours.find(' ');
  if (blank == Text::npos) {
    start.clear();
    end.clear();
    return;
  }
  // "08:00 22:00" has become "0800 2200" by now and splits into "0800" and "2200". Only the first
  // blank divides; later ones stay in the end time. Without a blank both times are left empty.
  start = hours.substr(0, blank);
  end = hours.substr(blank + 1);
}

// Returns true once the new configuration is in force. On a refusal the session keeps its earlier
// settings; only file_name, and last_error after a failed read, have changed.
bool load_board_config(Session& s, ConfigReport* report) {
  if (report) *report = ConfigReport{};
  s.st.file_name = CONFIG_FILE;
  int error = 0;
  auto bytes = files::read_all(CONFIG_FILE, &error);
  if (!bytes) {
    // A failure that comes without an error number is treated as 53, the number handled below as a
    // missing file.
    s.st.last_error = error ? error : 53;
    if (s.st.last_error == 53) {
      return stop_loading(s, report, "WAVECFG.DAT not found. This file is required to run TARNWAVE.", "not found");
    }
    const Text why = "it cannot be read (error " + std::to_string(s.st.last_error) + ")";
    return stop_loading(s, report, "WAVECFG.DAT: " + why + ". This file is required to run TARNWAVE.", why);
  }
  std::string_view text(*bytes);
  // Byte 0x1A is the DOS end-of-file mark: whatever follows it is ignored.
  if (std::size_t eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);

  // All the work is done on a copy, so that a file refused halfway cannot leave a mixture of old
  // and new items in the session.
  SessionState loaded = s.st;
  int counts[CONFIG_SECTIONS + 1] = {};
  Text refusal = read_sections(text, loaded, counts);
  // The order matters: the counts must be sound before post_process uses them as indexes, and
  // check_values needs the converted numbers and upper-cased paths that post_process leaves.
  if (refusal.empty()) refusal = check_counts(counts);
  if (refusal.empty()) {
    post_process(loaded, counts);
    refusal = check_values(loaded, counts);
  }
  if (!refusal.empty()) {
    return stop_loading(s, report, "WAVECFG.DAT refused: " + refusal + ". Correct it to run TARNWAVE.", refusal);
  }

  std::vector<Text> warnings = find_warnings(loaded, counts);
  s.st = std::move(loaded);
  const int width = number_of(screen_width_setting(s.st));
  // The size is set only when both numbers are positive; otherwise the console keeps the one it
  // has.
  if (width > 0 && s.st.screen_lines > 0) s.console.set_size(width, s.st.screen_lines);
  // The colour texts depend on the prompt tail just read.
  apply_ansi_setting(s);
  // Shown before the list is moved into the report, which leaves the local one without its
  // contents.
  for (const auto& warning : warnings) show_local(s, "WAVECFG.DAT warning: " + warning + ".");
  if (report) report->warnings = std::move(warnings);
  return true;
}

}  // namespace tw
