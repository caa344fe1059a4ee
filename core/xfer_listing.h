// The on-screen listing of a transfer section: one DirectoryLine per
// record of the section's XFERFILE.DAT, with its description lines below
// it, under a heading per section, paged and abortable.
//
// Inputs in the shared state: current_section (0 = the first section the
// caller may use), all_sections, transfer_access, heading_done (cleared by
// the caller), line_count (set by the caller), since_date (new-files mode)
// and file_name (search mode: the text sought, upper case). The record
// counter is loop_index: it is left where the listing stopped, past the
// last record after a full listing; the lines of the last record read are
// left in transfer_lines. The modes and the count of listed records are
// the program's own (Session::new_files_mode, search_mode, listed_count).
#pragma once

#include <cstdint>
#include <vector>

#include "core/records.h"
#include "core/session.h"

namespace tw {

// The records of a transfer file as the board counts them: its length in
// 256-byte records, a partial last record of half a record or more
// counted as one (0 for a closed file).
std::int64_t transfer_record_count(const files::RecordFile& f);

// The DirectoryLine of record `number` (number 4 left, filename 13 left,
// bytes 7 right, date 10 right, downloads 4 right, a blank, description_1;
// a longer value is written whole), then, for description_2 and
// description_3 each, 39 blanks and the text when it is longer than 2
// characters and does not begin with two blanks. Lines without line ends.
std::vector<Text> directory_line_texts(const TransferRecord& rec, long long number);
// The same into the first texts of `out` (their room kept from record to
// record); how many.
std::size_t directory_line_texts(const TransferRecord& rec, long long number, std::vector<Text>& out);

// Whether the caller on line may use transfer section `section`: one of
// the configured sections, its bit held in transfer_access, and no
// application still pending. The rule of every section choice.
bool transfer_section_open(const Session& s, int section);

// The test that hides a private upload ("!!" + the name of the one it is
// meant for): true when the caller is not the sysop, not the one it is
// meant for (case-blind) and not its uploader (exact).
bool private_upload_hidden(const Session& s, const TransferRecord& rec);

// Whether the listing shows a record to the caller on line: private
// uploads as above, held uploads only to an access word of 32767, and in
// new-files mode never the listing file's own record.
bool record_shown_to_caller(const Session& s, const TransferRecord& rec);

// Prints the listing; sets listed_count; leaves current_section at 0
// after an all-sections listing.
void list_download_directory(Session& s);

// The heading of current_section, once (guarded by heading_done): title,
// column heading and rule; line_count grows by 5.
void show_directory_header(Session& s);

}  // namespace tw
