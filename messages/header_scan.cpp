// The reverse header scan: one line per message of the current base,
// newest first, then the forward read.
#include <algorithm>

#include "core/config_items.h"
#include "core/display.h"
#include "core/output.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "messages/posthall.h"
#include "messages/posthall_internal.h"

namespace tw {

using namespace posthall;

namespace {

constexpr std::size_t NUMBER_WIDTH = 6;
constexpr std::size_t SUBJECT_WIDTH = 50;

// Only lengthens: a text already at the width or over it comes back whole, so the subject is cut
// before it gets here.
Text padded(Text text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

// The date follows 58 characters (6 + 2 + 50), which puts it under "Posted" in the heading line.
Text header_scan_line(int number, const Text& subject, const Text& date) {
  return padded(plain_number(number), NUMBER_WIDTH) + "  " + padded(subject.substr(0, SUBJECT_WIDTH), SUBJECT_WIDTH) +
         date;
}

ReadStep scan_headers_reverse(Session& s) {
  auto& st = s.st;
  print_line(s, st.crlf + bright_cyan(s) + Text(24, ' ') + "Reverse Message Header Scan" + bright_blue(s) + st.crlf);
  show_abort_hint(s);
  print_line(s, st.crlf + bright_green(s) + "Msg#    Subject" + Text(43, ' ') + "Posted");
  Text rule;
  for (int i = 0; i < 77; ++i) rule += st.rule_char;
  print_line(s, normal_cyan(s) + rule + bright_cyan(s));
  if (!load_message_index(s)) st.high_numbers = {};
  st.line_count = 0;
  st.high_number = st.high_numbers[static_cast<std::size_t>(st.current_base)];
  st.low_number = std::max(1, st.high_number - st.max_messages);
  const bool show_dates = !in_alias_base(s) || caller_is_sysop(s);
  for (;;) {
    st.last_error = 0;
    st.file_name = message_path(s, st.current_base, st.high_number);
    std::vector<Text> lines;
    if (open_file_for_input(s, lines)) {
      // The page holds the lines shown: numbers without a file take none
      // of it, so a sparse base brings no empty pages.
      check_page_break(s);
      const Text subject = header_value(lines, "Subj: ");
      const Text date = header_value(lines, "Date: ");
      st.scratch_text = header_scan_line(st.high_number, subject, show_dates ? date : Text());
      show_text_line(s);
      if (st.output_aborted) return ReadStep::SetUp;
    }
    if (st.low_number >= st.high_number) {
      print_line(s, st.crlf + bright_red(s) + "End of" + " Message" + " header scan.");
      return ReadStep::SetUp;
    }
    st.high_number -= 1;
  }
}

}  // namespace tw
