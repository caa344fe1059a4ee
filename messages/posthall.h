// POSTHALL: the message area. Ten message bases of one text file per
// message under the message root, INDEX.MSB handing out the numbers, the
// menu with its base list, posting and public replies, the reading loop
// with its modes and read prompt, threads, deletes and moves, the
// off-line packet with the protocol menu, and the reverse header scan.
//
// The reading commands pass control from step to step (set-up, loop head,
// display, read prompt, next number, next base) through ReadStep values
// that run_reading dispatches, so a long read never deepens the stack.
// Routines that "never return" end in a control transfer (a hand-over or
// the hang-up sequence).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/protocol_driver.h"
#include "core/session.h"

namespace tw {

constexpr int MESSAGE_BASES = 10;
constexpr int PRIVATE_BASE = 10;
// The highest number a base can give out.
constexpr int HIGHEST_MESSAGE_NUMBER = 32767;

// POSTHALL's own values: zero whenever POSTHALL starts.
struct MessageArea {
  int personal_only = 0;
  int offline_mode = 0;
  std::array<int, MESSAGE_BASES + 1> saved_last_read{};
  Text packet_name;
  int packet_banner_shown = 0;
  int packet_has_messages = 0;
  int last_scanned_base = 0;
  // The lines of the message the reading loop has open (its data file 2).
  std::vector<Text> open_message;
};

// Where the reading goes next.
enum class ReadStep {
  SetUp,          // start_reading for current_base
  LoopHead,       // reading_loop from its first step
  LoopHeadFrom3,  // reading_loop without the bound checks (O, #, resume)
  ReadPrompt,     // run_read_prompt
  NextNumber,     // advance_to_next_message
  NextBase,       // scan_next_base
  MenuTop,        // the menu's loop top: the read is over
};

// ---- message-base files ------------------------------------------------

// "00023"
Text five_digit_number(int n);
// message_root + base_dirs(base) + "\MSG" + five digits
Text message_path(const Session& s, int base, int number);
Text message_index_path(const Session& s);
// high_numbers(1..10) from INDEX.MSB. An index that is missing, short or
// not numbers is rebuilt from the message files present (with a line in
// ERROR.LOG unless a new board simply has none yet). False only when it
// cannot be read at all.
bool load_message_index(Session& s);
// The next free number of `base`, INDEX.MSB left as it is: 0 when the
// base is full or the index cannot be read. Skips a number whose file is
// there all the same, so no message is ever written over.
int next_message_number(Session& s, int base);
// INDEX.MSB takes `number` as the base's highest: 0, or the error number
// (nothing changed then).
int record_message_number(Session& s, int base, int number);
// next_message_number recorded at once, through the error trap.
int give_out_message_number(Session& s, int base);
void append_reply_entry(Session& s, const Text& file, int number);
void delete_expired_message(Session& s, int base);
void append_move_note(Session& s, const Text& file, const Text& note);

// Values read back from a message file.
// The numeric value of the last six characters of the subject line; 0
// when they do not start with a digit or name no message number.
int reference_number_of(const Text& subject_line);
// 1-based position in the message's last line of the "#" that starts the
// reply entries the board wrote there (0: none).
int reply_list_position(const std::vector<Text>& lines);
// The value of the first line that begins with the header label ("From: ",
// "Subj: "); empty when there is none.
Text header_value(const std::vector<Text>& lines, const Text& label);
// The alias rule: the current base carries aliases.
bool in_alias_base(const Session& s);
bool may_use_base(const Session& s, int base);

// ---- the menu ------------------------------------------------------------

// The program body: arms the error trap, wires the sysop keys and the
// log-off mail, and runs the menu for ever.
[[noreturn]] void start_message_area(Session& s, MessageArea& m);
void message_menu_top(Session& s, MessageArea& m);
// The prompt and one command; returns when the loop top follows.
void run_message_menu(Session& s, MessageArea& m);
void show_base_list(Session& s);
void toggle_message_auto_pause(Session& s);

// ---- posting -------------------------------------------------------------

void post_message(Session& s);
// The whole public reply to the message being read: header, editor and
// save, the header asked again after No (message_to and
// message_reply_mode set by the caller).
void post_reply(Session& s);
// 0 when the save is over (saved, or refused with the caller told); else
// the error number of a message that could not be written: the text stays
// in the editor buffer and no number is spent.
int save_message(Session& s);

// ---- reading -------------------------------------------------------------

// Runs a read from `step` until the menu's loop top follows.
void run_reading(Session& s, MessageArea& m, ReadStep step);
ReadStep start_reading(Session& s, MessageArea& m);
ReadStep reading_loop(Session& s, MessageArea& m, bool from_step_3);
ReadStep show_message(Session& s, MessageArea& m);
ReadStep advance_to_next_message(Session& s, MessageArea& m);
ReadStep scan_next_base(Session& s, MessageArea& m);
ReadStep run_read_prompt(Session& s, MessageArea& m);
// read_count and reads_today as the counters keep them.
void count_read(Session& s);
void count_read_today(Session& s);

// ---- threads, deletes and moves ------------------------------------------

void read_thread(Session& s);
void delete_own_message(Session& s);
void delete_or_privatise_message(Session& s);
void move_message(Session& s);

// ---- off-line packet and protocol ------------------------------------------

// zip_name_prefix's first four letters and "MSGS".
Text offline_packet_name(const Session& s);
// A packet that will not be sent: collection off, its text file gone and
// the last-read pointers as they were at Z.
void abandon_packet(Session& s, MessageArea& m);
void show_packet_banner(Session& s, MessageArea& m);
Text packet_text_path(const Session& s, const MessageArea& m);
// Adds the open message to the packet's text file. False when it could
// not be written (a full disk, say): ERROR.LOG is told, the caller reads
// that no packet was made and the packet is abandoned.
bool append_to_packet(Session& s, MessageArea& m);
void send_offline_packet(Session& s, MessageArea& m);
// POSTHALL's protocol menu: cleared, confirmed, until a Yes or Abort.
// The DriverCommand, the send and the download time are the board's
// (core/protocol_driver.h).
void choose_protocol(Session& s);
// Prints the "DL Time" line for download_size_text bytes.
void estimate_download_time(Session& s);

// ---- reverse header scan -----------------------------------------------------

// Lists the headers newest first; returns the step the scan ends in (the
// forward read's set-up).
ReadStep scan_headers_reverse(Session& s);
// The list line of one message.
Text header_scan_line(int number, const Text& subject, const Text& date);

}  // namespace tw
