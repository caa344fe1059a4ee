// The section listing DIR-<key>.TXT: the plain-text list of a transfer
// section's files, written into the section's directory so callers can
// download it, and the listing's own record in the section's XFERFILE.DAT.
//
// Written by FILELIST (one section or all) and by CATALOG after each change
// to a section (one section, no progress line). The section is the shared
// state's current_section; heading_done guards the heading, and the record
// lines being listed pass through transfer_lines(1..8).
#pragma once

#include <string>
#include <vector>

#include "core/records.h"
#include "core/session.h"

namespace tw {

// The progress line of one FILELIST run ("Writing Xfer Section A
// Directory to disk.."), whose colour steps 1, 2, ..., 7, 1, ... from one
// rebuild of the run to the next. CATALOG passes none: no progress line.
struct ListingProgress {
  int next_colour = 1;
};

// "DIR-" + key + ".TXT", key = the section's letter in access_letters
// ("" for a section outside 1..15).
Text listing_name(const Session& s, int section);
// section_dirs(section) + "\" + listing_name.
std::string listing_path(const Session& s, int section);

// A record goes into the listing unless it is deleted (filename " ") or a
// private or held upload (description_1 begins with "!").
bool is_listed(const TransferRecord& rec);

// The listed records' lines are the DirectoryLines of the on-screen listing
// (directory_line_texts, core/xfer_listing.h).

// Lines 1-5 of the listing (empty line, title, empty line, column heading,
// 78 rule_char), without line ends.
std::vector<Text> directory_heading_lines(const Session& s, int section);

// Rebuilds the listing of current_section: lists the section's records
// (heading before the first listed one) and puts the new file in the old
// one's place in one step (no file when nothing is listed; a write that
// fails keeps the old file and goes to ERROR.LOG), then keeps the
// listing's own record (refresh_listing_record). Returns the
// number of the listing's own record in XFERFILE.DAT (0 when the section's
// transfer file cannot be opened). heading_done is cleared first and set
// once a heading was written. Like every routine below, leaves the
// listing's own record as the current record: its number in loop_index,
// its lines in transfer_lines(1..8).
int write_download_directories(Session& s, ListingProgress* progress = nullptr);

// Adds lines 1-5 to the listing's bytes unless heading_done, and sets
// heading_done; with `progress`, first shows the progress line.
void write_directory_heading(Session& s, Text& listing, ListingProgress* progress = nullptr);

// Finds the record whose any line is exactly listing_name and refreshes
// its name, size (when the listing exists) and date; not found: adds the
// record (add_listing_record). Returns the record number (0 when the
// transfer file cannot be opened).
int refresh_listing_record(Session& s);

// Writes the listing's own record into the first free record of the
// section (one without a file name) or the one after the last.
// Returns the record number (0 when the transfer file cannot be opened).
int add_listing_record(Session& s);

}  // namespace tw
