// PURGEKIT's menu, the criterion dialogue and the rebuild of the user
// file into UF2.DAT, which then takes the place of USERFILE.DAT.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/program.h"
#include "core/questions.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "core/user_tools.h"
#include "mail/mail.h"
#include "platform/board_files.h"
#include "sysop/purgekit/purgekit.h"

namespace tw {

std::function<void(const char* step)> purge_install_watch;

namespace {

constexpr int kListedLines = 21;
constexpr std::int64_t RECORDS_A_READ = 256;

struct Purge {
  UserCriterion criterion;
  bool confirm_each = false;
  // The records blanked in UF2.DAT: their letters go once it is installed.
  std::vector<int> deleted;
};

enum class Step { Rebuild, Leave, Again };

std::size_t at(int n) { return static_cast<std::size_t>(n); }

// A hand-over to a program that is there; the invalid-command text when it
// is not. entry < 0 leaves entry_code as it is.
void go_to(Session& s, const Text& program, int entry = -1) {
  s.st.last_error = 0;
  if (program_exists(s, program)) {
    if (entry >= 0) s.st.entry_code = entry;
    hand_over(s, program);
  }
  s.st.last_error = 0;
  show_invalid_command(s);
}

void show_purge_menu(Session& s) {
  const Text& nl = s.st.crlf;
  clear_screen(s);
  print_line(s, nl + bright_cyan(s) + "[A] Message Area" + nl + "[D] Mass Delete User Files");
  print_line(s, "[G] Goodbye" + nl + "[M] Main Menu" + nl + "[S] Sysop Menu");
  print_line(s, "[X] Xfer Menu" + nl + "[*] Auto Pause Toggle");
}

// The records that hold any bytes: a short last record is copied too, so
// that the rebuild never drops what the file holds.
std::int64_t records_held(const files::RecordFile& f) {
  return (f.size() + USER_RECORD_LENGTH - 1) / USER_RECORD_LENGTH;
}

// ---- the criterion -----------------------------------------------------------

bool ask_date_criterion(Session& s, UserCriterion& c) {
  auto& st = s.st;
  for (;;) {
    if (!ask_search_date(s, c.date)) return false;
    print_text(s,
               st.crlf + bright_yellow(s) + "(B)efore, (A)fter, or (T)his date? " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    if (take_date_mode(s, c)) return true;
  }
}

bool ask_level_criterion(Session& s, UserCriterion& c, const Text& word) {
  auto& st = s.st;
  const Text answer = ask_search_level(s, word);
  check_digits_only(s);
  if (st.bad_answer) return false;  // nothing is deleted
  c.level = static_cast<long>(text_value(answer));
  show_level_searched(s, word, c.level);
  return true;
}

Step ask_criterion(Session& s, Purge& p) {
  auto& st = s.st;
  p = Purge{};
  UserCriterion& c = p.criterion;
  print_line(s, st.crlf + bright_cyan(s) + "[D]ate" + st.crlf + "[M]essage Level" + st.crlf + "[X]fer Level" + st.crlf +
                    "[N]ame, Address, or City" + st.crlf + "[Q]uit To Sysop Menu " + st.crlf);
  ask_search_criterion(s);
  const Text key = st.reply;
  if (key.empty() || key == "Q") return Step::Leave;
  bool chosen = false;
  if (key == "D") {
    c.kind = UserCriterion::LastCall;
    chosen = ask_date_criterion(s, c);
    st.since_date = static_cast<double>(c.date);
  } else if (key == "M" || key == "X") {
    c.kind = key == "M" ? UserCriterion::MessageLevel : UserCriterion::TransferLevel;
    chosen = ask_level_criterion(s, c, key == "M" ? "Message" : "Transfer");
  } else if (key == "N") {
    c.kind = UserCriterion::MatchText;
    chosen = ask_match_text(s, c.text);
    st.lookup_name = c.text;
  } else {
    show_invalid_command(s);
    flush_input(s);
    return Step::Again;
  }
  if (!chosen) return Step::Leave;

  print_text(s, "Do you want to confirm each deletion?" + st.yes_no_suffix);
  st.default_yes = TRUE_FLAG;
  read_yes_no_abort(s);
  if (st.answer_yes) {
    p.confirm_each = true;
    print_line(s, st.crlf + bright_yellow(s) + guest_name(st) + "'s Userfile will NOT be deleted");
  } else if (!st.answer_no) {
    return Step::Leave;
  }
  return Step::Rebuild;
}

// ---- the rebuild -----------------------------------------------------------------

void show_match(Session& s, const UserRecord& rec) {
  auto& st = s.st;
  print_line(s, st.crlf + bright_white(s) + "Userfile #" + plain_number(st.scan_record_number) + st.crlf);
  for (int k = 1; k <= kListedLines; ++k) {
    const Text shown = bright_yellow(s) + st.user_field_labels[at(k)] + bright_cyan(s);
    if (k == UserLine::Password) {
      // The password's line, label and all, is for the local screen.
      local_write(s, shown + password_on_screen(rec.line(k)) + LOCAL_LINE_END);
    } else {
      print_line(s, shown + screen_safe_text(rec.line(k)));
    }
  }
}

bool deletion_confirmed(Session& s, const UserRecord& rec) {
  auto& st = s.st;
  for (;;) {
    print_text(s, st.crlf + bright_green(s) + "[D]elete, [N]ext? " + bright_cyan(s) + prompt_tail(st) + " ");
    flush_type_ahead(s);
    read_menu_key(s);
    if (st.reply == "N") return false;
    if (st.reply == "D") break;
    show_invalid_command(s);
  }
  print_line(s, "");
  print_text(s, "Delete " + screen_safe_text(rec.line(UserLine::UserName)) + "'s Userfile" + st.yes_no_suffix);
  st.default_yes = TRUE_FLAG;
  read_yes_no_abort(s);
  return st.answer_yes != 0;
}

// The records a purge never takes: the guest's, the sysop's, and the
// caller's now on line (his record is written back at hang-up).
bool kept_whatever_matches(const Session& s, int number, const UserRecord& rec) {
  const auto& st = s.st;
  const Text& name = rec.line(UserLine::UserName);
  return is_guest_name(s, name) || same_user_name(name, sysop_name(st)) ||
         (st.caller_record_number > 0 && number == st.caller_record_number) || same_user_name(name, st.caller_name);
}

// Whether the record is to go; a match is listed, and the records above
// never go.
bool chosen_for_deletion(Session& s, const Purge& p, const UserRecord& rec) {
  auto& st = s.st;
  if (holds_no_user(rec) || criterion_matches(s, p.criterion, rec) == 0) return false;
  show_match(s, rec);
  if (kept_whatever_matches(s, st.scan_record_number, rec)) {
    print_line(s, st.crlf + bright_red(s) + screen_safe_text(rec.line(UserLine::UserName)) + "'s Userfile NOT deleted");
    return false;
  }
  if (p.confirm_each && !deletion_confirmed(s, rec)) return false;
  print_line(s, "");
  print_text(s, "Deleting Userfile #" + number_as_printed(st.scan_record_number));
  return true;
}

UserRecord deleted_record() {
  UserRecord rec;
  for (auto& line : rec.lines) line = " ";
  return rec;
}

void watch(const char* step) {
  if (purge_install_watch) purge_install_watch(step);
}

// UFORIG.DAT becomes a copy of USERFILE.DAT (written whole before it
// replaces an older one), then UF2.DAT takes the user file's place in one
// step: at no moment is the board without a user file, and a run stopped
// anywhere leaves either the old user file or the new one. The re-sort
// flag comes first, so a key file that still names a deleted user never
// outlives a kill. true once the new one is in place.
bool install_new_user_file(Session& s, const Purge& p) {
  const Text users = user_file_path(s);
  const Text kept = board_file(s, "UFORIG.DAT");
  const Text fresh = board_file(s, "UF2.DAT");
  int error = files::copy_atomic(users, kept);
  watch("UFORIG.DAT written");
  if (error == 0 && !p.deleted.empty()) error = create_sort_flag(s);
  if (error == 0) error = files::replace_file(fresh, users);
  if (error != 0) {
    print_line(s, s.st.crlf + bright_red(s) + "USERFILE.DAT could not be replaced; the new userfile is UF2.DAT.");
    return false;
  }
  watch("USERFILE.DAT replaced");
  return true;
}

// The deleted users' letters, once their records are gone from the
// installed user file.
void finish_deletions(Session& s, const Purge& p) {
  for (const int n : p.deleted) {
    delete_mailbox_letters(s, n);
    watch("letters deleted");
  }
}

// false when a record could not be written: USERFILE.DAT then stays as
// it was.
bool copy_user_file(Session& s, Purge& p) {
  auto& st = s.st;
  std::int64_t count = 0;
  {
    files::RecordFile f = open_user_file(s);
    count = records_held(f);
  }
  print_line(s, "");
  files::RecordFile users = open_user_file(s);
  const Text work_name = board_file(s, "UF2.DAT");
  // A copy left by an earlier run may be longer than this user file.
  files::remove_file(work_name);
  files::RecordFile work;
  if (!users.is_open() || trapped(s, [&] { return work.open(work_name, USER_RECORD_LENGTH); }) != 0) return false;
  // The records are read, and the kept ones written, many at a time.
  std::string piece, kept;
  std::int64_t piece_from = 0, piece_records = 0, kept_from = 1;
  const auto write_kept = [&] {
    const int error = kept.empty() ? 0 : work.write_many(kept_from, kept);
    kept_from += static_cast<std::int64_t>(kept.size() / USER_RECORD_LENGTH);
    kept.clear();
    return error;
  };
  for (st.scan_record_number = 1; st.scan_record_number <= count; ++st.scan_record_number) {
    const int n = st.scan_record_number;
    if (n >= piece_from + piece_records) {
      piece_from = n;
      piece_records = std::min<std::int64_t>(RECORDS_A_READ, count - n + 1);
      users.read_many(piece_from, piece_records, piece);
    }
    const std::string bytes =
        piece.substr(static_cast<std::size_t>(n - piece_from) * USER_RECORD_LENGTH, USER_RECORD_LENGTH);
    UserRecord rec;
    rec.lines = record_lines(bytes, USER_RECORD_LINES);
    for (int k = 1; k <= USER_RECORD_LINES; ++k) st.work_lines[at(k)] = rec.line(k);
    const bool deleting = chosen_for_deletion(s, p, rec);
    // A kept record goes over as it is: a password kept in the clear by an
    // older file gets its stored form when the member's own record is saved.
    int error = 0;
    if (deleting) {
      error = write_kept();
      if (!error) error = write_user_record(s, work, n, deleted_record());
      kept_from = n + 1;
    } else {
      kept += bytes;
      if (kept.size() >= static_cast<std::size_t>(RECORDS_A_READ) * USER_RECORD_LENGTH) error = write_kept();
    }
    if (error == 0 && n == count) error = write_kept();
    if (!user_record_written(s, error, n)) {
      print_line(s, bright_red(s) + "USERFILE.DAT is left as it was.");
      return false;
    }
    if (!deleting) continue;
    p.deleted.push_back(n);
    print_line(s, "");
  }
  work.sync();
  return true;
}

}  // namespace

// ---- the menu ------------------------------------------------------------------

void start_mass_delete(Session& s) {
  keep_sysop_tool_local(s);
  // The log-off command lets the caller leave a letter for the sysop.
  set_log_off_mail_sender(send_email);
  run_purge_menu(s);
}

void run_purge_menu(Session& s) {
  for (;;) run_purge_menu_once(s);
}

void run_purge_menu_once(Session& s) {
  auto& st = s.st;
  for (;;) {
    show_menu_prompt(s, {.name = "Mass Delete/Update MENU "});
    read_menu_key(s);
    if (run_requested_chat(s)) return;
    if (!st.reply.empty() && st.reply != "?") break;
    show_purge_menu(s);
  }
  run_purge_command(s, st.reply);
}

void run_purge_command(Session& s, const Text& key) {
  auto& st = s.st;
  if (key == "A") {
    go_to(s, "MAIN", ENTRY_MESSAGE_AREA);
  } else if (key == "D") {
    mass_delete_users(s);
  } else if (key == "G" || key == "Q") {
    confirm_log_off(s);
  } else if (key == "M") {
    go_to(s, "MAIN", ENTRY_MENU);
  } else if (key == "S" || key == "^") {
    go_to(s, "SYSOP");
  } else if (key == "X") {
    go_to(s, "XFER");
  } else if (key == "*") {
    st.auto_pause = st.auto_pause ? 0 : 1;
    print_line(s, st.crlf + st.auto_pause_texts[at(st.auto_pause)]);
  } else {
    show_invalid_command(s);
  }
}

void mass_delete_users(Session& s) {
  Purge p;
  for (;;) {
    const Step step = ask_criterion(s, p);
    if (step == Step::Leave) return;
    if (step == Step::Rebuild) break;
  }
  if (copy_user_file(s, p) && install_new_user_file(s, p)) finish_deletions(s, p);
}

}  // namespace tw
