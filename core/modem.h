// Serial port and modem helpers over the caller's line (file 1). With port
// 0 (a console-only board) they do nothing and the carrier counts as
// present. Modem strings use the sending notation: "~" is a half-second
// pause and is not sent, "|" is sent as CR.
#pragma once

#include "core/session.h"

namespace tw {

// Sets line_cps from line_speed; with a port: closes file 1, raises DTR and
// opens it at line_speed. On a fresh start the port is first bound to its
// line from the board's LINES.CFG; a port with no line there stops the
// program with the reason on the local screen.
void open_modem_port(Session& s);
// carrier_present from the modem status; one short drop is tolerated.
void check_carrier(Session& s);
// Guard time, the string, guard time.
void send_modem_escape(Session& s, const Text& command);
// One character every 0.1 second.
void send_modem_command(Session& s, const Text& command);
void raise_dtr(Session& s);
void drop_dtr(Session& s);

// Nominal characters per second of a line speed text: "2400" 240, "0300"
// 30, "19200" 1920.
int line_cps_for(const Text& speed);

}  // namespace tw
