// The A command, a new user in the first free record, and the D command
// (also Delete at a search match), which blanks the current record and
// removes the user's letters. Both raise the re-sort flag.
#include <vector>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/user_tools.h"
#include "mail/mail.h"
#include "sysop/roster/roster.h"

namespace tw {

namespace {

constexpr int kAskedLines = UserLine::ComputerType;
constexpr int kDeletedLines = 40;

int write_deleted_record(Session& s, int n) {
  files::RecordFile f = open_user_file(s);
  if (!f.is_open()) return s.st.last_error ? s.st.last_error : int{ERR_BAD_FILE_NUMBER};
  // Nothing of the user stays behind the blank lines either.
  std::string bytes(USER_RECORD_LENGTH, ' ');
  build_record(std::vector<Text>(kDeletedLines, " "), USER_RECORD_LENGTH, bytes);
  const int error = f.write(n, bytes);
  if (error) s.st.last_error = error;
  if (error == 0 && user_record_write_watch) user_record_write_watch(n);
  return error;
}

}  // namespace

void add_user(Session& s) {
  auto& st = s.st;
  for (;;) {
    find_free_user_record(s);
    const int r = st.loop_index;
    if (r < 1) return;
    st.work_record[UserLine::UserName].clear();
    print_line(s, st.crlf + st.crlf + "Adding user #" + number_as_printed(r) + st.crlf);
    if (!ask_user_fields(s, FieldForm::Adding)) return;
    print_text(s, st.correct_prompt);
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_no) continue;
    if (!st.answer_yes) return;

    print_text(s, st.crlf + "Adding " + screen_safe_text(st.work_record[UserLine::UserName]) + " to userfiles... ");
    UserRecord rec;
    for (int k = 1; k <= USER_RECORD_LINES; ++k)
      rec.line(k) = k <= kAskedLines ? st.work_record[static_cast<std::size_t>(k)] : Text("0");
    // Letters left for a former holder of this number (a purge or a
    // delete stopped before they went) are not the new user's.
    delete_mailbox_letters(s, r);
    // The re-sort flag first: a key file without the new user never
    // outlives a kill between the two.
    int error = create_sort_flag(s);
    if (error == 0) {
      files::RecordFile f = open_user_file(s);
      error = write_user_record(s, f, r, rec);
    }
    print_line(s, "");
    (void)user_record_written(s, error, r);
    return;
  }
}

void delete_user(Session& s) {
  auto& st = s.st;
  if (!load_current_record(s)) return;
  print_text(s, st.crlf + "Delete " + screen_safe_text(st.work_record[UserLine::UserName]) + "'s Userfile" + st.yes_no_suffix);
  st.default_yes = TRUE_FLAG;
  read_yes_no_abort(s);
  if (!st.answer_yes) return;
  const int n = st.scan_record_number;
  print_text(s, st.crlf + "Deleting Userfile #" + number_as_printed(n));
  // The re-sort flag first: a key file that still names the deleted user
  // never outlives a kill between the two.
  int error = create_sort_flag(s);
  if (error == 0) error = write_deleted_record(s, n);
  if (!user_record_written(s, error, n)) return;
  UserRecord blanked;
  for (auto& line : blanked.lines) line = " ";
  set_work_copy(s, blanked);
  delete_mailbox_letters(s, n);
  print_line(s, "");
}

}  // namespace tw
