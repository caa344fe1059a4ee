// System statistics: STATUS.LOG and YESTRDAY.LOG.
//
// The session state holds STATUS.LOG as status_texts 1-12 and
// status_values 5-12. The day changes when the date line of STATUS.LOG
// itself is not today; the roll-over copies the file to YESTRDAY.LOG,
// deletes DSZ.LOG and starts the day's counters (lines 6-12) again, keeping
// what the running program added since it last read the file, so the first
// call, post, download or new user of a day counts in the new day. Every
// rewrite replaces the file in one step (temporary file and rename).
#pragma once

#include <array>

#include "core/session.h"

namespace tw {

constexpr int STATUS_LOG_LINES = 12;

// StatusLog and YesterdayLog: twelve lines (index 0 = line 1).
using StatusLog = std::array<Text, STATUS_LOG_LINES>;
using YesterdayLog = StatusLog;

void create_status_log(Session& s);
void read_status_log(Session& s);
void write_status_log(Session& s);
void save_message_counts(Session& s);

// A counter as STATUS.LOG holds it: a real as printed without the sign
// blank (12, 0.5, -3; up to seven significant digits).
Text status_number_text(double value);

// The lines of a new STATUS.LOG (today, the start caller, time_now, "30",
// then "0"); refreshes the date first.
StatusLog new_status_log(Session& s);

}  // namespace tw
