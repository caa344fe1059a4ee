// ROSTER: the sysop's user-file editor. It browses USERFILE.DAT record by
// record, finds users by one criterion, edits a record field by field with
// the access-level calculators and an optional access change for the
// caller on line, and adds and deletes users.
//
// The current record is the shared scan_record_number with its work copy
// work_record(1..27) and work_record_tail(1..10), so MAIN's user search,
// PURGEKIT and the next visit find them as ROSTER left them.
#pragma once

#include "core/records.h"
#include "core/session.h"

namespace tw {

// The last line of the computer-type list in ROSTER.
inline constexpr const char USERS_COMPUTER_REQUEST[] = "Enter number that best describes users computer...";

// ---- the editor loop and record view -------------------------------------

// The program body: the loop until M or Q hands over to SYSOP.
[[noreturn]] void run_user_editor(Session& s);
// One pass from the loop top: the prompt (again after "?") and one command.
void run_user_editor_once(Session& s);
// One command as read at the prompt ("?" excepted).
void run_user_command(Session& s, const Text& key);
// The record view of the current record: read first (wrapping at both
// ends) unless a match or the edit's confirmation is shown from the work
// copy.
void show_user_record(Session& s, bool showing_match = false);
// Back to the sysop menu when SYSOP is there; else the invalid-command text.
void leave_for_sysop_menu(Session& s);

// ---- the work copy -------------------------------------------------------

// The current record read afresh into the work copy; false, with "Find &
// display userfile first.", when the number lies outside the file.
bool load_current_record(Session& s);

// ---- search, edit, add and delete ----------------------------------------

void find_users(Session& s);
void edit_user_record(Session& s);
void add_user(Session& s);
void delete_user(Session& s);

// The 24 fields of the add or the edit, asked into the work copy: true
// when they were all answered (or the edit was left with Ctrl-C for the
// confirmation), false when an empty answer abandoned them.
enum class FieldForm { Adding, Editing };
bool ask_user_fields(Session& s, FieldForm form);

// ---- the access-level calculators ----------------------------------------

// After an answer to field 9 or 10: "C" builds the level from yes/no
// questions and puts it in `answer`; "?" lists the bits of the present
// level and gives true, asking for the field again. Anything else: no
// effect, false.
bool run_level_calculator(Session& s, int field, Text& answer);
void calculate_message_level(Session& s, Text& answer);
void calculate_transfer_level(Session& s, Text& answer);
void list_message_level(Session& s);
void list_transfer_level(Session& s);

}  // namespace tw
