// System statistics: STATUS.LOG and YESTRDAY.LOG.
#pragma once

#include "core/session.h"

namespace tw {

void create_status_log(Session& s);
void read_status_log(Session& s);
void write_status_log(Session& s);
void save_message_counts(Session& s);

}  // namespace tw
