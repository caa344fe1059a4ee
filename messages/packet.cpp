// The off-line packet: every new message of the current and the higher
// bases collected into one text file, packed with PKZIP, sent with the
// protocol driver, and the question whether the advanced last-read
// pointers stay. Also POSTHALL's protocol menu and the download estimate.
#include <filesystem>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/program.h"
#include "core/protocol_driver.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "messages/posthall.h"
#include "messages/posthall_internal.h"
#include "platform/board_files.h"
#include "platform/process.h"

namespace tw {

using namespace posthall;

namespace {

constexpr const char* CRLF = "\r\n";

Text rule(const Session& s) {
  Text line;
  for (int i = 0; i < 67; ++i) line += s.st.rule_char;
  return line;
}

// The path without its extension. The text and the archive both build on it, so they share one
// directory and name.
Text packet_stem(const Session& s, const MessageArea& m) { return work_dir(s.st) + "\\" + m.packet_name; }

void packet_not_made(Session& s, MessageArea& m) {
  print_line(s, s.st.crlf + bright_red(s) + "Sorry, the message packet could not be made.");
  abandon_packet(s, m);
}

}  // namespace

// Four characters at most plus "MSGS" stay within the eight of a DOS file name: a prefix of ABCDEF
// gives ABCDMSGS.
Text offline_packet_name(const Session& s) { return zip_name_prefix(s.st).substr(0, 4) + "MSGS"; }

// Undoes a collection: the text goes, and the last-read pointers return to the values
// offer_offline_packet saved, so the same messages count as new again.
void abandon_packet(Session& s, MessageArea& m) {
  m.offline_mode = FALSE_FLAG;
  m.packet_has_messages = FALSE_FLAG;
  // With no name yet the path would be a bare ".TXT" in the work directory.
  if (!m.packet_name.empty()) files::remove_file(packet_text_path(s, m));
  for (int i = 1; i <= MESSAGE_BASES; ++i)
    s.st.last_read[static_cast<std::size_t>(i)] = m.saved_last_read[static_cast<std::size_t>(i)];
}

void show_packet_banner(Session& s, MessageArea& m) {
  if (m.packet_banner_shown) return;
  print_line(s, s.st.crlf + bright_blue(s) + rule(s) + bright_green(s));
  m.packet_name = offline_packet_name(s);
  print_line(s, bright_cyan(s) + "Collecting all new messages... " + "Get ready to DL the file " + m.packet_name + ".ZIP");
  print_line(s, bright_blue(s) + rule(s) + bright_green(s));
  m.packet_banner_shown = TRUE_FLAG;
}

Text packet_text_path(const Session& s, const MessageArea& m) { return packet_stem(s, m) + ".TXT"; }

bool append_to_packet(Session& s, MessageArea& m) {
  const auto& st = s.st;
  Text bytes = Text(" ") + CRLF + CRLF + current_base_name(s) + " Message #" + number_as_printed(st.current_number) +
               " of" + number_as_printed(st.high_number) + CRLF;
  for (const auto& line : m.open_message) bytes += line + CRLF;
  // The pointers have moved past this message already: a packet that
  // cannot take it puts them back rather than let the call save them.
  const int error = files::append(packet_text_path(s, m), bytes);
  if (error == 0) return true;
  (void)append_error_log(s, error, "message packet not written");
  packet_not_made(s, m);
  return false;
}

void send_offline_packet(Session& s, MessageArea& m) {
  auto& st = s.st;
  clear_screen(s);
  m.offline_mode = FALSE_FLAG;
  m.packet_has_messages = FALSE_FLAG;
  print_line(s, bright_yellow(s) + "ZIPping up your messages...." + st.crlf);
  const Text stem = packet_stem(s, m);
  // The archive could not be made: nothing goes to the caller, and no
  // archive of an earlier packet is left to be offered in its place.
  if (pack_for_download(s, stem, stem + ".TXT", "message packet") != 0) return packet_not_made(s, m);
  st.file_name = stem + ".ZIP";

  if (!protocol_chosen(s)) {
    st.protocol = 0;
    choose_protocol(s);
    if (st.bad_answer) return;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(files::resolve(st.file_name), ec);
  download_size_text(st) = plain_number(ec ? 0 : static_cast<long long>(size));
  estimate_download_time(s);
  print_line(s, st.crlf + st.crlf + bright_magenta(s) +
                    "Ready to Send file. Enter Receive mode now. Ctrl X twice will Abort." + normal_white(s));
  update_online_seconds(s);
  st.last_key_seconds = st.online_seconds;
  const Text file = st.file_name;
  wait_seconds(s, 2);
  if (!st.local_session) {
    send_with_protocol_driver(s, file);
    open_modem_port(s);
    show_status_line(s);
    local_write(s, st.esc_bracket + plain_number(st.screen_lines - 1) + ";1H");
  }
  if (ask_yes_no(s, st.crlf + bright_red(s) + "Do you wish to update your high message read: " + st.yes_no_suffix,
                 true))
    return;
  for (int i = 1; i <= MESSAGE_BASES; ++i)
    st.last_read[static_cast<std::size_t>(i)] = m.saved_last_read[static_cast<std::size_t>(i)];
}

void choose_protocol(Session& s) {
  auto& st = s.st;
  for (;;) {
    clear_screen(s);
    if (!read_protocol_key(s)) continue;
    print_line(s, st.crlf + bright_yellow(s) + "Protocol now set to: " + bright_green(s) +
                      st.protocol_names[static_cast<std::size_t>(st.protocol)]);
    print_text(s, st.crlf + "Is this the protocol you want? (Yes/no/abort) " + bright_cyan(s) + prompt_tail(st) + " ");
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_no) continue;
    clear_screen(s);
    return;
  }
}

void estimate_download_time(Session& s) { print_download_time(s, ""); }

}  // namespace tw
