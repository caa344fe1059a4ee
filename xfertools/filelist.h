// FILELIST: the sysop's writer of the section listings DIR-<key>.TXT, for
// one transfer section or every section the sysop may use. Started by
// SYSOP with the session state kept; ends by handing back to SYSOP.
#pragma once

#include "core/section_listing.h"
#include "core/session.h"

namespace tw {

// FILELIST's own values: the progress colour of one run.
struct FileList {
  ListingProgress progress;
};

// The section menu, for ever; also the error trap's resume point.
[[noreturn]] void run_filelist_menu(Session& s, FileList& f);
// One pass: the menu and one key. Returns for the menu again; rebuilds
// and hand-overs end in a control transfer.
void run_filelist_menu_once(Session& s, FileList& f);
// Every section from current_section + 1 on whose bit the sysop holds
// (all_sections run), then current_section 0 and back to SYSOP.
[[noreturn]] void write_all_sections(Session& s, FileList& f);

}  // namespace tw
