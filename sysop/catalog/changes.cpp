// CATALOG's A, E and D: adding, editing and deleting transfer records, and
// the upload credit of a released held upload.
#include <filesystem>
#include <system_error>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/questions.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "core/user_tools.h"
#include "core/xfer_listing.h"
#include "platform/board_files.h"
#include "sysop/catalog/catalog.h"

namespace tw {

namespace {

constexpr const char* CTRL_C = "\x03";
constexpr const char* NO_TEXT = "  ";  // a description line without text
constexpr int BLANKED_LINES = 10;

std::size_t at(int n) { return static_cast<std::size_t>(n); }
Text& line(Session& s, int k) { return s.st.transfer_lines[at(k)]; }

// The current record as it stood before a command, to be put back when
// the command writes nothing.
struct CurrentRecord {
  int number;
  TransferRecord rec;
  explicit CurrentRecord(const Session& s) : number(s.st.loop_index), rec(current_transfer_record(s)) {}
  void put_back(Session& s) const {
    s.st.loop_index = number;
    for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) line(s, k) = rec.line(k);
  }
};

enum class Entry {
  Abandoned,  // an empty reply in fields 1-6: nothing is written
  Complete,   // all eight fields, or Ctrl-C in the edit: the record is shown
  Short,      // ended at field 7 or 8: straight to the confirmation
};

Text ruler(int k) {
  if (k == 6) return Text(9, ' ') + "Min length > *" + Text(29, '-') + "* < Max length.";
  return Text(1, ' ') + "Min length >" + Text(39, '-') + "* < Max length.";
}

// The default the add offers for field k: the size of the file named in
// field 1, today, the sysop, no downloads.
Text add_default(Session& s, int k) {
  auto& st = s.st;
  switch (k) {
    case 2: {
      const std::string path = section_file(s, st.current_section, line(s, 1));
      std::error_code ec;
      if (path.empty() || !files::exists(path)) return {};
      const auto size = std::filesystem::file_size(files::resolve(path), ec);
      return ec ? Text() : plain_number(static_cast<long long>(size));
    }
    case 3:
      refresh_date_text(s);
      return st.today;
    case 4:
      return sysop_name(st);
    case 5:
      return "0";
    default:
      return {};
  }
}

// Fields 1-8 into transfer_lines, as the add (edit false) or the edit
// enters them.
Entry enter_transfer_fields(Session& s, bool edit) {
  auto& st = s.st;
  for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) {
    for (;;) {
      if (k >= 6) print_line(s, colour(s, edit ? Colour::BrightCyan : Colour::BrightYellow) + ruler(k));
      print_text(s, colour(s, edit ? Colour::BrightYellow : Colour::BrightGreen) + st.transfer_field_labels[at(k)]);
      // Line 1 is the file name.
      LineOptions input{.max = st.transfer_field_max[at(k)],
                        .capitalise = k <= 5,
                        .mode = k == 1 ? INPUT_FILE_NAME : INPUT_PLAIN};
      const Text offered = edit ? line(s, k) : add_default(s, k);
      if (!offered.empty()) input.preset = offered;
      const Text typed = ask_line(s, input);
      const Text reply = edit ? typed : trim_and_squeeze(typed);

      if ((k == 7 || k == 8) && reply.empty()) {
        line(s, 8) = NO_TEXT;
        if (k == 7) line(s, 7) = NO_TEXT;
        return Entry::Short;
      }
      // Ctrl-C cancels the add; the edit shows the record as it stands.
      if (reply.empty() || (!edit && reply == CTRL_C)) return Entry::Abandoned;
      if (k == 7 && reply.size() == 2) {
        line(s, 7) = reply;
        line(s, 8) = edit ? reply : Text(NO_TEXT);
        return Entry::Short;
      }
      if (reply == CTRL_C) return Entry::Complete;
      const int minimum = st.transfer_field_min[at(k)];
      if (static_cast<int>(reply.size()) < minimum) {
        print_line(s, bright_red(s) + st.too_short_text + st.too_short_tail + number_as_printed(minimum) + ")");
        continue;
      }
      line(s, k) = reply;
      break;
    }
  }
  return Entry::Complete;
}

void show_current_lines(Session& s) {
  print_line(s, s.st.crlf);
  for (int k = 1; k <= TRANSFER_RECORD_LINES; ++k) {
    print_line(s, bright_green(s) + s.st.transfer_field_labels[at(k)] + bright_white(s) + screen_safe_text(line(s, k)));
  }
}

// Writes the current lines into the current record of the section.
bool save_current_record(Session& s) {
  files::RecordFile f = open_xfer_file(s);
  if (!f.is_open()) return false;
  return save_transfer_record(s, f, s.st.loop_index, current_transfer_record(s));
}

// The upload total with a file's bytes added, as plain digits.
Text credited_total(const Text& before, const Text& bytes) {
  return plain_number(static_cast<long long>(text_real_value(before) + text_real_value(bytes)));
}

}  // namespace

void find_free_transfer_record(Session& s) {
  files::RecordFile f = open_xfer_file(s);
  print_text(s, s.st.crlf + bright_blue(s) + "Searching for an empty file... ");
  s.st.loop_index = static_cast<int>(first_free_record(f));
}

void add_transfer_record(Session& s) {
  auto& st = s.st;
  const CurrentRecord before(s);
  for (;;) {
    if (st.current_section == 0) {
      print_line(s, st.crlf + bright_green(s) + "Set xfer section 1st.");
      choose_transfer_section(s);
    }
    find_free_transfer_record(s);
    line(s, 1).clear();
    print_line(s, st.crlf_twice + bright_cyan(s) + "Add File - " + section_title(s, st.current_section) +
                      " Section - Xferfile #" + number_as_printed(st.loop_index) + st.crlf);
    if (enter_transfer_fields(s, false) == Entry::Abandoned) {
      before.put_back(s);
      return;
    }
    ask_yes_no(s, st.correct_prompt, true);
    if (st.answer_no) continue;
    if (!st.answer_yes) {
      before.put_back(s);
      return;
    }
    print_text(s, st.crlf + bright_magenta(s) + "Adding " + screen_safe_text(line(s, 1)) + " to xferfiles... ");
    if (!save_current_record(s)) return;
    print_line(s, "");
    rebuild_section_listing(s);
    return;
  }
}

bool refuse_hidden_upload(Session& s) {
  if (!private_upload_hidden(s, current_transfer_record(s))) return false;
  print_line(s, s.st.crlf + bright_red(s) + "Sorry, that is a Private Upload!");
  return true;
}

void edit_transfer_record(Session& s) {
  auto& st = s.st;
  const CurrentRecord before(s);
  for (;;) {
    if (!has_current_record(s)) {
      find_transfer_record(s);
      return;
    }
    if (refuse_hidden_upload(s)) return;
    bool release = false;
    const Text old_description = line(s, 6);
    Entry entry = Entry::Complete;
    if (upload_mark(old_description) == UploadMark::UPLOAD_HELD &&
        ask_yes_no(s, st.crlf + bright_green(s) + "Remove Private Flag and Credit User's UL Bytes?" + st.yes_no_suffix,
                   true)) {
      line(s, 6) = old_description.substr(1);
      release = true;
    } else {
      print_line(s, st.crlf + bright_cyan(s) + "Edit Xferfile #" + number_as_printed(st.loop_index) +
                        " - ENTER leaves the field " + "unchanged. Ctrl-C will EXIT." + st.crlf);
      entry = enter_transfer_fields(s, true);
      if (entry == Entry::Abandoned) {
        before.put_back(s);
        return;
      }
    }
    if (entry == Entry::Complete) show_current_lines(s);
    ask_yes_no(s, st.correct_prompt, true);
    if (st.answer_no) {
      if (release) line(s, 6) = old_description;
      continue;
    }
    if (!st.answer_yes) {
      before.put_back(s);
      return;
    }
    print_line(s, st.crlf + bright_blue(s) + "Resaving " + screen_safe_text(line(s, 1)) + "'s edited xferfile... ");
    if (!save_current_record(s)) return;
    print_line(s, "");
    if (release && !release_held_upload(s)) return;
    rebuild_section_listing(s);
    return;
  }
}

bool release_held_upload(Session& s) {
  auto& st = s.st;
  const Text uploader = line(s, 4);
  const Text bytes = line(s, 2);
  print_line(s, bright_magenta(s) + "Updating " + screen_safe_text(uploader) + "'s UL Bytes...");
  // The key lookup leaves its result in the editor's own counter.
  const int current = st.loop_index;
  st.lookup_name = uploader;
  look_up_user_key(s);
  const int number = st.loop_index;
  st.loop_index = current;

  files::RecordFile users;
  UserRecord user;
  if (number > 0) {
    users = open_user_file(s);
    read_user_record(users, number, user);
  }
  // The key finds names by their beginning, and a stale key may point at
  // another user: only the uploader's own record is credited.
  if (number <= 0 || !users.is_open() || !same_user_name(user.line(UserLine::UserName), uploader)) {
    print_line(s, st.crlf + bright_red(s) + screen_safe_text(uploader) + " not in userfile.");
    return false;
  }
  set_work_copy(s, user);
  const Text before = user.line(UserLine::UploadBytes);
  const Text after = credited_total(before, bytes);
  print_line(s, st.crlf + bright_yellow(s) + "UL Bytes After Update  = " + after);
  print_line(s, bright_green(s) + "UL Bytes Before Update = " + screen_safe_text(before));
  user.line(UserLine::UploadBytes) = after;
  st.work_record[UserLine::UploadBytes] = after;
  // The re-sort flag before the record, as every writer of user records
  // makes it.
  int error = create_sort_flag(s);
  if (error == 0) error = write_user_record(s, users, number, user);
  if (error != 0) {
    handle_system_error(s, error);
    return false;
  }
  // The caller's own record is written back at log-off from the copy in
  // the state: it must carry the credit too.
  if (number == st.caller_record_number && same_user_name(st.caller_name, user.line(UserLine::UserName))) {
    st.caller_lines[UserLine::UploadBytes] = after;
  }
  return true;
}

void delete_transfer_record(Session& s) {
  auto& st = s.st;
  if (!has_current_record(s)) {
    print_line(s, st.crlf + normal_cyan(s) + "Find & display xferfile first.");
    return;
  }
  if (refuse_hidden_upload(s)) return;
  const Text name = line(s, 1);
  if (!ask_yes_no(s, st.crlf + bright_green(s) + "Delete " + screen_safe_text(name) + "'s Xferfile" + st.yes_no_suffix, true)) return;
  print_text(s, st.crlf + bright_red(s) + "Deleting Xferfile #" + number_as_printed(st.loop_index));
  {
    files::RecordFile f = open_xfer_file(s);
    if (!f.is_open()) return;
    std::string bytes;
    f.read(st.loop_index, bytes);
    build_record(std::vector<Text>(BLANKED_LINES, " "), TRANSFER_RECORD_LENGTH, bytes);
    if (const int error = f.write(st.loop_index, bytes)) {
      handle_system_error(s, error);
      return;
    }
  }
  // The deleted record is nothing to edit or move any more, and neither is
  // the listing's own record that a rebuild leaves current.
  clear_current_record(s);
  if (!ask_yes_no(s, st.crlf_twice + bright_yellow(s) + "Delete " + screen_safe_text(name) + "'s diskfile" + st.yes_no_suffix, true)) return;
  const std::string path = section_file(s, st.current_section, name);
  if (!path.empty()) {
    const int error = files::remove_file(path);
    if (error != 0 && error != ERR_FILE_NOT_FOUND && error != ERR_PATH_NOT_FOUND) handle_system_error(s, error);
  }
  rebuild_section_listing(s);
  clear_current_record(s);
}

}  // namespace tw
