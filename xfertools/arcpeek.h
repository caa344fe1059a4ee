// ARCPEEK: the archive viewer that XFER hands a caller to. It lists the
// members of the archive in archive_path two to a line, shows one member
// as text or extracts one, packs it into an archive of its own and sends
// it with the protocol driver, counts the download and writes XFER.LOG,
// then hands the caller back to XFER.
//
// Routines that "never return" end in a control transfer.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace tw::arcpeek {

// ARCPEEK's own values (not in the shared state).
struct ArcPeek {
  bool view = false;     // V chosen at this start
  bool extract = false;  // E chosen at this start
  bool listing_started = false;  // the column heading of the list was read
  int column = 0;                // entries on the current two-up line
  Text download_name;            // the download base name of this extraction
  double no_charge_bytes = 0;    // sent from the no-charge directory this run
  int efficiency = 0;            // of the last download, for XFER.LOG
};

// Where a pass of the viewer goes next.
enum class Next { StartOver, ClosingQuestion };

// ---- the viewer -----------------------------------------------------------

// ARCPEEK's first statement: keeps the caller's page-pause setting, then
// runs the viewer.
[[noreturn]] void start_archive_viewer(Session& s, ArcPeek& a);
// The viewer from its start, for ever (also the error trap's resume
// point): listing, command, closing question, hand-back.
[[noreturn]] void run_archive_viewer(Session& s, ArcPeek& a);
// One pass from an emptied work directory to the closing question.
Next view_archive_once(Session& s, ArcPeek& a);
// Runs PKUNZIP -vb into TMP and shows the members two to a line.
void list_archive(Session& s, ArcPeek& a);
// The [V]iew, [E]xtract, or [Q]uit prompt and what follows it.
Next run_archive_command(Session& s, ArcPeek& a);
// Shows the output of PKUNZIP -c for the member from its 8th line.
void show_viewed_member(Session& s, const Text& member);
// The member extracted into work_dir, then the download.
Next download_extracted_member(Session& s, ArcPeek& a);
// The question after a view or an extraction; true for Yes (start over).
bool ask_closing_question(Session& s, const ArcPeek& a);
// entry_code from the last yes/no/abort answer, then back to XFER.
[[noreturn]] void hand_back_to_xfer(Session& s);

// One member line of the list: name (15), date (11), length; "" for a
// line that is not one.
Text member_entry(const Text& line);
// The totals text brought to 33 characters ("Totals: " + files + " Files "
// + bytes + " Bytes"), the added blanks split after "Totals: " and
// " Files ", the first half the larger.
Text totals_text(const Text& files, const Text& bytes);
// A name typed at the name prompt that may go onto the archiver's command
// line: nothing that pipes or redirects, and for an extraction no
// directory part, since the name becomes a file in work_dir.
bool acceptable_member_name(const Text& reply, bool extracting);

// ---- the download -----------------------------------------------------------

// Packs the member, chooses the protocol, estimates, sends, reads
// DSZ.LOG and accounts. StartOver when the download archive is missing.
Next download_member(Session& s, ArcPeek& a);
// ARCPEEK's protocol menu: until one of "CKYZ" is typed. The
// DriverCommand, the send and the download time are the board's
// (core/protocol_driver.h).
void choose_protocol(Session& s);
// The estimate lines for download_size_text at line_cps.
void estimate_download_time(Session& s, const ArcPeek& a);

// DriverLogEntry: the last item of DSZ.LOG (items end at a comma or a line
// end, leading blanks skipped); nullopt-like "" when the log has none.
Text last_driver_log_item(const std::string& bytes);
struct DriverResult {
  bool failed = true;
  double bytes = 0;
  double cps = 0;
};
DriverResult parse_driver_entry(const Text& entry);

// The accounting lines and counters of a download that went through.
void account_download(Session& s, ArcPeek& a, const DriverResult& r);

// ---- the transfer log -------------------------------------------------------

// The TransferLogLine for the download now in the session state.
Text transfer_log_line(const Session& s, int efficiency);
// XFER.LOG rewritten with the new line first and at most log_keep_lines
// old lines after it.
void write_transfer_log(Session& s, const ArcPeek& a);

}  // namespace tw::arcpeek
