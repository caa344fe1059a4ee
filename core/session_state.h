// The shared session state: one record that every program of the board
// (but the two batch utilities) sees in the same form, and that a hand-over
// with the state kept passes whole to the next program.
//
// The fields are listed once, in SESSION_STATE_FIELDS, so the struct and
// its serialisation can never disagree. Texts are byte strings (CP437);
// integers are held wider than the board's 16 bits so that long calls never
// overflow; file formats keep their own widths.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/state_slots.h"

namespace tw {

using Text = std::string;
// These aliases take one argument because the preprocessor does not count angle brackets as
// brackets: X(std::array<Text, 5>, name) would reach the macro as three arguments, not two. N is
// the number of elements, not the top index: TextList<51> runs from 0 to 50, and [] does not check
// the index.
template <std::size_t N> using TextList = std::array<Text, N>;
// An alias makes no new type, so an IntList<17> matches the std::array templates of the byte code:
// 17 numbers of 4 bytes, 68 in all. N goes into the layout fingerprint, so once a list is made
// longer or shorter, read_state refuses states written before the change.
template <std::size_t N> using IntList = std::array<int, N>;
// Elements take 8 bytes each in the serialised state, 104 for a RealList<13>. The bit pattern is
// kept, so values come back without rounding.
template <std::size_t N> using RealList = std::array<double, N>;

// All bits are set, so the bitwise operators work as logical ones on flags: ~TRUE_FLAG is
// FALSE_FLAG, and TRUE_FLAG & n is n. Do not compare a flag with 1 or with a C++ true, which
// converts to 1: -1 == true is false. In the state's bytes it is FF FF FF FF, which reads back as
// -1.
constexpr int TRUE_FLAG = -1;
// Also what the braces in SessionState give an int, so a flag in a new state is off until
// something sets it.
constexpr int FALSE_FLAG = 0;

// EntryCode
enum EntryCode : int {
  // The numbers are part of what programs exchange, since entry_code travels in the state as a
  // plain int. The layout fingerprint covers the names, kinds and list lengths of the fields but
  // no enum values. A program built with other numbers here would therefore accept the state and
  // misread the code.
  ENTRY_NONE = 0,
  ENTRY_MENU = 1,
  // The values have gaps: 2 and 7 to 9 have no name. Because entry_code is an int, such a number
  // can be stored and passed on without any complaint, so a switch over the code needs a branch
  // for unknown values.
  ENTRY_MESSAGE_AREA = 3,
  ENTRY_MAIL_THEN_LOGOFF = 4,
  ENTRY_ERROR_RECOVERY = 5,
  ENTRY_HANG_UP = 6,
  // The entry that the note at assign_first_values sets apart. That function does not look at what
  // its fields hold, so a call on a state already in use puts key_timeout back to 360 and
  // section_names[0] back to "All".
  ENTRY_SIGN_UP = 10,
  ENTRY_DOWNLOAD_DONE = 11,
  ENTRY_DOWNLOAD_ABORTED = 12,
};

// Scoped, unlike the other enums here: a kind does not turn into an int by itself, so it cannot
// slip in where an entry code is wanted. It cannot be the type of a field in SESSION_STATE_FIELDS
// either, because the byte code handles only int, double, Text and arrays of these.
enum class HandoverKind { HANDOVER_KEEP_STATE, HANDOVER_FRESH_START };

// AccessRight bits of access_word.
constexpr int MESSAGE_BASE_BITS = 1023;
// The named rights are single bits above the ten of MESSAGE_BASE_BITS: 1023 is bits 0 to 9, and
// this one is bit 11, the value in access_bits[12]. Bit 10 (1024) has no name here. A new right
// must be one free bit; a number such as 3072 would stand for two at once, 1024 and 2048.
constexpr int RIGHT_NO_POST_LIMIT = 2048;
// Rights combine with |, but has_right then asks for either, not both: with RIGHT_NO_POST_LIMIT |
// RIGHT_LONG_EDITOR, which is 6144, a word holding just 4096 passes. To require both, call it once
// for each.
constexpr int RIGHT_LONG_EDITOR = 4096;
constexpr int RIGHT_NO_TIME_LIMIT = 8192;
// Bit 14, the highest below the sign bit of a 16-bit integer. A word with all fifteen bits is
// 32767. In 16 bits the next one, 32768, would make the word negative, and has_right takes a
// negative word as no rights at all.
constexpr int RIGHT_SYSOP = 16384;

// The values of input_mode: how the line input echoes and checks a line.
enum InputMode : int {
  // Zero, so a new state starts in this mode. The modes are single choices and not bits to
  // combine: 3 is the phone number mode, not 1 and 2 together, so test them with == and not with
  // &.
  INPUT_PLAIN = 0,
  INPUT_MASKED = 1,            // every character echoed as "_" (passwords)
  INPUT_NAME_PASSWORD = 2,     // "_" only after a ";": name;password typed ahead
  INPUT_PHONE_NUMBER = 3,      // a "-" after the third character
  INPUT_FILE_NAME = 4,         // 8.3 in capitals, the file-name set refused
};

// The values of refused_set: which element of refused_chars the line
// input refuses with the bell.
enum RefusedSet : int {
  // The numbers are indexes into refused_chars, a list of three. assign_first_values fills
  // elements 1 and 2 and does not touch 0, which is empty in a new state. A search in element 0
  // then finds nothing, so "no set" works like the other two. A further set needs a longer list as
  // well as a number here.
  REFUSE_NONE = 0,
  // This set leaves out the blank and "#", so a name of several words holds no refused character.
  // The hyphen and the dot are not in it either.
  REFUSE_NAME_CHARS = 1,
  // Built from the name set at start, so a character added there is refused in file names too.
  // A-B.TXT holds nothing from this set; A_B.TXT does, because of the underscore, and so does "A
  // B.TXT", because of the blank.
  REFUSE_FILE_NAME_CHARS = 2,
};

// The options and results of the prompt on screen, which the sysop's keys
// leave as they found them: the sysop's own prompts under F7 must not
// change the caller's. Not among them: key_code (the sysop key's own),
// force_upper (the sysop's Ctrl-U holds for every later prompt),
// one_key_mode (F1 at a one-key prompt turns it off, so the chat it asks
// for is not read a key at a time) and word_length (counted afresh at
// every line). Part of SESSION_STATE_FIELDS below, in the same X form.
#define PROMPT_FIELDS(X)                                                     \
  X(Text, reply)                                                             \
  X(Text, input_default)                                                     \
  X(int, show_default)                                                       \
  X(int, default_shown)                                                      \
  X(int, input_mode)                                                         \
  X(int, input_max)                                                          \
  X(int, refused_set)                                                        \
  X(int, upper_case)                                                         \
  X(int, capitalise_words)                                                   \
  X(int, quote_to_apostrophe)                                                \
  X(int, default_yes)                                                        \
  X(int, answer_yes)                                                         \
  X(int, answer_no)                                                          \
  X(int, bad_answer)

// X(type, name). Lists are "0..n" in the board's terms, so they hold n+1.
#define SESSION_STATE_FIELDS(X)                                              \
  /* lists of lines */                                                       \
  X(TextList<501>, editor_lines)                                             \
  X(TextList<51>, work_lines)                                                \
  X(TextList<28>, work_record)                                               \
  X(TextList<11>, work_record_tail)                                          \
  /* constant texts and tables */                                            \
  X(IntList<17>, access_bits)                                                \
  X(TextList<3>, refused_chars)                                              \
  X(TextList<2>, auto_pause_texts)                                           \
  X(TextList<5>, protocol_names)                                             \
  X(TextList<5>, protocol_receive_options)                                   \
  X(TextList<5>, protocol_send_options)                                      \
  X(int, true_value)                                                         \
  X(int, false_value)                                                        \
  X(Text, crlf)                                                              \
  X(Text, crlf_twice)                                                        \
  X(Text, one_blank)                                                         \
  X(Text, esc_bracket)                                                       \
  X(Text, quote_char)                                                        \
  X(Text, shutdown_key)                                                      \
  X(Text, yes_word)                                                          \
  X(Text, no_word)                                                           \
  X(Text, too_short_tail)                                                    \
  X(Text, message_word)                                                      \
  X(Text, access_text)                                                       \
  X(Text, access_letters)                                                    \
  X(Text, month_names)                                                       \
  X(int, log_keep_lines)                                                     \
  X(Text, editor_line_limit)                                                 \
  X(Text, initial_last_caller)                                               \
  /* colour-dependent texts */                                               \
  X(TextList<19>, colours)                                                   \
  X(Text, display_ext)                                                       \
  X(Text, rule_char)                                                         \
  X(Text, local_cursor)                                                      \
  X(Text, backspace_local)                                                   \
  X(Text, backspace_remote)                                                  \
  X(Text, aborted_text)                                                      \
  X(Text, name_too_text)                                                     \
  X(Text, correct_prompt)                                                    \
  X(Text, yes_no_suffix)                                                     \
  X(Text, no_yes_suffix)                                                     \
  X(Text, too_short_text)                                                    \
  X(TextList<4>, header_labels)                                              \
  /* configuration (BoardConfig) */                                          \
  X(TextList<61>, board_settings)                                            \
  X(TextList<13>, board_paths)                                               \
  X(TextList<16>, section_dirs)                                              \
  X(TextList<8>, board_programs)                                             \
  X(TextList<29>, base_names)                                                \
  X(TextList<16>, section_names)                                             \
  X(TextList<28>, user_field_labels)                                         \
  X(IntList<28>, user_field_min)                                             \
  X(IntList<28>, user_field_max)                                             \
  X(TextList<9>, transfer_field_labels)                                      \
  X(IntList<9>, transfer_field_min)                                          \
  X(IntList<9>, transfer_field_max)                                          \
  X(TextList<13>, stat_labels)                                               \
  X(TextList<16>, right_names)                                               \
  X(TextList<17>, board_texts)                                               \
  X(TextList<10>, computer_types)                                            \
  X(int, computer_type_count)                                                \
  X(int, section_count)                                                      \
  X(int, port_number)                                                        \
  X(Text, com_device)                                                        \
  X(int, uart_lsr_port)                                                      \
  X(int, uart_mcr_port)                                                      \
  X(int, uart_msr_port)                                                      \
  X(int, carrier_bits)                                                       \
  X(int, screen_lines)                                                       \
  X(int, page_sound)                                                         \
  X(int, max_messages)                                                       \
  X(IntList<16>, posts_left)                                                 \
  X(int, alias_base)                                                         \
  X(Text, page_window_start)                                                 \
  X(Text, page_window_end)                                                   \
  X(int, new_user_level_value)                                               \
  X(int, new_user_transfer_value)                                            \
  /* section 1 item 17 holds Y: read by no program of the board, only */     \
  /* passed on to the outside programs with the state */                     \
  X(int, outside_program_flag)                                               \
  /* the caller on line */                                                   \
  X(Text, caller_name)                                                       \
  X(int, caller_record_number)                                               \
  X(TextList<28>, caller_lines)                                              \
  X(IntList<11>, last_read)                                                  \
  X(TextList<11>, last_read_lines)                                           \
  X(int, access_word)                                                        \
  X(int, transfer_access)                                                    \
  X(int, time_limit)                                                         \
  X(int, minutes_before)                                                     \
  X(double, transfer_ratio)                                                  \
  X(int, auto_pause)                                                         \
  X(int, protocol)                                                           \
  X(int, ansi_mode)                                                          \
  X(int, local_session)                                                      \
  X(int, sysop_session)                                                      \
  X(int, new_caller)                                                         \
  X(int, in_name_prompt)                                                     \
  X(int, chat_requested)                                                     \
  X(int, sysop_chat)                                                         \
  X(Text, mail_recipient)                                                    \
  /* the clock of the call */                                                \
  X(double, session_start)                                                   \
  X(double, timer_carry)                                                     \
  X(double, call_start_monotonic)                                            \
  X(int, online_seconds)                                                     \
  X(int, last_key_seconds)                                                   \
  X(int, key_timeout)                                                        \
  X(int, halted_seconds)                                                     \
  X(int, minutes_used)                                                       \
  X(int, minutes_left)                                                       \
  X(int, time_exceeded)                                                      \
  X(int, orderly_logoff)                                                     \
  X(int, call_minutes)                                                       \
  X(Text, today)                                                             \
  X(Text, time_now)                                                          \
  X(Text, logon_time_text)                                                   \
  X(Text, logon_clock)                                                       \
  X(Text, prompt_prefix)                                                     \
  X(Text, hours_word)                                                        \
  X(Text, minutes_word)                                                      \
  X(Text, clock_minutes)                                                     \
  X(Text, clock_seconds)                                                     \
  X(int, chat_active)                                                        \
  X(int, chat_ended)                                                         \
  X(int, chat_start_seconds)                                                 \
  X(int, message_start_seconds)                                              \
  /* output state */                                                         \
  X(int, line_count)                                                         \
  X(int, page_length)                                                        \
  X(int, output_aborted)                                                     \
  X(int, next_message_pressed)                                               \
  X(int, next_message_allowed)                                               \
  X(int, status_line_shown)                                                  \
  X(int, centre_pad)                                                         \
  X(int, carrier_present)                                                    \
  X(int, line_cps)                                                           \
  /* input options and results */                                            \
  PROMPT_FIELDS(X)                                                           \
  X(int, key_code)                                                           \
  X(int, force_upper)                                                        \
  X(int, one_key_mode)                                                       \
  X(int, word_length)                                                        \
  /* hand-over, errors and work fields */                                    \
  X(int, entry_code)                                                         \
  X(int, last_error)                                                         \
  X(Text, file_name)                                                         \
  X(Text, scratch_text)                                                      \
  X(Text, work_text)                                                         \
  X(int, loop_index)                                                         \
  X(Text, lookup_name)                                                       \
  X(int, scan_record_number)                                                 \
  /* fields of single features */                                            \
  X(TextList<14>, status_texts)                                              \
  X(RealList<13>, status_values)                                             \
  X(int, mailbox_count)                                                      \
  X(int, mailbox_total)                                                      \
  X(TextList<51>, mailbox_files)                                             \
  X(TextList<51>, mailbox_list_lines)                                        \
  X(IntList<51>, mail_marked)                                                \
  X(Text, mail_subject)                                                      \
  X(int, mail_reply_mode)                                                    \
  X(int, message_reply_mode)                                                 \
  X(int, delete_all_mail)                                                    \
  X(int, saved_auto_pause)                                                   \
  X(int, editor_max_lines)                                                   \
  X(int, current_base)                                                       \
  X(int, current_section)                                                    \
  X(int, all_sections)                                                       \
  X(int, heading_done)                                                       \
  X(TextList<9>, transfer_lines)                                             \
  X(double, since_date)                                                      \
  X(Text, search_text)                                                       \
  X(Text, transfer_log_tag)                                                  \
  X(int, rezip_count)                                                        \
  X(int, page_count)                                                         \
  X(int, name_was_partial)                                                   \
  X(TextList<11>, base_dirs)                                                 \
  X(IntList<11>, high_numbers)                                               \
  X(int, new_only)                                                           \
  X(int, all_bases)                                                          \
  X(int, continuous_read)                                                    \
  X(int, reference_mode)                                                     \
  X(int, reading_backwards)                                                  \
  X(Text, message_to)                                                        \
  X(Text, message_sender)                                                    \
  X(int, current_number)                                                     \
  X(int, high_number)                                                        \
  X(int, low_number)                                                         \
  X(int, new_count)                                                          \
  X(int, reference_number)                                                   \
  X(int, reply_list_start)                                                   \
  X(Text, reply_list)                                                        \
  X(int, resume_number)                                                      \
  X(int, move_target)                                                        \
  /* fields added by later features go above this line */

struct SessionState {
// X(IntList<11>, last_read) becomes IntList<11> last_read{};. The braces set numbers to 0 and
// texts to empty, list elements included; without them the numbers of a local or newly allocated
// state could be indeterminate. The order of the list is the order of the members and of the
// serialised bytes, so moving a line changes both. The record is large, with 501 texts in
// editor_lines alone, so a temporary one is better on the heap, as in deserialize_state.
#define TW_DECLARE_FIELD(type, name) type name{};
  SESSION_STATE_FIELDS(TW_DECLARE_FIELD)
#undef TW_DECLARE_FIELD
};

// Calls f(name, field) for every field, in declaration order.
template <class State, class F> void visit_fields(State& s, F&& f) {
// X(int, protocol) becomes f("protocol", s.protocol);. The field types differ from call to call,
// so f must be generic, for example a lambda with an auto& parameter. State is deduced: a const
// state gives const fields, so the same walk serves for writing and for reading. What f returns is
// dropped and the walk cannot be stopped, so a visitor that can fail has to remember it, as Reader
// does in ok.
#define TW_VISIT_FIELD(type, name) f(#name, s.name);
  SESSION_STATE_FIELDS(TW_VISIT_FIELD)
#undef TW_VISIT_FIELD
}

// An element of the colour table.
inline const Text& colour(const SessionState& s, Colour c) { return s.colours[static_cast<std::size_t>(c)]; }

// The elements of work_lines with fixed second roles.
inline Text& download_size_text(SessionState& s) { return s.work_lines[2]; }
// A reference into the state: assigning to it changes work_lines, and the value goes along when
// the state is handed over. Code that uses work_lines as work space must keep off elements 2 and
// 48 to 50 while these values are still needed, since clearing the whole list loses them.
inline Text& saved_filename(SessionState& s) { return s.work_lines[48]; }
// Needs a state that may be changed; unlike colour, it cannot be called with a const SessionState.
// The reference must not outlive the state it points into.
inline Text& extracted_member(SessionState& s) { return s.work_lines[49]; }
// Element 50 is the last of TextList<51>. If that list is ever made shorter, the fixed indexes
// used here have to move with it, because [] does not check the range.
inline Text& archive_path(SessionState& s) { return s.work_lines[50]; }

// TARNWAVE's first values (every start but the sign-up entry).
void assign_first_values(SessionState& s);

// Rights tests: a negative access word (an application awaiting
// validation) opens nothing.
inline bool has_right(int access_word, int bits) {
  // One shared bit is enough: word 5 with MESSAGE_BASE_BITS gives 5 and so true, although only two
  // of the ten bits are set. The sign test matters because -1 has every bit set, and the & alone
  // would then grant every right, RIGHT_SYSOP included. With bits of 0 the answer is false for any
  // word, so 0 cannot be used to mean "no right needed".
  return access_word >= 0 && (access_word & bits) != 0;
}

}  // namespace tw
