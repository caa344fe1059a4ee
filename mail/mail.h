// Private mail: the letter files NNNN.SSS in the mail directory (MailMessage),
// a user's mailbox (the run of letters 001, 002, ... without a gap), sending
// mail and feedback, reading and managing one's own mailbox, and the
// archive of a full mailbox into the mail section of the transfer area.
//
// Program values used (Session): mailbox_owner (the mailbox being handled,
// 0 = the sysop's 0000), replied_mail_file. Shared: mail_recipient,
// mail_subject, mail_reply_mode, mailbox_count, mailbox_files, ...
#pragma once

#include <vector>

#include "core/session.h"

namespace tw {

constexpr int MAIL_FULL_COUNT = 45;        // a count this high archives the mailbox
constexpr int MAILBOX_TABLE_LETTERS = 49;  // the mailbox tables hold at most this many
// The longest subject a letter or a post is typed with (a reply's
// reference is added to a post's after it).
constexpr int SUBJECT_MAX = 38;

// ---- Letters and counting ----

// The mailbox number as four digits ("0012"; "0000" for the sysop).
Text mailbox_number_text(int owner);
// mail_dir + "\" + NNNN + "." + SSS
Text mail_file_name(const SessionState& st, int owner, int number);
// Removes every letter of mailbox `owner` (nothing without a mail directory).
void delete_mailbox_letters(Session& s, int owner);
// The caller's own mailbox: 0 for the sysop, else the record number.
int own_mailbox_number(const Session& s);

// Counts the mailbox of mailbox_owner into mailbox_count and mailbox_files;
// a full mailbox (45 letters or more) is archived first.
void count_mailbox(Session& s);
// The same count without the archive step.
void count_mailbox_letters(Session& s);

// Writes one MailMessage (plain header labels, the body lines, a line of
// one blank, the signature). Returns 0 or the board's error number.
int write_mail_message(Session& s, const Text& file, const Text& to, const Text& from,
                       const Text& subject, const std::vector<Text>& body, const Text& signature);

// ---- Sending ----

// Sends one letter: to the sysop (mail_recipient = sysop_name), to the
// sender of a letter being answered (mail_reply_mode), or to a user asked
// for. Returns in every case; at most one letter is written.
void send_email(Session& s);

// ---- The mailbox ----

// What one mail check keeps while its prompt runs.
struct MailboxView {
  int current_email = 0;  // the letter last shown; 0 = none yet
  int marked_count = 0;   // always the number of set marks
  int parked_owner = 0;
};

// Counts the caller's mailbox, lists it and runs the mailbox prompt until
// the caller leaves (the guest sees only the first letter).
void check_mailbox(Session& s);

void list_mailbox(Session& s);
void run_mailbox_prompt(Session& s, MailboxView& v);
// Shows letter current_email; the guest's view ends with "That's ALL!".
void show_email(Session& s, MailboxView& v);
void mark_email_deleted(Session& s, MailboxView& v);
void unmark_email_deleted(Session& s, MailboxView& v);
void reply_to_email(Session& s, MailboxView& v);
void forward_email(Session& s, MailboxView& v);
// On leaving: purge the marked letters, or offer to delete the whole box.
void close_mailbox(Session& s, MailboxView& v);
void delete_mailbox(Session& s);
void purge_marked_email(Session& s, MailboxView& v);

// ---- The mailbox archive ----

// Moves every letter of the full mailbox of mailbox_owner into a new
// EMAILn.ZIP inside the owner's archive in the mail-archive directory,
// leaves the notice letter and puts the owner's private entry into the
// transfer file of that section. On failure nothing but a log line and a
// message to the caller; the mailbox is counted again without archiving.
void archive_full_mailbox(Session& s);

// The archive's base name: the owner's letters and digits, upper-cased, at
// most 8 ("John Smith" gives JOHNSMIT); "MAIL" + NNNN when none are left.
Text mail_zip_base_name(const Text& owner, int mailbox);
// The transfer section whose key letter ends mail_zip_dir; 0 when none.
int mail_archive_section(const SessionState& st);

}  // namespace tw
