// Letters, counting a mailbox, and sending mail and feedback.
#include <cstdio>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/editor.h"
#include "mail/mail.h"
#include "mail/mail_internal.h"
#include "platform/board_files.h"

namespace tw {

namespace {

// Keeps each letter as a numbered file of its mailbox and takes a caller from naming a recipient
// to a saved letter. The steps of send_email pass their results on through the session: the lookup
// sets mailbox_owner and mail_recipient, counting turns the owner into mailbox_count, and the
// notices, the limit check and the new file's number read that count. So the owner must be set
// before counting, and counting must come before the rest. The sysop's mailbox is number 0 and has
// its own record, apart from the user file.
const Text CRLF = "\r\n";

Text digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

}  // namespace

// The typed name may be any leading part of the sysop's name, matched with its case: for "Pat
// Sysop", "Pat" will do. An empty text is ruled out because it would match the start of any name.
bool names_the_sysop(const Session& s, const Text& typed) {
  const Text& sysop = sysop_name(s.st);
  if (typed == "Sysop") return true;
  return !typed.empty() && typed.size() <= sysop.size() && sysop.compare(0, typed.size(), typed) == 0;
}

bool ask_recipient_name(Session& s, const Text& question, Text& typed) {
  SessionState& st = s.st;
  print_text(s, CRLF + bright_yellow(s) + question + bright_cyan(s) + prompt_tail(st) + " ");
  typed = ask_line(s, {.max = 25, .capitalise = true, .refused = REFUSE_NAME_CHARS});
  if (typed.empty() || typed == "\x03") return false;
  st.mail_recipient = trim_and_squeeze(typed);
  return true;
}

Text mailbox_number_text(int owner) { return digits(owner, 4); }

Text mail_file_name(const SessionState& st, int owner, int number) {
  return mail_dir(st) + "\\" + mailbox_number_text(owner) + "." + digits(number, 3);
}

void delete_mailbox_letters(Session& s, int owner) {
  const Text& dir = mail_dir(s.st);
  // A blank mail directory would leave a pattern such as "\0012.*", which begins at the root
  // directory, so nothing is removed then.
  if (trim_and_squeeze(dir).empty()) return;
  files::remove_matching(dir + "\\" + mailbox_number_text(owner) + ".*");
}


int own_mailbox_number(const Session& s) { return caller_is_sysop(s) ? 0 : s.st.caller_record_number; }

// Probes numbers 1, 2, 3 and so on and stops at the first missing file, so a letter behind a gap
// is not counted. With letters 001 to 003 the loop ends at k = 4: the count is 3 and
// mailbox_files[4] names the free place. The name one past MAILBOX_TABLE_LETTERS is stored without
// a look at the disk, so the count cannot exceed that limit, and mailbox_files needs the extra
// element.
void count_mailbox_letters(Session& s) {
  int k = 1;
  for (; k <= MAILBOX_TABLE_LETTERS + 1; ++k) {
    const Text name = mail_file_name(s.st, s.mailbox_owner, k);
    s.st.mailbox_files[static_cast<std::size_t>(k)] = name;
    if (k == MAILBOX_TABLE_LETTERS + 1 || !files::exists(name)) break;
  }
  s.st.mailbox_count = k - 1;
}

void count_mailbox(Session& s) {
  count_mailbox_letters(s);
  // Archiving puts a notice in place of the letters, so mailbox_count can drop here, for example
  // from 45 to 1; read it only after this returns.
  if (s.st.mailbox_count >= MAIL_FULL_COUNT) archive_full_mailbox(s);
}

int write_mail_message(Session& s, const Text& file, const Text& to, const Text& from,
                       const Text& subject, const std::vector<Text>& body, const Text& signature) {
  // The labels are written plain whatever the caller's colours.
  Text bytes = "To  : " + to + CRLF + "From: " + from + CRLF + "Subj: " + subject + CRLF + "Date: " +
               s.st.today + " @ " + s.st.time_now + CRLF + " " + CRLF;
  for (const Text& line : body) bytes += line + CRLF;
  bytes += " " + CRLF + signature + CRLF;
  return files::write_atomic(file, bytes);
}

bool find_mail_recipient(Session& s) {
  UserRecord rec;
  const int number = find_user_by_name(s, trim_and_squeeze(s.st.mail_recipient), &rec);
  if (number < 1) return false;
  const Text stored = rec.line(UserLine::UserName);
  // Compare before mail_recipient is overwritten below; afterwards the two names would be the same
  // and no match would count as partial.
  s.st.name_was_partial = same_user_name(s.st.mail_recipient, stored) ? FALSE_FLAG : TRUE_FLAG;
  s.mailbox_owner = number;
  s.st.mail_recipient = stored;
  return true;
}

Text shown_recipient(const Session& s) { return screen_safe_text(s.st.mail_recipient); }

Text last_call_date(Session& s, int owner) {
  UserRecord rec;
  if (owner == 0) {
    if (!read_sysop_record(s, rec)) return Text();
    return rec.line(UserLine::LastCallDate);
  }
  files::RecordFile f = open_user_file(s);
  if (!f.is_open() || !read_user_record(f, owner, rec)) return Text();
  return rec.line(UserLine::LastCallDate);
}

void show_last_call(Session& s, Colour name_colour) {
  const Text date = last_call_date(s, s.mailbox_owner);
  const int count = s.st.mailbox_count;
  print_text(s, CRLF + colour(s, name_colour) + shown_recipient(s) + " last called on " + screen_safe_text(date) + " and has" +
                    number_as_printed(count) + " message");
  if (count != 1) print_text(s, "s");
  print_line(s, "." + CRLF);
}

// This limit is separate from MAIL_FULL_COUNT: when archiving fails, the mailbox goes on taking
// letters until the count reaches MAILBOX_TABLE_LETTERS.
bool refuse_full_mailbox(Session& s) {
  if (s.st.mailbox_count < MAILBOX_TABLE_LETTERS) return false;
  print_line(s, CRLF + bright_red(s) + shown_recipient(s) + "'s mailbox is full.");
  return true;
}

bool sender_may_write(Session& s) {
  // A caller not yet validated, or validated only by this call, can only
  // write to the sysop: from MAIN's E, a read or the mailbox alike.
  return (s.st.access_word > 0 && !s.st.new_caller) || s.st.mail_recipient == sysop_name(s.st);
}

void send_email(Session& s) {
  SessionState& st = s.st;
  const bool reply_mode = st.mail_reply_mode != 0;

  // Access and recipient; a changed mind about the sysop or a refused
  // partial name starts again here.
  for (;;) {
    if (!sender_may_write(s)) {
      show_access_denied(s);
      return;
    }
    set_message_header_labels(s);
    if (st.mail_recipient == sysop_name(st)) {
      s.mailbox_owner = 0;
      break;
    }
    st.name_was_partial = FALSE_FLAG;
    if (!reply_mode) {
      Text typed;
      if (!ask_recipient_name(s, "Send Email to ", typed)) return;
      // Tested before the user file is searched, so a beginning of the sysop's name goes to the
      // sysop even if a user's name starts alike. The next pass then finds the recipient equal to
      // sysop_name and takes mailbox 0.
      if (names_the_sysop(s, typed)) {
        st.mail_recipient = sysop_name(st);
        continue;
      }
    }
    if (!find_mail_recipient(s)) {
      print_line(s, CRLF + bright_red(s) + shown_recipient(s) + " not in userfile.");
      return;
    }
    if (!st.name_was_partial) break;
    print_text(s, CRLF + bright_cyan(s) + "Send EMAIL to " + shown_recipient(s) + st.yes_no_suffix);
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_yes) break;
    // In a reply the name cannot be asked again: nothing is sent.
    if (reply_mode) return;
  }

  const bool feedback = st.mail_recipient == sysop_name(st);
  print_text(s, CRLF + bright_cyan(s) + "Checking " + shown_recipient(s) + "'s mailbox... ");
  count_mailbox(s);
  print_line(s, "");
  show_last_call(s, Colour::BrightYellow);
  if (refuse_full_mailbox(s)) return;

  // Header and subject; No at "Correct" shows them again.
  for (;;) {
    print_text(s, CRLF + bright_white(s) + st.header_labels[0] + shown_recipient(s) + CRLF + st.header_labels[1] +
                      st.caller_name + CRLF + st.header_labels[2]);
    // The later choices win: a reply's subject replaces the default, "Feedback" fills in only an
    // empty subject to the sysop, and a new caller's subject replaces them all.
    Text subject = default_subject(st);
    if (reply_mode) subject = screen_safe_text(st.mail_subject);  // as the letter or post held it
    if (s.mailbox_owner == 0 && !reply_mode && subject.empty()) subject = "Feedback";
    if (st.new_caller) subject = new_caller_subject(st);
    st.input_default = subject;
    st.show_default = 1;
    st.force_upper = FALSE_FLAG;
    st.capitalise_words = TRUE_FLAG;
    st.input_max = SUBJECT_MAX;
    read_input_line(s);
    if (st.reply.size() < 2) return;
    st.mail_subject = st.reply;
    // write_mail_message takes the date and time from these same session fields, so they are
    // refreshed before the header is shown and the letter is saved.
    refresh_date_text(s);
    print_line(s, st.header_labels[3] + st.today + " @ " + st.time_now);
    if (st.transfer_access == 0) break;
    print_text(s, st.correct_prompt);
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_yes) break;
    if (st.bad_answer) return;
  }

  run_line_editor(s);
  if (st.output_aborted) return;

  // A letter that could not be written stays in the editor, as a post
  // does: the caller may send it again or abort it.
  for (;;) {
    print_text(s, CRLF + (feedback ? "Sending Feedback" : "Sending Email") + "... ");
    // The number comes from the files as they are now: the new-mail notice
    // at the editor's prompt adds to mailbox_count without a letter.
    count_mailbox_letters(s);
    if (refuse_full_mailbox(s)) {
      clear_editor_buffer(s);
      return;
    }
    std::vector<Text> body;
    // The buffer counts from 1 and an empty string marks its end, so a blank line inside the
    // letter is kept only if it holds at least one character, such as a space.
    for (int i = 1; i <= EDITOR_BUFFER_LINES && !st.editor_lines[static_cast<std::size_t>(i)].empty(); ++i)
      body.push_back(st.editor_lines[static_cast<std::size_t>(i)]);
    const Text signature = st.caller_name + " from " + st.caller_lines[UserLine::City] + ", " + st.caller_lines[UserLine::State];
    // Counting stopped at the first free number, so count plus one names that place: mailbox 12
    // with one letter gets 0012.002.
    const int err = write_mail_message(s, mail_file_name(st, s.mailbox_owner, st.mailbox_count + 1),
                                       st.mail_recipient, st.caller_name, st.mail_subject, body, signature);
    if (err == 0) break;
    if (!keep_unsaved_text(s, err, feedback ? "Feedback NOT sent." : "Email NOT sent.")) return;
  }
  clear_editor_buffer(s);
  print_line(s, bright_cyan(s) + (feedback ? "Feedback sent." : "Email sent."));

  // Any value but NO, whatever its case and the spaces around it, turns the question on, a blank
  // one included.
  if (caller_is_sysop(s) && upper_case_text(trim_and_squeeze(online_update_switch(st))) != "NO") {
    print_text(s, CRLF + bright_cyan(s) + "Send 'New Mail' flag to user now online? " + "(N/y/abort) " +
                      bright_cyan(s) + prompt_tail(st) + " ");
    st.default_yes = FALSE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_yes) files::write_atomic(board_file(s, "NEWMAIL.FLG"), "");
  }
}

}  // namespace tw
