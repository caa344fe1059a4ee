// The configuration file WAVECFG.DAT.
#pragma once

#include "core/session.h"

namespace tw {

// Reads WAVECFG.DAT from the current directory into the session state with
// every derived value. Returns false (with the message shown) when the file
// is missing or refused.
bool load_board_config(Session& s);

}  // namespace tw
