// What the two user-file tools share: PURGEKIT's mass delete and ROSTER's
// search pick users by the same criteria and ask for them with the same
// questions, and keep passwords off the screens alike; ROSTER and
// CATALOG's upload credit hold the record they work on in the same work
// copy.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "core/session.h"

namespace tw {

struct UserCriterion {
  enum Kind { None, LastCall, FirstCall, MessageLevel, TransferLevel, MatchText, ComputerType };
  enum When { Before, After, OnDate };
  Kind kind = None;
  When when = Before;
  long date = 0;  // YYMMDD
  long level = 0;
  Text text;  // the match text upper-cased, or a computer type's text
};

// How often a record matches: 0 or 1; for a text, once for each of the
// name, address and city lines that holds it.
int criterion_matches(Session& s, const UserCriterion& c, const UserRecord& rec);

// A record date ("06 Mar 92") as the number YYMMDD, converted as
// convert_date_to_yymmdd does (reply is left as it was).
long record_date_yymmdd(Session& s, const Text& date);

// A deleted record: its name line begins with a blank. Nothing else makes
// a record no user's (an empty name line is a record all the same).
bool holds_no_user(const UserRecord& rec);

// The number of user records: the file's length / 512, rounded.
std::int64_t user_record_count(const files::RecordFile& f);

// The work copy of the current record (ROSTER's, and CATALOG's upload
// credit): lines 1-27 in work_record, 28-37 in work_record_tail.
UserRecord work_copy(const Session& s);
void set_work_copy(Session& s, const UserRecord& rec);

// ---- the questions -----------------------------------------------------

// "Select Search Criteria " and one key, upper-cased, in reply.
void ask_search_criterion(Session& s);
// The answer (reply) to the before/after/this-date question: true with
// c.when set for B, A or T; anything else gives the invalid-command text
// and discards waiting keys.
bool take_date_mode(Session& s, UserCriterion& c);
// "Enter Message Level " (or Transfer): the answer.
Text ask_search_level(Session& s, const Text& word);
// The line that names the level searched for.
void show_level_searched(Session& s, const Text& word, long level);
// "Enter Match ": false for an empty or blank answer; else the text
// upper-cased.
bool ask_match_text(Session& s, Text& text);

// After the write of user record `number`: true when it was written. A
// record too long for its 512 bytes is refused with a line that says so;
// any other failure goes to the error trap first.
bool user_record_written(Session& s, int error, std::int64_t number);

// ---- passwords ---------------------------------------------------------

// What the local screen shows for line 8: a mask for any password, so that
// neither one kept in the clear by an older file nor its stored form is
// ever on a screen.
Text password_on_screen(const Text& line8);
// `shown` to both screens, the masked password to the local screen only,
// then the line end to both: a remote sysop sees the label, not the value.
void print_password_locally(Session& s, const Text& shown, const Text& line8);

}  // namespace tw
