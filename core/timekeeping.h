// Clock, dates and the time limit.
#pragma once

#include "core/session.h"

namespace tw {

void refresh_date_text(Session& s);
void refresh_time_text(Session& s);
void convert_date_to_yymmdd(Session& s);  // reply in, reply out
void update_online_seconds(Session& s);
void wait_seconds(Session& s, double seconds);
void check_time_limit(Session& s);
void show_time_left_prefix(Session& s);
void credit_chat_time(Session& s);

// The timer: seconds since local midnight, with fractions.
double timer_seconds(Session& s);

}  // namespace tw
