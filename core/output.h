// Caller and local output: every screen goes to the local console and,
// unless the caller sits at the local keyboard, to the caller's line.
#pragma once

#include "core/session.h"

namespace tw {

void print_line(Session& s, const Text& text);
void print_text(Session& s, const Text& text);
void wait_for_uart(Session& s);
void clear_screen(Session& s);
void show_status_line(Session& s);
void show_online_clock(Session& s);
void compute_centre_indent(Session& s);  // from scratch_text into centre_pad
void show_abort_hint(Session& s);
void show_invalid_command(Session& s);
void ring_bell(Session& s);
void apply_ansi_setting(Session& s);
void set_message_header_labels(Session& s);

// Colour k of the colour table ("" without ANSI or out of range).
const Text& colour(const Session& s, int k);
// Bytes to the local screen only / to the caller only, unchanged.
void local_write(Session& s, const Text& bytes);
void remote_write(Session& s, const Text& bytes);

}  // namespace tw
