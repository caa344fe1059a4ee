// The E command (and Edit at a search match): the current record field by
// field, the confirmation, the save with the re-sort flag, and the offer
// to pass the new access to the caller on line through UFUPGRAD.DAT.
#include <vector>

#include "core/config_items.h"
#include "core/input.h"
#include "core/output.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/user_tools.h"
#include "sysop/roster/roster.h"

namespace tw {

namespace {

constexpr int kUpgradeLines = UserLine::LastHeadLine;

// The access change is written whatever record was edited; only the
// caller it names takes it up.
void offer_access_change(Session& s) {
  auto& st = s.st;
  if (online_update_switch(st) == "NO") return;
  print_text(s, st.crlf + bright_red(s) + "Want to change user's access now? " + st.no_yes_suffix);
  st.default_yes = FALSE_FLAG;
  read_yes_no_abort(s);
  if (!st.answer_yes) return;
  std::vector<Text> lines(st.work_record.begin() + 1, st.work_record.begin() + 1 + kUpgradeLines);
  lines[7] = stored_password_line(lines[7]);
  st.file_name = board_file(s, "UFUPGRAD.DAT");
  open_file_for_output(s, lines);
}

}  // namespace

void edit_user_record(Session& s) {
  auto& st = s.st;
  if (!load_current_record(s)) return;
  for (;;) {
    print_line(s, st.crlf + "Edit Userfile #" + number_as_printed(st.scan_record_number) + "- ENTER leaves the field " +
                      "unchanged. Ctrl-C will exit." + st.crlf);
    if (!ask_user_fields(s, FieldForm::Editing)) return;
    print_line(s, st.crlf);
    show_user_record(s, true);
    print_text(s, st.correct_prompt);
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_yes) break;
    if (!st.answer_no) return;  // Abort
  }
  print_text(s, st.crlf + "Resaving " + screen_safe_text(st.work_record[UserLine::UserName]) + "'s edited userfile... ");
  // A password still kept in the clear leaves the work copy too.
  st.work_record[UserLine::Password] = stored_password_line(st.work_record[UserLine::Password]);
  // The re-sort flag first: a key file that still holds the old name never
  // outlives a kill between the two.
  int error = create_sort_flag(s);
  if (error == 0) {
    files::RecordFile f = open_user_file(s);
    error = write_user_record(s, f, st.scan_record_number, work_copy(s));
  }
  if (has_right(st.access_word, RIGHT_NO_TIME_LIMIT)) st.time_limit = 180;
  print_line(s, "");
  if (!user_record_written(s, error, st.scan_record_number)) return;
  offer_access_change(s);
}

}  // namespace tw
