// Clock, dates and the time limit.
//
// The call's duration is measured on the monotonic clock from
// call_start_monotonic, so seconds on line, waits and time-outs never jump
// when the wall clock changes (daylight saving time). The wall clock gives
// the date and time texts and the date change: session_start and
// timer_carry keep their meaning (session_start is 0 once the call has
// crossed midnight, timer_carry the seconds of the call before the latest
// midnight), and each midnight of a call rolls the statistics once.
#pragma once

#include "core/session.h"

namespace tw {

// A date and a time of day in the forms of today and time_now
// ("27 Dec 26", "03:05 pm").
Text date_text(const Session& s, const WallTime& w);
Text time_text(double seconds_since_midnight);
void refresh_date_text(Session& s);
void refresh_time_text(Session& s);
void convert_date_to_yymmdd(Session& s);  // reply in, reply out
// Two YYMMDD dates in calendar order, the years through the century
// window (80-99 are 19xx, 00-79 are 20xx): below 0 when a is the earlier,
// 0 when the same day, above 0 when the later. A negative value (no
// date) comes before every date.
int compare_yymmdd(long a, long b);
void update_online_seconds(Session& s);
void wait_seconds(Session& s, double seconds);
void check_time_limit(Session& s);
// Every menu's check at its prompt: the call ends when the caller's daily
// time is up.
void end_call_if_time_is_up(Session& s);
void show_time_left_prefix(Session& s);
void credit_chat_time(Session& s);
// The writing of a message is timed from its own start, so that a chat
// inside it is not credited twice.
void start_writing_time(Session& s);
void credit_writing_time(Session& s);

// The daily limit a caller's record gives a call: line 21, or 180 minutes
// for a caller with no time limit.
int record_time_limit(int access_word, const Text& limit_line);

// After update_online_seconds: whether the call has crossed midnight, and
// the seconds of the call that lie on today's date (all of them, or those
// since the latest midnight).
bool call_crossed_midnight(const Session& s);
int seconds_on_line_today(Session& s);

// The timer: seconds since local midnight, with fractions.
double timer_seconds(Session& s);

// Starts the clock of a call now: session_start = the timer,
// timer_carry = 0, call_start_monotonic = the monotonic clock,
// online_seconds = 0. (A session_start set without it is taken up at the
// next update_online_seconds.)
void start_call_clock(Session& s);

// A number of 0-99 as two digits ("05").
Text two_digit_text(int n);

}  // namespace tw
