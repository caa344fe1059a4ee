// Paged output and display files.
//
// The more-prompt waits at most 120 seconds and takes only Ctrl-C, Ctrl-Q,
// CR, LF, blank, "a" and "A" in its first minute; a pause waits at most 60
// seconds for any key. Neither runs the key time-out. A display file that
// cannot be opened for any reason is reported as not found (last_error 53,
// or 64 for a bad name) with output_aborted set.
#pragma once

#include "core/session.h"

namespace tw {

void check_page_break(Session& s);
// Shows scratch_text, a line from callers or from outside (a post, a
// letter, an archive's member): through screen_safe_text.
void show_text_line(Session& s);
void check_output_keys(Session& s);
void pause_output(Session& s);
// Shows the DisplayFile named by file_name: the sysop's own screens and
// texts, through display_safe_text.
void show_text_file(Session& s);
// The same for a file whose lines come from callers or from outside (a
// post, the caller log, a program's output): through screen_safe_text.
void show_caller_text_file(Session& s);

// Paging that a program sets for its own screens (ARCPEEK pauses at every
// page). The caller's own choice is kept in saved_auto_pause the first
// time and comes back with end_forced_paging; it is what the end of the
// call saves, however the call ends meanwhile.
void force_paging(Session& s, int value);
void end_forced_paging(Session& s);
// The caller's own paging choice: auto_pause, unless a program has forced it.
int caller_paging_choice(const Session& s);

}  // namespace tw
