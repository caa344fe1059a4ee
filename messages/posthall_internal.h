// Small pieces the parts of POSTHALL share.
#pragma once

#include <functional>

#include "core/questions.h"
#include "core/session.h"

namespace tw::posthall {

const Text& base_name(const Session& s, int base);
const Text& current_base_name(const Session& s);
// The key a base is chosen with: the last digit of its number ("0" for 10).
Text base_key(int base);
// The base a menu key names (0 for none).
int base_of_key(const Text& key);

// A line with `pretyped` already typed: at most `max` characters, capitals
// at the word starts, the name characters refused.
Text read_name_field(Session& s, const Text& pretyped, int max);
// show_text_file of board_dir + "\" + stem.
void show_board_file(Session& s, const Text& stem);
// The existence test of a program in the board directory, then the
// hand-over keeping the state. Returns when the program is not there.
void hand_over_when_there(Session& s, const Text& file, const Text& target);

bool caller_has(const Session& s, int right);
// Posts may be written in the current base now (the post limit).
bool posts_allowed(const Session& s);

// A bare number text counter line of the caller's record, raised by one.
void raise_record_counter(Session& s, int line);

// Runs a reply, public or private, to the message shown. Its subject is
// its own: the next reply to the message offers the subject as the reader
// left it, without this one's words or reference.
void keeping_read_subject(Session& s, const std::function<void()>& reply);

}  // namespace tw::posthall
