// ROSTER's prompt loop with its command keys, the two-column record view
// and the work copy of the current record.
#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/program.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "core/user_tools.h"
#include "sysop/roster/roster.h"

namespace tw {

namespace {

constexpr std::size_t kCellWidth = 25;

std::size_t at(int n) { return static_cast<std::size_t>(n); }

// Pads but never cuts: "Ann Lee" gets 18 blanks to fill 25, while a value of 30 characters keeps
// them all and pushes the right-hand cell of its row 5 columns out of line.
Text padded(Text t, std::size_t width) {
  if (t.size() < width) t.append(width - t.size(), ' ');
  return t;
}

// The lines were typed by callers: they reach the sysop's screen filtered.
Text cell(const Session& s, const UserRecord& rec, int k) {
  return bright_yellow(s) + s.st.user_field_labels[at(k)] + bright_cyan(s) + screen_safe_text(rec.line(k));
}

Text left_cell(const Session& s, const UserRecord& rec, int k) {
  // The value is filtered before it is padded, so the width counts what is left after filtering.
  // The colour codes stay outside the padded part and don't use up its columns.
  return bright_yellow(s) + s.st.user_field_labels[at(k)] + bright_cyan(s) +
         padded(screen_safe_text(rec.line(k)), kCellWidth);
}

void step_and_show(Session& s, int by) {
  print_line(s, "");
  // The number may leave the file's range here, to 0 or to one past the last record;
  // show_user_record brings it back before it reads. A step of 0 shows the same record again,
  // freshly read.
  s.st.scan_record_number += by;
  show_user_record(s);
}

}  // namespace

// ---- the loop ----------------------------------------------------------------

void run_user_editor(Session& s) {
  keep_sysop_tool_local(s);
  for (;;) run_user_editor_once(s);
}

void run_user_editor_once(Session& s) {
  auto& st = s.st;
  for (;;) {
    show_menu_prompt(s, {.name = "UFILE EDITOR "});
    read_menu_key(s);
    // After a chat the pass ends without a command, and run_user_editor starts the next one with a
    // new prompt.
    if (run_requested_chat(s)) return;
    if (st.reply != "?") break;
    st.file_name = board_file(s, "UEM" + st.display_ext);
    show_text_file(s);
  }
  run_user_command(s, st.reply);
}

void run_user_command(Session& s, const Text& key) {
  if (key == "A") {
    add_user(s);
  } else if (key == "D") {
    delete_user(s);
  } else if (key == "E") {
    edit_user_record(s);
  } else if (key == "F") {
    find_users(s);
  } else if (key == "M" || key == "Q") {
    leave_for_sysop_menu(s);
  } else if (key == "N" || key.empty()) {
    // An empty reply counts as N, so pressing ENTER repeatedly pages through the file.
    step_and_show(s, 1);
  } else if (key == "P") {
    step_and_show(s, -1);
  } else if (key == "V") {
    step_and_show(s, 0);
  } else {
    show_invalid_command(s);
  }
}

void leave_for_sysop_menu(Session& s) {
  s.st.last_error = 0;
  if (program_exists(s, "SYSOP")) hand_over(s, "SYSOP");
  s.st.last_error = 0;
  show_invalid_command(s);
}

// ---- the record view -----------------------------------------------------------

void show_user_record(Session& s, bool showing_match) {
  auto& st = s.st;
  // With showing_match set the file is not read and the work copy is shown as it stands.
  // edit_user_record relies on this to show the edited fields before they are saved.
  if (!showing_match) {
    files::RecordFile f = open_user_file(s);
    const auto count = user_record_count(f);
    // Browsing wraps from the first record to the last and back.
    if (st.scan_record_number < 1) {
      // With 5 records, P at record 1 gives 0 and lands on 5, and N at 5 gives 6 and lands on 1.
      // In an empty file the number becomes 1, which the next check catches.
      st.scan_record_number = static_cast<int>(std::max<std::int64_t>(count, 1));
    } else if (st.scan_record_number > count) {
      st.scan_record_number = 1;
    }
    // After the wrap this holds only for a file without records.
    if (st.scan_record_number > count) {
      print_line(s, bright_red(s) + not_found_text(st));
      st.work_record[UserLine::UserName].clear();
      return;
    }
    UserRecord rec;
    read_user_record(f, st.scan_record_number, rec);
    set_work_copy(s, rec);
  }
  const UserRecord rec = work_copy(s);
  print_line(s, "Userfile #" + plain_number(st.scan_record_number) + st.crlf);
  // The 14 characters of the left heading and 23 blanks make 37, the width of a 12-character label
  // such as "Name      : " plus a 25-character value, so the right heading stands above its
  // column.
  print_line(s, bright_green(s) + "System Stats: " + Text(23, ' ') + "Personal Info:");
  Text rule;
  for (int i = 0; i < 75; ++i) rule += st.rule_char;
  print_line(s, bright_blue(s) + rule);
  // Row 1 carries the password's label; its value is for the local screen.
  using L = UserLine;
  print_password_locally(s, left_cell(s, rec, L::UserName) + bright_yellow(s) + st.user_field_labels[L::Password] +
                                bright_cyan(s),
                         rec.line(L::Password));
  // The system's lines on the left, the caller's own on the right.
  constexpr int kPairs[][2] = {{L::MessageLevel, L::Address},      {L::TransferLevel, L::City},
                               {L::DownloadRatio, L::State},       {L::LastCallDate, L::ApplicationField5},
                               {L::CallCount, L::AreaCode},        {L::PostCount, L::PhoneNumber},
                               {L::ReadCount, L::ApplicationField23}, {L::UploadBytes, L::ComputerType}};
  for (const auto& row : kPairs) print_line(s, left_cell(s, rec, row[0]) + cell(s, rec, row[1]));
  // These lines have no partner on the right. The loop needs their numbers to be consecutive in
  // UserLine.
  for (int k = L::DownloadBytes; k <= L::FirstCallDate; ++k) print_line(s, left_cell(s, rec, k));
}

// ---- the work copy ---------------------------------------------------------------

bool load_current_record(Session& s) {
  auto& st = s.st;
  files::RecordFile f = open_user_file(s);
  // Unlike the view, this does not wrap: a number outside the file is refused, and delete_user and
  // edit_user_record then stop.
  if (st.scan_record_number < 1 || st.scan_record_number > user_record_count(f)) {
    print_line(s, st.crlf + "Find & display userfile first.");
    return false;
  }
  UserRecord rec;
  // Reading again replaces whatever the work copy held, so an edit or delete starts from the
  // record as it is on file, not from changes left by an abandoned edit.
  read_user_record(f, st.scan_record_number, rec);
  set_work_copy(s, rec);
  return true;
}

}  // namespace tw
