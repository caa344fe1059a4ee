// The configuration file WAVECFG.DAT.
#pragma once

#include <vector>

#include "core/session.h"

namespace tw {

// Capacities of the twelve sections (highest item number).
constexpr int CONFIG_SECTIONS = 12;
constexpr int SECTION_CAPACITY[CONFIG_SECTIONS + 1] = {0, 60, 12, 15, 7, 28, 15, 27, 8, 12, 15, 16, 9};
constexpr int MAX_MESSAGE_BASES = 15;   // posts_left
constexpr int KEY_NAME_LIMIT = 20;      // what a 30-byte key record holds

// What a load found: the reason it refused the file (empty when it did
// not) and the warnings it showed.
struct ConfigReport {
  Text refusal;
  std::vector<Text> warnings;
};

// Reads WAVECFG.DAT from the current directory into the session state with
// every derived value, and rebuilds the colour texts. Returns false, with
// the message shown on the local screen and the state left as it was, when
// the file is missing or refused (truncated, a section over its capacity,
// a user-name length the key file or the free-record rule cannot hold, a
// line speed that is no number, an unsafe directory, an auto-validation
// level that is negative or holds the sysop right).
bool load_board_config(Session& s, ConfigReport* report = nullptr);

// The paging hours of section 1 item 42 as the board splits them.
void split_page_hours(const Text& item, Text& start, Text& end);

}  // namespace tw
