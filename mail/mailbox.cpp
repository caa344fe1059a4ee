// Reading and managing one's own mailbox.
#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/editor.h"
#include "mail/mail.h"
#include "mail/mail_internal.h"
#include "platform/board_files.h"

namespace tw {

namespace {

const Text CRLF = "\r\n";

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A letter's lines; an unreadable letter goes to the error trap and reads
// as empty.
std::vector<Text> read_letter(Session& s, const Text& file) {
  int err = 0;
  auto lines = files::read_lines(file, &err);
  if (!lines) {
    // The read can fail without leaving a number; the trap then gets "file not found" instead of
    // 0.
    handle_system_error(s, err ? err : ERR_FILE_NOT_FOUND);
    return {};
  }
  return *lines;
}

Text line_of(const std::vector<Text>& lines, int n) {
  // Lines count from 1, and one that is not there reads as empty, so a letter with a short header
  // needs no special case.
  return n >= 1 && at(n) <= lines.size() ? lines[at(n - 1)] : Text();
}

// Line n from character 7 on when it carries the label (six characters).
Text labelled_value(const std::vector<Text>& lines, int n, const Text& label) {
  // "From: John" gives "John": four label characters, the colon and the blank are skipped. Only
  // the label itself is compared, and a bare "From:" gives an empty value.
  const Text line = line_of(lines, n);
  if (line.compare(0, label.size(), label) != 0) return Text();
  return line.size() > 6 ? line.substr(6) : Text();
}

// The listing keeps each header line from its character 6 (the blank
// after the label).
// A header line's text after its label, as the caller sees it.
Text kept_part(const std::vector<Text>& lines, int n) {
  // Unlike labelled_value this does not check the label and keeps the blank, so "From: John" gives
  // " John", already spaced for its column.
  const Text line = line_of(lines, n);
  return line.size() > 5 ? screen_safe_text(line.substr(5)) : Text();
}

Text fit(Text t, std::size_t width) {
  // Pads or cuts to exactly the width, which keeps the columns aligned.
  t.resize(width, ' ');
  return t;
}

Text rule_line(Session& s) {
  Text rule;
  for (int i = 0; i < 75; ++i) rule += s.st.rule_char;
  return bright_blue(s) + rule + bright_green(s);
}

bool is_guest(const Session& s) { return is_guest_caller(s); }

// Marks and count change together, as close_mailbox decides by the count alone whether there is
// anything to purge.
void clear_marks(Session& s, MailboxView& v) {
  std::fill(s.st.mail_marked.begin(), s.st.mail_marked.end(), 0);
  v.marked_count = 0;
}

// After a reply or a forward the caller's mailbox is counted again. Within
// the prompt letters only disappear when that count (or the send's) ran the
// archive: the old numbers, marks and listing then mean nothing.
void recount_own_mailbox(Session& s, MailboxView& v, int count_before) {
  // mailbox_owner must be the caller's own again by now, since this counts whichever mailbox it
  // names.
  count_mailbox(s);
  // An equal or higher count keeps the old numbers valid, because new letters are added at the
  // end. A drop, say from 45 to 1, means that mark 7 no longer belongs to the letter it was set
  // for.
  if (s.st.mailbox_count >= count_before) return;
  clear_marks(s, v);
  v.current_email = 0;
  s.st.mailbox_total = s.st.mailbox_count;
  list_mailbox(s);
}

}  // namespace

void check_mailbox(Session& s) {
  MailboxView v;
  // Marks left by a program that handed over from inside the prompt have
  // no count any more; they must not delete letters of this check.
  clear_marks(s, v);
  print_text(s, CRLF + bright_cyan(s) + "Checking for Email... ");
  // Set before counting, because count_mailbox takes the mailbox from here.
  s.mailbox_owner = own_mailbox_number(s);
  count_mailbox(s);
  if (s.st.mailbox_count == 0) {
    print_line(s, CRLF + CRLF + bright_red(s) + "No Email this time.");
    return;
  }
  s.st.mailbox_total = s.st.mailbox_count;
  if (is_guest(s)) {
    // The guest gets letter 1 and never reaches the prompt, so he cannot mark, answer or forward
    // anything.
    v.current_email = 1;
    show_email(s, v);
    return;
  }
  list_mailbox(s);
  run_mailbox_prompt(s, v);
}

void list_mailbox(Session& s) {
  SessionState& st = s.st;
  st.line_count = 0;
  // Keeps both loops inside the tables when the mailbox holds more letters than they do.
  const int count = std::min(st.mailbox_count, MAILBOX_TABLE_LETTERS);
  for (int i = 1; i <= count; ++i) {
    // All letters are read before the heading is printed, so the table itself goes out without
    // file access between its rows.
    const auto lines = read_letter(s, st.mailbox_files[at(i)]);
    st.mailbox_list_lines[at(i)] = bright_green(s) + number_as_printed(i) + fit(kept_part(lines, 2), 20) +
                                   fit(kept_part(lines, 4).substr(0, 10), 10) + " " + kept_part(lines, 3);
  }
  print_text(s, CRLF + CRLF + bright_yellow(s) + " # From:" + Text(15, ' ') + "Date:" + Text(6, ' ') + "Subject" + CRLF);
  print_line(s, rule_line(s));
  // A marked row is cut to 68 so that the 11 characters of " *DELETED* " bring it to 79, the cut
  // of an unmarked one. The colour codes at the start of the stored line count towards both cuts.
  for (int i = 1; i <= count; ++i) {
    const Text& line = st.mailbox_list_lines[at(i)];
    // A cut through a colour of the subject leaves no sequence open.
    if (st.mail_marked[at(i)])
      print_line(s, screen_safe_text(line.substr(0, 68)) + bright_yellow(s) + " *DELETED* " + bright_green(s));
    else
      print_line(s, screen_safe_text(line.substr(0, 79)));
    check_page_break(s);
  }
  print_line(s, rule_line(s));
}

void run_mailbox_prompt(Session& s, MailboxView& v) {
  SessionState& st = s.st;
  for (;;) {
    const Text menu = board_dir(st) + "\\EMP" + st.display_ext;
    if (files::exists(menu)) {
      print_line(s, CRLF + bright_yellow(s) + "New Commands:");
      st.file_name = menu;
      show_text_file(s);
    } else {
      print_line(s, CRLF);
    }
    prepare_menu_prompt(s, TimeCheck::BeforeTag);
    check_page_break(s);
    print_menu_prompt(s, {.name = bright_yellow(s) + "E" + normal_green(s) + "mail "});
    // From ten letters on a number can have two digits, so a whole line is read; below that a
    // single key is enough.
    if (st.mailbox_count > 9) {
      st.upper_case = TRUE_FLAG;
      read_input_line(s);
      st.reply = upper_case_text(st.reply);
    } else {
      read_menu_key(s);
    }
    if (run_requested_chat(s)) continue;
    const Text reply = st.reply;
    const char key = reply.empty() ? '\r' : reply[0];
    if (reply.empty() || reply == "N") {
      // With 3 letters and number 3 shown, 4 > 3 ends the mailbox. So ENTER pressed repeatedly
      // walks through the letters and then reaches the closing questions.
      if (v.current_email + 1 > st.mailbox_count) {
        print_text(s, CRLF + bright_green(s) + "That's ALL!" + CRLF);
        close_mailbox(s, v);
        return;
      }
      ++v.current_email;
      show_email(s, v);
      continue;
    }
    // The first digit is 1 to 9, so "0" or "05" is not taken as a letter number.
    if (key >= '1' && key <= '9') {
      const long long n = text_value(reply);
      // Compared as long long before the cast, so an oversized number is refused instead of being
      // cut to a valid-looking index.
      if (n > st.mailbox_count) {
        show_invalid_command(s);
        continue;
      }
      v.current_email = static_cast<int>(n);
      show_email(s, v);
      continue;
    }
    // Longer replies skip the switch, so "LIST" is an invalid command and not an L.
    if (reply.size() == 1) {
      switch (key) {
        case '?':
          st.file_name = board_dir(st) + "\\EMM" + st.display_ext;
          show_text_file(s);
          continue;
        case 'A':
        case 'Q':
          close_mailbox(s, v);
          return;
        case 'D':
          mark_email_deleted(s, v);
          continue;
        case 'F':
          // Number 0 has no letter behind it; the break leads to the invalid-command message
          // below.
          if (v.current_email == 0) break;
          forward_email(s, v);
          continue;
        case 'L':
          list_mailbox(s);
          continue;
        case 'R':
          if (v.current_email == 0) break;
          reply_to_email(s, v);
          continue;
        case 'U':
          unmark_email_deleted(s, v);
          continue;
        case '*':
          st.auto_pause = st.auto_pause == 1 ? 0 : 1;
          print_line(s, CRLF + st.auto_pause_texts[at(st.auto_pause)]);
          continue;
        default:
          break;
      }
    }
    show_invalid_command(s);
  }
}

void show_email(Session& s, MailboxView& v) {
  SessionState& st = s.st;
  // Indexes mailbox_files, so the caller must have set it to a letter within the count.
  const int n = v.current_email;
  print_line(s, CRLF);
  st.line_count = 3;
  const auto lines = read_letter(s, st.mailbox_files[at(n)]);
  print_line(s, CRLF + bright_magenta(s) + "Email #" + number_as_printed(n) + " of" + number_as_printed(st.mailbox_total) +
                    CRLF + bright_yellow(s));
  // The header as far as the sender, without paging.
  for (int i = 1; i <= 2 && at(i) <= lines.size(); ++i) print_line(s, screen_safe_text(lines[at(i - 1)]));
  // An abort left from earlier output would otherwise skip the rest of the letter.
  st.output_aborted = 0;
  st.mail_recipient = labelled_value(lines, 2, "From");
  st.mail_subject = labelled_value(lines, 3, "Subj");
  // Index 2 is the third line, the subject; the two before it are already on the screen.
  for (std::size_t i = 2; i < lines.size() && !st.output_aborted; ++i) {
    st.scratch_text = lines[i];
    // The text after the header is shown in bright cyan.
    if (i == 3 && lines[i].compare(0, 4, "Date") == 0) st.scratch_text += bright_cyan(s);
    show_text_line(s);
    check_page_break(s);
  }
  if (is_guest(s)) {
    print_line(s, CRLF + bright_green(s) + "That's ALL!" + CRLF);
    // Pretends the page is full, so the page check treats this as its end. No prompt follows for
    // the guest that would hold the letter on the screen.
    st.line_count = st.page_length;
    check_page_break(s);
  }
}

void mark_email_deleted(Session& s, MailboxView& v) {
  const int n = v.current_email;
  if (n == 0) {
    print_line(s, CRLF + bright_red(s) + "You must READ the mail you wish to Delete" + CRLF);
    return;
  }
  // A second D on the same letter must not count twice. The file stays until close_mailbox purges
  // the marked ones, so U can still take the mark back.
  if (!s.st.mail_marked[at(n)]) {
    s.st.mail_marked[at(n)] = TRUE_FLAG;
    ++v.marked_count;
  }
  print_line(s, CRLF + bright_red(s) + "Mail " + bright_yellow(s) + "#" + plain_number(n) + bright_red(s) +
                    " marked for deletion");
}

void unmark_email_deleted(Session& s, MailboxView& v) {
  const int n = v.current_email;
  if (n == 0) return;
  // Lowers the count only for a mark that was set, so U on an unmarked letter cannot bring it
  // below the true number.
  if (s.st.mail_marked[at(n)]) {
    s.st.mail_marked[at(n)] = FALSE_FLAG;
    --v.marked_count;
  }
  print_line(s, CRLF + "Mail #" + number_as_printed(n) + " UNmarked for deletion" + CRLF);
}

void reply_to_email(Session& s, MailboxView& v) {
  SessionState& st = s.st;
  print_line(s, CRLF + "Reply to Mail");
  s.replied_mail_file = st.mailbox_files[at(v.current_email)];
  // The sender and subject of the letter itself: a forward in between has
  // left its own target in mail_recipient.
  const auto lines = read_letter(s, s.replied_mail_file);
  st.mail_recipient = labelled_value(lines, 2, "From");
  st.mail_subject = labelled_value(lines, 3, "Subj");
  // Sending works on the recipient's mailbox through the same mailbox_owner, so the caller's own
  // number is kept aside.
  v.parked_owner = s.mailbox_owner;
  // Taken before sending, because counting the recipient's letters overwrites mailbox_count.
  const int count_before = st.mailbox_count;
  with_editor_mode(st.mail_reply_mode, [&] { send_email(s); });
  // Has to precede the recount, which would otherwise count the recipient's letters as the
  // caller's.
  s.mailbox_owner = v.parked_owner;
  recount_own_mailbox(s, v, count_before);
}

void forward_email(Session& s, MailboxView& v) {
  SessionState& st = s.st;
  v.parked_owner = s.mailbox_owner;
  const int current = v.current_email;
  const int count_before = st.mailbox_count;
  // Fetched now, because counting the target mailbox below refills mailbox_files with that
  // mailbox's letters.
  s.replied_mail_file = st.mailbox_files[at(current)];

  // The steps sit in a lambda so that each early return still reaches the lines that restore the
  // caller's mailbox.
  [&] {
    Text typed;
    if (!ask_recipient_name(s, "Forward Email to ", typed)) return;
    // The sysop's mailbox is settled first, before the access rule, so a caller who may write to
    // no one else can still forward to him.
    if (names_the_sysop(s, typed)) {
      st.mail_recipient = sysop_name(st);
      s.mailbox_owner = 0;
    } else {
      if (!sender_may_write(s)) {
        show_access_denied(s);
        return;
      }
      if (!find_mail_recipient(s)) {
        print_line(s, CRLF + bright_red(s) + shown_recipient(s) + " not in userfile.");
        return;
      }
      if (st.name_was_partial) {
        print_text(s, CRLF + bright_cyan(s) + "Forward EMAIL to " + shown_recipient(s) + st.yes_no_suffix);
        st.default_yes = TRUE_FLAG;
        read_yes_no_abort(s);
        if (!st.answer_yes) return;
      }
    }
    // From here the count is that of the target mailbox; both the full-mailbox test and the new
    // letter's number depend on it.
    count_mailbox(s);
    print_line(s, "");
    show_last_call(s, Colour::BrightGreen);
    if (refuse_full_mailbox(s)) return;

    const auto lines = read_letter(s, s.replied_mail_file);
    // An unreadable letter has been reported by read_letter; stopping here avoids sending a letter
    // made of nothing but the forwarding note.
    if (lines.empty()) return;
    refresh_date_text(s);
    Text bytes;
    for (const Text& line : lines) bytes += line + CRLF;
    const Text& by = st.caller_lines[UserLine::UserName].empty() ? st.caller_name : st.caller_lines[UserLine::UserName];
    bytes += " " + CRLF + "Forwarded by " + by + " at " + st.time_now + " on " + st.today + CRLF;
    // Letters run without a gap, so count + 1 is the next free number: a mailbox with 3 letters
    // gets number 4.
    const int err = files::write_atomic(mail_file_name(st, s.mailbox_owner, st.mailbox_count + 1), bytes);
    // The letter is still in the caller's own mailbox: a full disk is no
    // reason to end the call.
    if (err != 0) {
      tell_not_written(s, err, "Letter NOT forwarded.");
      return;
    }
    print_line(s, CRLF + bright_cyan(s) + "Letter forwarded at " + st.time_now + " on " + st.today + ".");
  }();

  s.mailbox_owner = v.parked_owner;
  recount_own_mailbox(s, v, count_before);
  // A 0 here comes from the recount after an archive and must stay, as the old number then names
  // another letter or none.
  if (v.current_email != 0) v.current_email = current;
}

void close_mailbox(Session& s, MailboxView& v) {
  SessionState& st = s.st;
  st.delete_all_mail = FALSE_FLAG;
  if (st.mailbox_count == 0) return;
  // Nobody but the sysop deletes feedback.
  if (s.mailbox_owner == 0 && !caller_is_sysop(s)) return;
  // Marks take precedence: the marked letters go and the question about the whole mailbox is not
  // asked.
  if (v.marked_count > 0) {
    purge_marked_email(s, v);
    return;
  }
  print_text(s, CRLF + bright_magenta(s) + "Save E-Mail " + bright_yellow(s) + "(N/y/abort)? " + bright_cyan(s) +
                    prompt_tail(st) + " ");
  st.default_yes = FALSE_FLAG;
  read_yes_no_abort(s);
  // Both a yes and a bad answer keep the letters; only a no goes on to the deletion.
  if (st.answer_yes || st.bad_answer) return;
  if (caller_is_sysop(s)) {
    files::remove_matching(mail_dir(st) + "\\0000.*");
    print_line(s, CRLF + bright_red(s) + "Feedback deleted.");
    return;
  }
  // Every other way out of this function leaves the flag FALSE, as set at the top.
  st.delete_all_mail = TRUE_FLAG;
  delete_mailbox(s);
}

void delete_mailbox(Session& s) {
  local_write(s, CRLF + bright_green(s) + "Deleting Email... " + CRLF);
  // Takes the number from the caller and not from mailbox_owner. The pattern also removes letters
  // beyond the 49 that the tables can hold.
  files::remove_matching(mail_dir(s.st) + "\\" + mailbox_number_text(own_mailbox_number(s)) + ".*");
}

void purge_marked_email(Session& s, MailboxView& v) {
  SessionState& st = s.st;
  const int count = std::min(st.mailbox_count, MAILBOX_TABLE_LETTERS);
  // The marked letters go first; the kept ones then move down, in order,
  // onto numbers that are free by then, so the box stays 001, 002, ...
  for (int i = 1; i <= count; ++i)
    if (st.mail_marked[at(i)]) files::remove_file(mail_file_name(st, s.mailbox_owner, i));
  int next = 1;
  // With letters 1 to 5 and marks on 2 and 4, 3 is renamed to 2 and 5 to 3. `next` never passes i,
  // so a letter only moves to a lower number.
  for (int i = 1; i <= count; ++i) {
    if (st.mail_marked[at(i)]) continue;
    if (i != next)
      files::rename_file(mail_file_name(st, s.mailbox_owner, i), mail_file_name(st, s.mailbox_owner, next));
    ++next;
  }
  // The numbers now belong to other letters, so marks kept past this point would point at the
  // wrong ones.
  clear_marks(s, v);
}

}  // namespace tw
