// The reading loop: the set-up of a read in the current base, the walk
// from number to number inside the kept window, the last-read pointers,
// the personal filter, the hand-off to the off-line packet, the display
// of one message and the step to the next base.
#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "messages/posthall.h"
#include "messages/posthall_internal.h"

namespace tw {

using namespace posthall;

namespace {

// A reference into the saved pointers, so assigning to it moves the pointer itself. It follows
// current_base, and means another slot once scan_next_base has stepped on.
int& last_read_here(Session& s) { return s.st.last_read[static_cast<std::size_t>(s.st.current_base)]; }

void end_call_without_carrier(Session& s) {
  check_carrier(s);
  if (!s.st.carrier_present) end_call(s);
}

// Opens the message at current_number as the loop's data file.
bool open_current_message(Session& s, MessageArea& m) {
  // The path outlives the open lines: a public reply adds its entry to this file, and a private
  // reply hands it to the editor. It must therefore name the message on screen.
  s.replied_message_file = message_path(s, s.st.current_base, s.st.current_number);
  m.open_message.clear();
  s.st.last_error = 0;
  s.st.file_name = s.replied_message_file;
  return open_file_for_input(s, m.open_message);
}

// The value of a header line: from its seventh character.
Text header_value(const Text& line) { return line.size() > 6 ? line.substr(6) : Text(); }

// A saved message starts with an empty line, so its "To  : " line is the second one.
bool addressed_to_caller(const Session& s, const std::vector<Text>& lines) {
  const Text to = lines.size() >= 2 ? header_value(lines[1]) : Text();
  return to == s.st.caller_name || to == public_to_name(s.st);
}

// The subject as the default of a reply: cut before its first " (".
Text reply_subject(const Text& subject) {
  const auto cut = subject.find(" (");
  // "Fishing (Reference is 00012)" gives "Fishing", so the reference a new reply adds does not
  // pile up on the old one. A subject that begins with " (" is kept whole, as the cut would leave
  // nothing.
  return cut == Text::npos || cut == 0 ? subject : subject.substr(0, cut);
}

}  // namespace

void count_read(Session& s) { raise_record_counter(s, UserLine::ReadCount); }
void count_read_today(Session& s) { s.st.status_values[StatusLine::ReadsToday] += 1; }

void run_reading(Session& s, MessageArea& m, ReadStep step) {
  for (;;) {
    switch (step) {
      case ReadStep::SetUp:
        step = start_reading(s, m);
        break;
      case ReadStep::LoopHead:
        step = reading_loop(s, m, false);
        break;
      case ReadStep::LoopHeadFrom3:
        step = reading_loop(s, m, true);
        break;
      case ReadStep::ReadPrompt:
        step = run_read_prompt(s, m);
        break;
      case ReadStep::NextNumber:
        step = advance_to_next_message(s, m);
        break;
      case ReadStep::NextBase:
        step = scan_next_base(s, m);
        break;
      case ReadStep::MenuTop:
        return;
    }
  }
}

ReadStep start_reading(Session& s, MessageArea& m) {
  auto& st = s.st;
  const Text& name = current_base_name(s);
  if (m.offline_mode) show_packet_banner(s, m);
  if (!m.offline_mode && st.new_only)
    print_line(s, st.crlf + bright_cyan(s) + "Checking for NEW " + name + " messages");
  if (!st.new_only) print_line(s, st.crlf + bright_white(s) + "Forward" + " Message" + " Read Mode" + st.crlf);
  flush_input(s);
  if (!load_message_index(s)) st.high_numbers = {};
  st.high_number = st.high_numbers[static_cast<std::size_t>(st.current_base)];
  st.low_number = std::max(1, st.high_number - st.max_messages + 1);
  // A pointer past the highest number (saved by a reference read that
  // followed digits in a subject) would hide every later message.
  if (last_read_here(s) > st.high_number) last_read_here(s) = st.high_number;

  if (st.new_only) {
    st.current_number = last_read_here(s) + 1;
    st.new_count = std::min(st.high_number - last_read_here(s), st.max_messages);
    if (st.new_count < 1) {
      print_line(s, st.crlf + bright_red(s) + "No NEW " + name + " messages");
      return st.all_bases ? ReadStep::NextBase : ReadStep::MenuTop;
    }
    if (!m.offline_mode) {
      print_text(s, st.crlf + normal_white(s) + plain_number(st.new_count) + " NEW " + name + " message");
      print_line(s, st.new_count == 1 ? ": " : "s: ");
    } else {
      print_line(s, st.crlf + bright_yellow(s) + "Adding" + number_as_printed(st.new_count) + " " + name + " messages");
      m.packet_has_messages = TRUE_FLAG;
    }
    return ReadStep::LoopHead;
  }

  print_line(s, bright_cyan(s) + "Low" + " Message" + " # is" + number_as_printed(st.low_number) + " - High" +
                    " Message" + " # is" + number_as_printed(st.high_number));
  if (last_read_here(s) < st.low_number) last_read_here(s) = st.low_number;
  print_text(s, st.crlf + bright_yellow(s) + "Start at" + " Message" + " # " + bright_cyan(s) + prompt_tail(st) + " ");
  const auto digits = ask_digits(
      s, {.max = 5, .preset = plain_number(last_read_here(s)), .upper = true, .refused = REFUSE_FILE_NAME_CHARS});
  // Five digits at most: anything past the end of the base ends the read.
  st.current_number = digits ? static_cast<int>(text_value(digits->substr(0, 5))) : 0;
  return st.current_number == 0 ? ReadStep::MenuTop : ReadStep::LoopHead;
}

ReadStep reading_loop(Session& s, MessageArea& m, bool from_step_3) {
  auto& st = s.st;
  for (;;) {
    if (!from_step_3) {
      if (st.current_number > st.high_number) {
        if (!m.offline_mode)
          print_line(s, st.crlf + bright_green(s) + "End of " + current_base_name(s) + " messages.");
        return st.all_bases ? ReadStep::NextBase : ReadStep::MenuTop;
      }
      if (st.low_number > st.current_number) {
        st.reading_backwards = FALSE_FLAG;
        st.current_number = st.low_number;
      }
    }
    from_step_3 = false;
    if (!may_use_base(s, st.current_base)) {
      // Access to the base taken away during the read.
      show_access_denied(s);
      if (m.offline_mode) abandon_packet(s, m);
      return ReadStep::MenuTop;
    }
    st.reply_list_start = 0;
    const bool opened = open_current_message(s, m);
    end_call_without_carrier(s);
    if (last_read_here(s) < st.current_number && st.current_number <= st.high_number)
      last_read_here(s) = st.current_number;
    if (!opened && st.reading_backwards) {
      st.current_number -= 1;
      continue;
    }
    st.reading_backwards = FALSE_FLAG;
    if (!opened) {
      // A number without a file is passed over: no read to count.
      st.current_number += 1;
      continue;
    }
    if (m.personal_only && !st.reference_mode) {
      if (addressed_to_caller(s, m.open_message)) {
        count_read_today(s);
      } else {
        count_read(s);
        m.open_message.clear();
        end_call_without_carrier(s);
        st.current_number += 1;
        continue;
      }
    }
    if (m.offline_mode) {
      if (!append_to_packet(s, m)) return ReadStep::MenuTop;
      count_read(s);
      return ReadStep::NextNumber;
    }
    return show_message(s, m);
  }
}

ReadStep show_message(Session& s, MessageArea& m) {
  auto& st = s.st;
  const std::vector<Text>& lines = m.open_message;
  print_line(s, st.crlf + bright_magenta(s) + current_base_name(s) + " Message #" + number_as_printed(st.current_number) +
                    " of" + number_as_printed(st.high_number) + bright_yellow(s));
  flush_input(s);
  st.next_message_allowed = TRUE_FLAG;
  st.line_count = 4;

  std::size_t next = 0;
  while (next < lines.size()) {
    const Text& line = lines[next++];
    print_line(s, screen_safe_text(line));
    if (line.compare(0, 6, "From: ") == 0) break;
  }
  // Sender and subject come only from their labelled lines: an addressee
  // "Fromm Jones" is no sender.
  st.mail_recipient = header_value(lines, "From: ");
  st.message_sender = st.mail_recipient;
  st.output_aborted = FALSE_FLAG;
  st.next_message_pressed = FALSE_FLAG;

  const bool has_subject = next < lines.size();
  const Text subject_line = has_subject ? lines[next++] : Text();
  if (has_subject) print_line(s, screen_safe_text(subject_line));
  const Text subject = header_value(lines, "Subj: ");
  st.reference_number = reference_number_of("Subj: " + subject);
  st.mail_subject = reply_subject(subject);

  const bool hide_dates = in_alias_base(s) && !caller_is_sysop(s);
  while (next < lines.size() && !st.output_aborted && !st.next_message_pressed) {
    const Text& body = lines[next++];
    if (hide_dates && body.compare(0, 4, "Date") == 0) continue;
    st.scratch_text = body;
    show_text_line(s);
    print_text(s, bright_cyan(s));
    check_page_break(s);
  }
  if (s.console.cursor_column() != 1) print_line(s, "");

  st.reply_list_start = reply_list_position(lines);
  if (st.reply_list_start != 0) st.reply_list = lines.back().substr(static_cast<std::size_t>(st.reply_list_start));
  m.open_message.clear();

  if (st.reference_mode && st.next_message_pressed) {
    print_line(s, st.crlf + "Resuming Normal Read");
    st.current_number = st.resume_number;
    st.reference_mode = FALSE_FLAG;
    return ReadStep::LoopHeadFrom3;
  }
  if ((!st.output_aborted && st.continuous_read) || st.next_message_pressed) return ReadStep::NextNumber;
  return ReadStep::ReadPrompt;
}

ReadStep advance_to_next_message(Session& s, MessageArea& m) {
  m.open_message.clear();
  if (!m.personal_only) count_read_today(s);
  end_call_without_carrier(s);
  s.st.current_number += 1;
  return ReadStep::LoopHead;
}

ReadStep scan_next_base(Session& s, MessageArea& m) {
  auto& st = s.st;
  for (;;) {
    st.current_base += 1;
    if (st.current_base > MESSAGE_BASES) {
      st.current_base = m.last_scanned_base;
      print_line(s, st.crlf + bright_magenta(s) + "That's all!");
      if (m.offline_mode) {
        m.offline_mode = FALSE_FLAG;
        if (m.packet_has_messages) send_offline_packet(s, m);
      }
      return ReadStep::MenuTop;
    }
    if (!may_use_base(s, st.current_base)) continue;
    m.last_scanned_base = st.current_base;
    return ReadStep::SetUp;
  }
}

}  // namespace tw
