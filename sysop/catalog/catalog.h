// CATALOG: the sysop's editor of the transfer records of the board's
// transfer sections. It browses one section's XFERFILE.DAT at a time,
// shows, adds, edits and deletes records, releases held uploads with the
// upload credit of their uploader, moves records with their files between
// sections and finds records by file name. After each change the
// section's DIR-<key>.TXT listing is rebuilt unless the configuration
// switches that off.
//
// The current section is the shared current_section; the current record
// is loop_index (its number) with transfer_lines(1..8) (its lines). No
// file stays open between commands.
#pragma once

#include <string>

#include "core/records.h"
#include "core/session.h"

namespace tw {

// ---- the editor loop, record view and section choice ------------------

// The program body: wires the sysop keys, then runs the loop until M, Q
// or X hands over to SYSOP.
[[noreturn]] void run_catalog_program(Session& s);
// One pass from the loop top: the prompt (again after "?") and one
// command.
void run_transfer_editor(Session& s);
// One command key as read at the prompt ("?" excepted).
void run_transfer_command(Session& s, const Text& key);
// The record view of record loop_index, wrapping at both ends.
void show_transfer_record(Session& s);
// The section question; returns with current_section chosen and the
// current record number 0, or hands over to SYSOP on X.
void choose_transfer_section(Session& s);

// ---- adding, editing and deleting ---------------------------------------

void add_transfer_record(Session& s);
void edit_transfer_record(Session& s);
void delete_transfer_record(Session& s);
// The upload credit of a released upload to its uploader (line 4) in the
// user file; false when the uploader is not in the user file.
bool release_held_upload(Session& s);
// The first free record of the current section (one without a file
// name), or the one after the last, as the current record number.
void find_free_transfer_record(Session& s);

// ---- moving and finding -------------------------------------------------

void move_transfer_record(Session& s);
void find_transfer_record(Session& s);

// ---- pieces the commands share -----------------------------------------

// A current record is there to act on: a line 1 and a number.
bool has_current_record(const Session& s);
// The current record is a private upload the one on line may not see:
// the refusal is shown, and no command acts on it. The view's own rule.
bool refuse_hidden_upload(Session& s);
// No current record any more: number 0, lines empty.
void clear_current_record(Session& s);
// The current record's lines as a record.
TransferRecord current_transfer_record(const Session& s);
// The first free record of an open transfer file, or the one after the
// last.
std::int64_t first_free_record(files::RecordFile& f);
// Writes a record's lines; false, with the reason shown, when it cannot.
bool save_transfer_record(Session& s, files::RecordFile& f, std::int64_t n, const TransferRecord& rec);
// The file `name` in the directory of `section`; empty when the name is
// not a plain file name (a path, a drive or a parent directory is never
// followed out of the section).
std::string section_file(const Session& s, int section, const Text& name);
// Rebuilds the listing of current_section (not when the configuration
// says "NO"); the listing's own record becomes the current record.
void rebuild_section_listing(Session& s);
// The section's name for the screens ("" outside 1..15).
const Text& section_title(const Session& s, int section);
// Back to the sysop menu when SYSOP is there; else the invalid-command text.
void hand_back_to_sysop(Session& s);

}  // namespace tw
