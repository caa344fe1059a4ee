// Serial port and modem helpers over the caller's line.
#pragma once

#include "core/session.h"

namespace tw {

void open_modem_port(Session& s);
void check_carrier(Session& s);
void send_modem_escape(Session& s, const Text& command);
void send_modem_command(Session& s, const Text& command);
void raise_dtr(Session& s);
void drop_dtr(Session& s);

}  // namespace tw
