// The texts themselves (finding the caller's version), the fallback prompt
// for a text name, and the usage log TMUSE.LOG.
#include <algorithm>
#include <cerrno>
#include <functional>

#include "core/config_items.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/menu_prompt.h"
#include "core/output.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"
#include "texts/readroom.h"

namespace tw {

namespace {

constexpr char KEY_CTRL_C = 3;
constexpr std::size_t LOG_BUFFER_LINES = 500;

// A text in the text directory; without one configured, in the current
// directory (never at the root).
Text text_path(const Session& s, const Text& name) {
  if (trim_and_squeeze(text_dir(s.st)).empty()) return name;
  return text_dir(s.st) + "\\" + name;
}

Text padded(const Text& field, std::size_t width) {
  return field.size() >= width ? field : field + Text(width - field.size(), ' ');
}

// The log rewritten newest first: the new line, then the old lines up to
// the first empty one, at most 5 x log_keep_lines of them, the short ones
// left out.
void write_usage_line(Session& s, const std::function<Text()>& new_line) {
  auto& st = s.st;
  st.last_error = 0;
  NewestFirstLog log;
  log.name = board_file(s, "TMUSE.LOG");
  log.keep = std::min<std::size_t>(LOG_BUFFER_LINES, static_cast<std::size_t>(std::max(5LL * st.log_keep_lines, 0LL)));
  log.stop_at_empty = true;
  st.file_name = log.name;
  // The caller has his text: a line that finds no room is the sysop's to know.
  if (const int error = rewrite_newest_first(s, log, new_line)) (void)append_error_log(s, error, "TMUSE.LOG not written");
}

}  // namespace

bool read_noting_sysop_keys(Session& s, void (*read)(Session&)) {
  bool pressed = false;
  struct Restore {
    Session& s;
    std::function<void(Session&, int)> handler;
    ~Restore() { s.sysop_key = std::move(handler); }
  } restore{s, s.sysop_key};
  s.sysop_key = [&pressed, &restore](Session& session, int scan) {
    pressed = true;
    if (restore.handler) restore.handler(session, scan);
  };
  read(s);
  return pressed;
}

TextLookup find_text_file(Session& s, const Text& stem) {
  auto& st = s.st;
  TextLookup t;
  t.name = text_path(s, stem + st.display_ext);
  st.last_error = files::open_error(t.name, ERR_PATH_ACCESS);
  if (st.last_error == 0) {
    t.kind = TextLookup::Found;
    return t;
  }
  if (st.last_error != ERR_FILE_NOT_FOUND) {
    t.kind = TextLookup::Unreadable;
    return t;
  }
  t.name = text_path(s, stem + ".TXT");
  if (files::exists(t.name)) {
    t.kind = TextLookup::Found;
    return t;
  }
  if (st.ansi_mode != 1) {
    t.name = text_path(s, stem + ".ANS");
    if (files::exists(t.name)) {
      t.kind = TextLookup::AnsiOnly;
      return t;
    }
  }
  t.kind = TextLookup::Missing;
  return t;
}

void report_missing_text(Session& s, const TextLookup& t) {
  if (t.kind == TextLookup::AnsiOnly) {
    print_line(s, s.st.crlf + "Sorry, this file is viewable ONLY in ANSI....");
    wait_seconds(s, 2);
    return;
  }
  print_line(s, bright_red(s) + t.name + " " + not_found_text(s.st));
}

void read_text(Session& s, const Text& stem, const std::function<void()>& record,
               const std::function<void(Session&)>& before_showing) {
  auto& st = s.st;
  st.last_error = 0;
  const TextLookup t = find_text_file(s, stem);
  if (t.kind == TextLookup::Missing || t.kind == TextLookup::AnsiOnly) {
    report_missing_text(s, t);
    return;
  }
  // A text that cannot be opened is not read: the display reader reports
  // it, and nothing is counted or logged.
  if (t.kind == TextLookup::Found) record();
  if (before_showing) before_showing(s);
  st.last_error = 0;
  st.file_name = t.name;
  show_text_file(s);
}

void show_read_heading(Session& s) {
  print_line(s, s.st.crlf + bright_cyan(s) + Text(31, ' ') + "Read Text File" + bright_blue(s) + s.st.crlf);
  show_abort_hint(s);
}

void run_text_prompt(Session& s) {
  for (;;) run_text_prompt_once(s);
}

void run_text_prompt_once(Session& s) {
  auto& st = s.st;
  show_menu_prompt(s, {.name = "TEXT MENU ", .time_check = TimeCheck::BeforeTag});

  // No extension can be typed: the full stop joins the refused
  // characters for this one input, whatever way the input is left.
  struct RefusedStop {
    Text& set;
    Text saved;
    explicit RefusedStop(Text& t) : set(t), saved(t) { set += "."; }
    ~RefusedStop() { set = saved; }
  };
  bool sysop_key = false;
  {
    RefusedStop stop(st.refused_chars[2]);
    sysop_key = read_noting_sysop_keys(s, [](Session& t) { ask_line(t, {.mode = INPUT_FILE_NAME}); });
  }

  if (run_requested_chat(s)) return;
  // A sysop key ended the input (F1 has held its chat already; the reply
  // is whatever that left), or the caller cancelled it: the prompt again.
  if (sysop_key || st.reply == Text(1, KEY_CTRL_C)) return;
  const Text name = st.reply;
  if (name.empty() || name == "?") {
    st.file_name = board_file(s, "TM" + st.display_ext);
    show_text_file(s);
    return;
  }
  if (name == "M" || name == "Q") {
    return_to_main_menu_from_texts(s);
    return;
  }
  show_read_heading(s);
  read_text(s, name, [&] { log_prompt_read(s); }, nullptr);
}

void log_menu_read(Session& s, const Text& menu_line) {
  const Text file_column = menu_line.size() > 3 ? menu_line.substr(3, 8) : Text();
  write_usage_line(s, [&] {
    return file_column + "   " + padded(s.st.caller_name, 23) + padded(s.st.today, 12) + s.st.time_now;
  });
}

void log_prompt_read(Session& s) {
  const Text name = upper_case_text(s.st.reply);
  write_usage_line(s, [&] {
    return padded(name, 11) + padded(s.st.caller_name, 20) + padded(s.st.today, 12) + s.st.time_now;
  });
}

}  // namespace tw
