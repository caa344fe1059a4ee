// Named items of the board configuration (WAVECFG.DAT): each is an
// element of one of the section arrays of the session state.
#pragma once

#include "core/session_state.h"

namespace tw {

// Section 1: board_settings
inline Text& com_port_setting(SessionState& s) { return s.board_settings[1]; }
// The accessors come in pairs. The plain one returns a reference that can be assigned through, and
// the const one lets code holding a const SessionState read the same element, so a new item needs
// both with the same index. Neither makes a copy: a caller that needs the old value across a new
// load must copy it first. An assignment changes this text alone. A value derived from it at load
// time, held in another field, stays as it was.
inline const Text& com_port_setting(const SessionState& s) { return s.board_settings[1]; }
inline Text& modem_reset_command(SessionState& s) { return s.board_settings[2]; }
inline const Text& modem_reset_command(const SessionState& s) { return s.board_settings[2]; }
inline Text& modem_init_command(SessionState& s) { return s.board_settings[3]; }
inline const Text& modem_init_command(const SessionState& s) { return s.board_settings[3]; }
inline Text& modem_answer_command(SessionState& s) { return s.board_settings[4]; }
inline const Text& modem_answer_command(const SessionState& s) { return s.board_settings[4]; }
// run_daily_event sends this with a CR added, in one write, before it hands over to NIGHTRUN, and
// skips it when port_number is 0 or less. The setting therefore holds the bare command without a
// line end of its own.
inline Text& modem_busy_command(SessionState& s) { return s.board_settings[5]; }
inline const Text& modem_busy_command(const SessionState& s) { return s.board_settings[5]; }
inline Text& modem_hangup_command(SessionState& s) { return s.board_settings[6]; }
inline const Text& modem_hangup_command(const SessionState& s) { return s.board_settings[6]; }
inline Text& modem_escape_command(SessionState& s) { return s.board_settings[7]; }
inline const Text& modem_escape_command(const SessionState& s) { return s.board_settings[7]; }
// Kept as text like every item here, so code that calculates with it has to convert it first. A
// load refuses a file whose line speed is no number, but an assignment through this reference
// passes no such check.
inline Text& line_speed(SessionState& s) { return s.board_settings[8]; }
inline const Text& line_speed(const SessionState& s) { return s.board_settings[8]; }
inline Text& minimum_speed(SessionState& s) { return s.board_settings[9]; }
inline const Text& minimum_speed(const SessionState& s) { return s.board_settings[9]; }
inline Text& carrier_mask_setting(SessionState& s) { return s.board_settings[10]; }
inline const Text& carrier_mask_setting(const SessionState& s) { return s.board_settings[10]; }
// The index jumps from 10 to 12 because the number is the item's fixed place in its section, not a
// running count of the accessors. Closing such a gap by renumbering would make every later name
// read another item's text.
inline Text& screen_lines_setting(SessionState& s) { return s.board_settings[12]; }
inline const Text& screen_lines_setting(const SessionState& s) { return s.board_settings[12]; }
inline Text& screen_width_setting(SessionState& s) { return s.board_settings[13]; }
inline const Text& screen_width_setting(const SessionState& s) { return s.board_settings[13]; }
inline Text& page_sound_setting(SessionState& s) { return s.board_settings[15]; }
inline const Text& page_sound_setting(const SessionState& s) { return s.board_settings[15]; }
// Screen code such as check_page_break tests the separate number ansi_mode, not this text, so
// assigning here does not by itself switch the colours of a running session.
inline Text& ansi_setting(SessionState& s) { return s.board_settings[16]; }
inline const Text& ansi_setting(const SessionState& s) { return s.board_settings[16]; }
inline Text& new_user_ratio(SessionState& s) { return s.board_settings[18]; }
inline const Text& new_user_ratio(const SessionState& s) { return s.board_settings[18]; }
inline Text& new_user_level(SessionState& s) { return s.board_settings[19]; }
inline const Text& new_user_level(const SessionState& s) { return s.board_settings[19]; }
inline Text& new_user_transfer_level(SessionState& s) { return s.board_settings[20]; }
inline const Text& new_user_transfer_level(const SessionState& s) { return s.board_settings[20]; }
inline Text& new_user_time_limit(SessionState& s) { return s.board_settings[21]; }
inline const Text& new_user_time_limit(const SessionState& s) { return s.board_settings[21]; }
inline Text& online_update_switch(SessionState& s) { return s.board_settings[23]; }
inline const Text& online_update_switch(const SessionState& s) { return s.board_settings[23]; }
inline Text& show_free_space(SessionState& s) { return s.board_settings[24]; }
inline const Text& show_free_space(const SessionState& s) { return s.board_settings[24]; }
inline Text& chat_log_switch(SessionState& s) { return s.board_settings[29]; }
inline const Text& chat_log_switch(const SessionState& s) { return s.board_settings[29]; }
inline Text& auto_validate(SessionState& s) { return s.board_settings[30]; }
inline const Text& auto_validate(const SessionState& s) { return s.board_settings[30]; }
// A load refuses a level that is negative or holds the sysop right. The accessor itself checks
// nothing, so code that assigns a level here must keep to the same rule.
inline Text& auto_validate_level(SessionState& s) { return s.board_settings[31]; }
inline const Text& auto_validate_level(const SessionState& s) { return s.board_settings[31]; }
inline Text& graffiti_level(SessionState& s) { return s.board_settings[33]; }
inline const Text& graffiti_level(const SessionState& s) { return s.board_settings[33]; }
inline Text& local_logon_key(SessionState& s) { return s.board_settings[34]; }
inline const Text& local_logon_key(const SessionState& s) { return s.board_settings[34]; }
inline Text& local_sysop_key(SessionState& s) { return s.board_settings[35]; }
inline const Text& local_sysop_key(const SessionState& s) { return s.board_settings[35]; }
inline Text& zip_name_prefix(SessionState& s) { return s.board_settings[36]; }
inline const Text& zip_name_prefix(const SessionState& s) { return s.board_settings[36]; }
inline Text& alias_base_setting(SessionState& s) { return s.board_settings[37]; }
inline const Text& alias_base_setting(const SessionState& s) { return s.board_settings[37]; }
inline Text& page_limit(SessionState& s) { return s.board_settings[38]; }
inline const Text& page_limit(const SessionState& s) { return s.board_settings[38]; }
inline Text& callback_policy(SessionState& s) { return s.board_settings[40]; }
inline const Text& callback_policy(const SessionState& s) { return s.board_settings[40]; }
inline Text& directory_listing_switch(SessionState& s) { return s.board_settings[41]; }
inline const Text& directory_listing_switch(const SessionState& s) { return s.board_settings[41]; }
// One text holds both ends of the paging hours. split_page_hours takes it apart into a start and
// an end, so a changed value must keep the form which that function splits.
inline Text& page_hours(SessionState& s) { return s.board_settings[42]; }
inline const Text& page_hours(const SessionState& s) { return s.board_settings[42]; }

// Section 2: board_paths
inline Text& board_dir(SessionState& s) { return s.board_paths[1]; }
// Stored without a closing backslash, since users add their own: append_error_log turns C:\BOARD
// into C:\BOARD\ERROR.LOG. When the setting is empty it uses plain ERROR.LOG, which lands in the
// current directory.
inline const Text& board_dir(const SessionState& s) { return s.board_paths[1]; }
inline Text& text_dir(SessionState& s) { return s.board_paths[2]; }
inline const Text& text_dir(const SessionState& s) { return s.board_paths[2]; }
// The root alone is not a message base's directory: message_base_dir_name supplies the rest of the
// path, including the backslash between the two parts.
inline Text& message_root(SessionState& s) { return s.board_paths[3]; }
inline const Text& message_root(const SessionState& s) { return s.board_paths[3]; }
inline Text& mail_dir(SessionState& s) { return s.board_paths[4]; }
inline const Text& mail_dir(const SessionState& s) { return s.board_paths[4]; }
inline Text& work_dir(SessionState& s) { return s.board_paths[5]; }
inline const Text& work_dir(const SessionState& s) { return s.board_paths[5]; }
// Items 6 and 7 have no accessor here, so the index goes from 5 to 8.
inline Text& mail_zip_dir(SessionState& s) { return s.board_paths[8]; }
inline const Text& mail_zip_dir(const SessionState& s) { return s.board_paths[8]; }
inline Text& no_charge_dir(SessionState& s) { return s.board_paths[9]; }
inline const Text& no_charge_dir(const SessionState& s) { return s.board_paths[9]; }
inline Text& chat_log_dir(SessionState& s) { return s.board_paths[10]; }
inline const Text& chat_log_dir(const SessionState& s) { return s.board_paths[10]; }

// The message bases: base i lives in message_root + "\MB" + i.
constexpr int MESSAGE_BASE_COUNT = 10;
// Gives just the tail of the path, with its leading backslash and the number unpadded: base 3
// gives \MB3, and with the root C:\MSG the directory is C:\MSG\MB3. The number is used as passed,
// so keeping it within the board's bases is the caller's part.
inline Text message_base_dir_name(int base) { return "\\MB" + std::to_string(base); }

// Section 4: board_programs
inline Text& event_file(SessionState& s) { return s.board_programs[1]; }
// run_daily_event decides by this file's existence alone. If it is missing or the setting is
// empty, last_error becomes 53 and TARNWAVE starts afresh, before the busy command is sent. If it
// is there, NIGHTRUN starts.
inline const Text& event_file(const SessionState& s) { return s.board_programs[1]; }
inline Text& protocol_driver(SessionState& s) { return s.board_programs[2]; }
inline const Text& protocol_driver(const SessionState& s) { return s.board_programs[2]; }
inline Text& startup_command(SessionState& s) { return s.board_programs[3]; }
inline const Text& startup_command(const SessionState& s) { return s.board_programs[3]; }
inline Text& logon_message_program(SessionState& s) { return s.board_programs[4]; }
inline const Text& logon_message_program(const SessionState& s) { return s.board_programs[4]; }
inline Text& logon_message_file(SessionState& s) { return s.board_programs[5]; }
inline const Text& logon_message_file(const SessionState& s) { return s.board_programs[5]; }
inline Text& logoff_message_program(SessionState& s) { return s.board_programs[6]; }
inline const Text& logoff_message_program(const SessionState& s) { return s.board_programs[6]; }
// Item 7 is the last that section 4 can hold. An eighth needs a higher SECTION_CAPACITY entry in
// config.h and an array with an element 8.
inline Text& logoff_message_file(SessionState& s) { return s.board_programs[7]; }
inline const Text& logoff_message_file(const SessionState& s) { return s.board_programs[7]; }

// Section 11: board_texts
inline Text& guest_name(SessionState& s) { return s.board_texts[1]; }
inline const Text& guest_name(const SessionState& s) { return s.board_texts[1]; }
inline Text& sysop_name(SessionState& s) { return s.board_texts[2]; }
inline const Text& sysop_name(const SessionState& s) { return s.board_texts[2]; }
inline Text& board_name(SessionState& s) { return s.board_texts[3]; }
inline const Text& board_name(const SessionState& s) { return s.board_texts[3]; }
inline Text& default_city(SessionState& s) { return s.board_texts[4]; }
inline const Text& default_city(const SessionState& s) { return s.board_texts[4]; }
inline Text& default_state(SessionState& s) { return s.board_texts[5]; }
inline const Text& default_state(const SessionState& s) { return s.board_texts[5]; }
// Has to read well in two places. For error 53 the display code prints the quoted file name, a
// blank and then this text; for error 64, a bad name, it prints this text alone.
inline Text& not_found_text(SessionState& s) { return s.board_texts[6]; }
inline const Text& not_found_text(const SessionState& s) { return s.board_texts[6]; }
inline Text& name_prompt(SessionState& s) { return s.board_texts[7]; }
inline const Text& name_prompt(const SessionState& s) { return s.board_texts[7]; }
inline Text& goodbye_text(SessionState& s) { return s.board_texts[8]; }
inline const Text& goodbye_text(const SessionState& s) { return s.board_texts[8]; }
// After the wait, check_page_break wipes the prompt by sending one backspace sequence for each
// char of this text: 10 chars, 10 backspaces. It should therefore hold plain one-column
// characters. A colour code inside it would be counted too, and the cursor would go back too far.
// The colours are added around the prompt by the caller instead.
inline Text& more_prompt(SessionState& s) { return s.board_texts[9]; }
inline const Text& more_prompt(const SessionState& s) { return s.board_texts[9]; }
inline Text& logoff_prompt(SessionState& s) { return s.board_texts[10]; }
inline const Text& logoff_prompt(const SessionState& s) { return s.board_texts[10]; }
inline Text& invalid_text(SessionState& s) { return s.board_texts[11]; }
inline const Text& invalid_text(const SessionState& s) { return s.board_texts[11]; }
inline Text& default_subject(SessionState& s) { return s.board_texts[12]; }
inline const Text& default_subject(const SessionState& s) { return s.board_texts[12]; }
inline Text& public_to_name(SessionState& s) { return s.board_texts[13]; }
inline const Text& public_to_name(const SessionState& s) { return s.board_texts[13]; }
inline Text& new_caller_subject(SessionState& s) { return s.board_texts[14]; }
inline const Text& new_caller_subject(const SessionState& s) { return s.board_texts[14]; }
inline Text& need_full_name_text(SessionState& s) { return s.board_texts[15]; }
inline const Text& need_full_name_text(const SessionState& s) { return s.board_texts[15]; }
// Item 16 fills section 11 to its capacity, and as the index is the item number, the array needs
// at least 17 elements, with element 0 not used by these accessors.
inline Text& prompt_tail(SessionState& s) { return s.board_texts[16]; }
inline const Text& prompt_tail(const SessionState& s) { return s.board_texts[16]; }

}  // namespace tw
