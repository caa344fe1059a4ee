// PURGEKIT: the sysop's mass delete of user records. One criterion (the
// last-call date, a message or transfer level, or a text in name, address
// or city) picks the records; each match is listed and, confirmed or not,
// deleted: blanked in the new user file UF2.DAT. UF2.DAT then replaces
// USERFILE.DAT, the previous one kept as UFORIG.DAT, and only then are
// the deleted users' letters removed and the re-sort flag raised. The
// guest, the sysop and the caller on line are never deleted.
//
// The record being handled is the shared scan_record_number with its
// lines in work_lines(1..37).
#pragma once

#include <functional>

#include "core/session.h"

namespace tw {

// The program body: the menu until a hand-over or the log-off.
[[noreturn]] void start_mass_delete(Session& s);
// The menu loop.
[[noreturn]] void run_purge_menu(Session& s);
// One pass from the menu's top: the prompt (again after ENTER or "?") and
// one command.
void run_purge_menu_once(Session& s);
// One command as read at the prompt (ENTER and "?" excepted).
void run_purge_command(Session& s, const Text& key);
// The criterion dialogue and the rebuild of the user file.
void mass_delete_users(Session& s);

// Told of each step of the install as it is done (the backup written, the
// user file replaced, each deleted user's letters gone), so that a test
// can stop the run there as a kill would. Empty in the program.
extern std::function<void(const char* step)> purge_install_watch;

}  // namespace tw
