// The session state in bytes, for the hand-over and its tests.
//
// A header (magic, format version, a fingerprint of the field list), then
// the fixed part: every field in declaration order, integers as 4 bytes,
// reals as the 8 bytes of the double, texts as their 4-byte length, lists
// element by element; then the bytes of every text, in the same order; all
// little-endian. The fixed part has one size for a field list, so a
// receiver learns from it alone how much heap the texts will take.
// Programs built from another field list refuse the state instead of
// misreading it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/session_state.h"

namespace tw {

std::string serialize_state(const SessionState& s);
bool deserialize_state(const std::string& bytes, SessionState& s);

// The bytes the state takes.
std::size_t state_size(const SessionState& st);
// Writes the whole state (state_size bytes) at p.
void write_state(char* p, const SessionState& st);
// Reads a whole state from its bytes into st (an empty state); false (st
// then holds part of it) when they are not exactly a state of this layout.
bool read_state(std::string_view bytes, SessionState& st);
// The heap a state's texts will take, from its fixed part alone: a block
// (with its header, in steps of 16) for each text longer than a string
// holds by itself. 0 for bytes that are not a state of this layout.
std::size_t heap_for_texts(std::string_view state);

// What a hand-over passes: a head (magic, the caller's line's descriptor,
// the length of the line's own text), that text, then the state.
std::size_t handover_size(const SessionState& st, const std::string& line_info);
void write_handover(char* p, const SessionState& st, int line_fd, const std::string& line_info);
struct HandoverHead {
  int line_fd = -1;
  std::string line_info;
  std::size_t state_at = 0;  // where the state's bytes begin
};
// nullopt for bytes that are no hand-over of this board.
std::optional<HandoverHead> read_handover_head(std::string_view bytes);

}  // namespace tw
