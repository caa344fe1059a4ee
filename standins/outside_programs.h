// The outside programs the board hands callers to, in the small form this
// board ships: each keeps the session state and gives the caller back to
// MAIN with ENTRY_MENU (or starts the program the caller picks).
#pragma once

#include "core/session.h"

namespace tw::standins {

// SYSOP: starts PURGEKIT, ROSTER, CATALOG and FILELIST, returns to MAIN,
// or logs the caller off.
void sysop_menu(Session& s);
// XFER: the caller picks a transfer section, sees its files, and may look
// into a ZIP archive of it with ARCPEEK.
void transfer_section(Session& s);
// DOORS and DATABASE: not installed on this board.
void doors_section(Session& s);
void database_section(Session& s);
// RINGBACK: no call-back; the caller goes on to MAIN.
void ringback(Session& s);

}  // namespace tw::standins
