// The protocol driver (DSZ or GSZ) on the caller's line: its command for
// one file, the time a download takes, the protocol menu's keys, and the
// run itself. The line's descriptor is handed to the driver as TW_LINE_FD,
// with its kind in TW_LINE_KIND, for the length of the transfer only; the
// text still waiting for the caller goes out before it.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace tw {

// A protocol (1-4) is chosen for this call.
bool protocol_chosen(const Session& s);

// The DriverCommand for `file`, as a local session shows it: the driver,
// " CON port" and the port as printed, " handshake both", the send
// options of the chosen protocol (they bring their own blanks), the file.
Text driver_command(const Session& s, const Text& file);
// The same command as words for run_protocol_driver, argv[0] the driver's
// resolved path; the file is one word, whatever it holds.
std::vector<std::string> driver_words(const Session& s, const std::string& driver_path, const Text& file);

// argv[0] is the driver's path (resolved in the board directory by the
// caller); the rest are the words of the DriverCommand. Returns the
// driver's exit status, or -1 when it could not be started or the caller
// was lost before it.
int run_protocol_driver(Session& s, const std::vector<std::string>& argv);
// Sends `file` with the board's driver: its exit status, -1 when the
// driver is not in the board directory or could not be started.
int send_with_protocol_driver(Session& s, const Text& file);

// Seconds a download of `bytes` takes at `cps` with `protocol`, to the
// nearest second (a half to the even one).
long download_seconds(double bytes, int cps, int protocol);
// `lead`, then "DL Time    : m mins s secs" for download_size_text bytes
// at line_cps, without line end after "1 sec"; nothing at all without a
// line speed.
void print_download_time(Session& s, const Text& lead);

// Moves `file` into the archive `stem` + ".ZIP" with PKZIP -m, as a
// download is packed. 0 when PKZIP ended well and the archive is there.
// Otherwise no archive is left to be offered (a cut-off one is removed),
// ERROR.LOG is told with `what` after the line, and the error number comes
// back: 53 when PKZIP is missing or made no archive, 51 when PKZIP itself
// failed (its status after the line).
int pack_for_download(Session& s, const Text& stem, const Text& file, const Text& what);

// One round of the protocol menu: an empty line, the four protocols by
// their keys C K Y Z, the PROTOCOL prompt and one key. true, with
// `protocol` set, when the key is one of the four.
bool read_protocol_key(Session& s);

}  // namespace tw
