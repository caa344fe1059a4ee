// Line and key input.
#include "core/input.h"

#include <array>

#include "core/control.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/text_util.h"
#include "core/timekeeping.h"

namespace tw {

namespace {

constexpr char BS = 8;
constexpr int KEY_CTRL_C = 3;
constexpr int KEY_BS = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_LF = 10;
constexpr int KEY_CTRL_L = 12;
constexpr int KEY_CR = 13;
constexpr int KEY_CTRL_U = 21;
constexpr int KEY_CTRL_X = 24;
constexpr int KEY_ESC = 27;
constexpr int KEY_DEL = 127;
// Counted in characters of reply, not in screen columns, so the prompt's own width does not
// matter.
constexpr std::size_t WRAP_COLUMN = 69;
constexpr int LONGEST_CARRIED_WORD = 20;
constexpr std::size_t TAB_LIMIT = 60;
// Short enough that the clock is redrawn within its second.
constexpr double POLL_SECONDS = 0.25;

// Remote bytes are queued with scan 0 and source Remote, so only a key of the local console can
// reach the sysop handler.
bool is_sysop_function_key(const Key& k) {
  return k.source == KeySource::Local && k.extended() && k.scan >= SCAN_F1 && k.scan <= SCAN_F10;
}

// The modem hang-up entry skips the log-off screen and the good-bye; the call is still recorded
// for a caller whose name and record qualify.
[[noreturn]] void end_call_on_lost_line(Session&) { throw HangUpTransfer(HangUpEntry::ModemHangUp); }

// The prompt a sysop key interrupts, kept across the key's own work.
struct PromptFields {
#define TW_DECLARE_FIELD(type, name) type name;
  PROMPT_FIELDS(TW_DECLARE_FIELD)
#undef TW_DECLARE_FIELD

  explicit PromptFields(const SessionState& st) {
#define TW_SAVE_FIELD(type, name) name = st.name;
    PROMPT_FIELDS(TW_SAVE_FIELD)
#undef TW_SAVE_FIELD
  }

  void restore(SessionState& st) const {
#define TW_RESTORE_FIELD(type, name) st.name = name;
    PROMPT_FIELDS(TW_RESTORE_FIELD)
#undef TW_RESTORE_FIELD
  }
};

// The options a line clears when it ends.
void clear_line_options(SessionState& st) {
  st.one_key_mode = FALSE_FLAG;
  st.quote_to_apostrophe = FALSE_FLAG;
  st.input_mode = INPUT_PLAIN;
  st.upper_case = FALSE_FLAG;
  st.capitalise_words = FALSE_FLAG;
  st.refused_set = REFUSE_NONE;
  st.input_max = 0;
}

// one_key_mode keeps what the handler leaves: F1 at a one-key prompt
// clears it so the pending chat is not read one key at a time.
void run_sysop_key(Session& s, int scan) {
  if (!s.sysop_key) return;
  PromptFields saved(s.st);
  s.st.work_text = Text(1, static_cast<char>(scan));
  try {
    s.sysop_key(s, scan);
  } catch (const ControlTransfer&) {
    // The key left the prompt for good (F3's sysop menu, F9, F10, the
    // menu point): its options must not reach the next line read, in
    // this program or in the one handed over to (a masked password
    // prompt would mask MAIN's menu keys).
    clear_line_options(s.st);
    // These two are not line options, so clear_line_options leaves them and they are dropped here.
    s.st.default_yes = FALSE_FLAG;
    s.st.default_shown = 0;
    throw;
  }
  saved.restore(s.st);
}

bool masked_now(const SessionState& st) {
  return st.input_mode == INPUT_MASKED ||
         (st.input_mode == INPUT_NAME_PASSWORD && st.reply.find(';') != Text::npos);
}

// How a pre-typed text is shown: masked input shows no secret in clear.
Text shown_default(const SessionState& st) {
  if (st.input_mode == INPUT_MASKED) return Text(st.reply.size(), '_');
  if (st.input_mode == INPUT_NAME_PASSWORD) {
    std::size_t semi = st.reply.find(';');
    if (semi != Text::npos) return st.reply.substr(0, semi + 1) + Text(st.reply.size() - semi - 1, '_');
  }
  return st.reply;
}

bool refused(const SessionState& st, int code) {
  if (st.refused_set != REFUSE_NAME_CHARS && st.refused_set != REFUSE_FILE_NAME_CHARS) return false;
  return st.refused_chars[static_cast<std::size_t>(st.refused_set)].find(static_cast<char>(code)) != Text::npos;
}

void start_of_line(Session& s) {
  auto& st = s.st;
  update_online_seconds(s);
  st.reply = "";
  st.word_length = 0;
  st.last_key_seconds = st.online_seconds;
  if (st.force_upper) st.upper_case = TRUE_FLAG;
  // A word carried by the wrap goes on only into another line of text: a
  // menu key, a name, a number or a password never starts with it.
  if (st.show_default == 2 && (st.one_key_mode || st.input_max != 0 || st.input_mode != INPUT_PLAIN)) {
    st.input_default = "";
    st.show_default = 0;
  }
  if (st.show_default != 0) {
    st.reply = st.input_default;
    print_text(s, bright_white(s) + shown_default(st));
    st.input_default = "";
    st.default_shown = st.show_default;
    st.show_default = 0;
  }
  if (st.input_mode == INPUT_FILE_NAME) {
    st.refused_set = REFUSE_FILE_NAME_CHARS;
    st.input_max = 12;
    st.upper_case = TRUE_FLAG;
  }
}

void prompt_for_key(Session& s) {
  auto& st = s.st;
  local_write(s, st.local_cursor);
  update_online_seconds(s);
  st.last_key_seconds = st.online_seconds;
  if (st.ansi_mode == 1) print_text(s, bright_white(s));
}

Key next_line_key(Session& s) {
  for (;;) {
    bool got = poll_keys(s);
    // Checked even when a key is waiting: a lost line or a time-out throws before the key is
    // handed out.
    check_idle_and_carrier(s);
    if (got) return *take_key(s);
    wait_for_key_activity(s);
  }
}

// Clears the options but leaves reply for the caller. Options hold for one line only, so they must
// be set again before each read.
void end_of_line(Session& s) {
  auto& st = s.st;
  local_write(s, Text(" ") + BS + LOCAL_LINE_END);
  remote_write(s, "\r");
  clear_line_options(st);
}

void insert_tab(Session& s) {
  auto& st = s.st;
  // Fills up to the next multiple of 8: column 10 gives 6 blanks, column 16 a full 8.
  int n = 8 - s.console.cursor_column() % 8;
  Text blanks(static_cast<std::size_t>(n), ' ');
  Text shown = masked_now(st) ? Text(blanks.size(), '_') : blanks;
  local_write(s, shown + st.local_cursor);
  remote_write(s, shown);
  st.reply += blanks;
}

// The unfinished word moves to the next line's pre-typed text.
void wrap_line(Session& s) {
  auto& st = s.st;
  std::size_t n = static_cast<std::size_t>(st.word_length);
  // Keeps the cut within reply, since word_length is counted separately from the text.
  if (n > st.reply.size()) n = st.reply.size();
  // If 69 characters end in an unfinished "hel", word_length is 3: reply keeps 66 characters and
  // "hel" opens the next line. After a blank the count is 0 and nothing is carried.
  st.input_default = st.reply.substr(st.reply.size() - n);
  st.reply.resize(st.reply.size() - n);
  // Value 2 marks a carried word: the first key typed extends it instead of replacing it, and
  // start_of_line drops it at a prompt that is not free text.
  st.show_default = 2;
  local_write(s, Text(n, BS) + Text(n, ' '));
  Text erase;
  for (std::size_t i = 0; i < n; ++i) erase += st.backspace_remote;
  remote_write(s, erase);
  end_of_line(s);
}

bool is_lower(int c) { return c >= 'a' && c <= 'z'; }

// The file-name rules: false when the key is refused.
bool file_name_key(Session& s, int c) {
  auto& st = s.st;
  std::size_t dot = st.reply.find('.');
  // d is the position just after the dot, or 0 while there is none.
  std::size_t d = dot == Text::npos ? 0 : dot + 1;
  std::size_t l = st.reply.size();
  if (c == '.' && (l == 0 || l > 8)) return false;
  if (c == '.' && d != 0) return false;
  // Three extension characters are the limit: in "READ.TXT" d is 5 and l is 8, so a further key is
  // refused, while "READ.TX" with l 7 still takes one.
  if (d != 0 && l > d + 2) return false;
  // A ninth character supplies the missing dot: "LONGNAME" and then T becomes "LONGNAME.T".
  if (l == 8 && d == 0 && c != '.') {
    st.reply += '.';
    print_text(s, ".");
  }
  return true;
}

// What the line input does after a key.
enum class LineStep {
  GoesOn,     // the key is not handled yet
  NextKey,    // the cursor again, then the next key
  PollAgain,  // the next key, no cursor
  Restart,    // the line starts afresh (Ctrl-X, ESC)
  Ended,      // the line is done
};

// The editing keys: a refused character, BS and DEL, the pre-typed text
// giving way, Ctrl-C, TAB, Ctrl-L and Ctrl-U, Ctrl-X and ESC. `c` may be
// changed for what follows (a double quote taken as an apostrophe).
LineStep editing_key(Session& s, const Key& k, int& c) {
  auto& st = s.st;
  if (refused(st, c)) {
    ring_bell(s);
    return LineStep::PollAgain;
  }
  if (c == KEY_BS || c == KEY_DEL) {
    if (!st.reply.empty()) {
      st.reply.pop_back();
      local_write(s, st.backspace_local);
      remote_write(s, st.backspace_remote);
    }
    if (st.word_length > 0) st.word_length -= 1;
    st.default_shown = 0;
    return LineStep::NextKey;
  }
  if ((st.default_shown == 1 || st.default_shown == -1) && c != KEY_CR && c != ' ' && c != KEY_CTRL_C) {
    erase_input_text(s);
    st.reply = "";
  }
  st.default_shown = 0;
  if (st.quote_to_apostrophe && c == '"') c = '\'';
  if (c == KEY_CTRL_C) {
    st.reply = Text(1, static_cast<char>(KEY_CTRL_C));
    end_of_line(s);
    return LineStep::Ended;
  }
  if (c == KEY_TAB && st.input_max == 0 && st.reply.size() < TAB_LIMIT) {
    insert_tab(s);
    return LineStep::PollAgain;
  }
  // Ctrl-L and Ctrl-U go on as keys, to be ignored as controls.
  if (c == KEY_CTRL_L) st.upper_case = st.force_upper = FALSE_FLAG;
  if (c == KEY_CTRL_U && k.source == KeySource::Local) st.upper_case = st.force_upper = TRUE_FLAG;
  if (c == KEY_CTRL_X || c == KEY_ESC) {
    erase_input_text(s);
    return LineStep::Restart;
  }
  return LineStep::GoesOn;
}

// A key that may become a character of the line: the length limit, the
// case options, the echo (masked, or under the file-name and dash rules),
// the one-key answer and the word wrap.
LineStep accept_character(Session& s, int c) {
  auto& st = s.st;
  if (st.input_max != 0 && st.reply.size() >= static_cast<std::size_t>(st.input_max)) {
    ring_bell(s);
    return LineStep::PollAgain;
  }
  if (st.upper_case) {
    if (is_lower(c)) c -= 32;
    st.capitalise_words = FALSE_FLAG;
  } else if (st.capitalise_words && is_lower(c) && (st.reply.empty() || st.reply.back() == ' ')) {
    c -= 32;
  }
  if (c < 32 || (st.ansi_mode == 0 && c > 126)) return LineStep::PollAgain;
  const char ch = static_cast<char>(c);

  if (masked_now(st)) {
    print_text(s, "_");
  } else {
    if (st.input_mode == INPUT_FILE_NAME && !file_name_key(s, c)) {
      ring_bell(s);
      return LineStep::PollAgain;
    }
    if (st.input_mode == INPUT_PHONE_NUMBER && st.reply.size() == 3 && c != '-') {
      st.reply += '-';
      print_text(s, "-");
    }
    print_text(s, Text(1, ch));
    if (st.one_key_mode) {
      st.reply = Text(1, ch);
      end_of_line(s);
      return LineStep::Ended;
    }
  }
  st.reply += ch;
  st.word_length += 1;
  if (st.word_length > LONGEST_CARRIED_WORD || c == ' ') st.word_length = 0;
  // Masked input never wraps: the carried word would show in clear.
  const bool masked_mode = st.input_mode == INPUT_MASKED || st.input_mode == INPUT_NAME_PASSWORD;
  if (st.reply.size() >= WRAP_COLUMN && !masked_mode) {
    wrap_line(s);
    return LineStep::Ended;
  }
  return LineStep::NextKey;
}

}  // namespace

// Takes at most one remote byte and one local key a call, the remote one first. The result says
// whether the queue holds a key, not whether a new one came.
bool poll_keys(Session& s) {
  if (s.st.port_number > 0 && s.line_shut) {
    s.line.flush_input();  // the caller's keys are no answers here
  } else if (s.st.port_number > 0) {
    int b = s.line.read_byte();
    if (b >= 0) s.pending_keys.push_back(Key{b & 0xFF, 0, KeySource::Remote});
  }
  if (auto k = s.console.read_key()) {
    k->source = KeySource::Local;
    s.pending_keys.push_back(*k);
  }
  return !s.pending_keys.empty();
}

std::optional<Key> take_key(Session& s) {
  // The devices are read only when the queue is empty, so keys leave in the order they were
  // queued.
  if (s.pending_keys.empty() && !poll_keys(s)) return std::nullopt;
  Key k = s.pending_keys.front();
  s.pending_keys.pop_front();
  return k;
}

// Returns at once when a key is queued and otherwise waits a quarter of a second at most, so the
// input loops keep checking carrier and idle time while nobody types.
void wait_for_key_activity(Session& s) {
  if (!s.pending_keys.empty()) return;
  std::array<int, 2> fds{s.console.readable_fd(), s.st.port_number > 0 ? s.line.readable_fd() : -1};
  s.clock.wait_readable(fds, POLL_SECONDS);
}

// Carrier is looked at only when the seconds have changed. False can therefore mean that no new
// second has begun, not that the line is up.
bool clock_tick_lost_carrier(Session& s) {
  update_online_seconds(s);
  if (s.st.clock_seconds == two_digit_text(s.st.online_seconds % 60)) return false;
  show_online_clock(s);
  check_carrier(s);
  return !s.st.carrier_present;
}

bool is_shutdown_key(const Key& k) {
  return k.source == KeySource::Local && k.extended() && k.scan == SCAN_ALT_F10;
}

void shut_down_program(Session& s) {
  local_write(s, Text("\x1b[0;37;40m") + LOCAL_LINE_END);
  throw ShutdownTransfer();
}

void check_idle_and_carrier(Session& s) {
  auto& st = s.st;
  if (clock_tick_lost_carrier(s)) {
    local_write(s, st.crlf_twice + "LOST CARRIER" + LOCAL_LINE_END);
    end_call_on_lost_line(s);
  }
  // online_seconds is fresh here, because clock_tick_lost_carrier updates it on every call. A wait
  // of exactly key_timeout seconds is still allowed.
  if (st.online_seconds - st.last_key_seconds > st.key_timeout) {
    local_write(s, Text("KEY TIMEOUT") + LOCAL_LINE_END);
    end_call_on_lost_line(s);
  }
}

void read_input_line(Session& s) {
  show_status_line(s);
  LineStep step = LineStep::Restart;
  for (;;) {
    if (step == LineStep::Restart) start_of_line(s);
    if (step != LineStep::PollAgain) prompt_for_key(s);
    const Key k = next_line_key(s);
    int c = k.code;
    s.st.key_code = c;
    if (is_shutdown_key(k)) shut_down_program(s);
    // A one-key answer knows no editing: BS, Ctrl-C, Ctrl-X and TAB are
    // ignored as any other control key.
    step = s.st.one_key_mode ? LineStep::GoesOn : editing_key(s, k, c);
    if (step == LineStep::GoesOn) {
      if (is_sysop_function_key(k)) {
        run_sysop_key(s, k.scan);
        return;
      }
      if (k.extended()) c = s.st.key_code = 0;
      if (c == KEY_CR) {
        end_of_line(s);
        return;
      }
      step = accept_character(s, c);
    }
    if (step == LineStep::Ended) return;
  }
}

Text ask_line(Session& s, const LineOptions& o) {
  auto& st = s.st;
  clear_line_options(st);
  st.input_max = o.max;
  if (o.preset) {
    st.input_default = *o.preset;
    st.show_default = 1;
  }
  st.upper_case = o.upper ? TRUE_FLAG : FALSE_FLAG;
  st.capitalise_words = o.capitalise ? TRUE_FLAG : FALSE_FLAG;
  st.quote_to_apostrophe = o.quote_to_apostrophe ? TRUE_FLAG : FALSE_FLAG;
  st.refused_set = o.refused;
  st.input_mode = o.mode;
  struct ClearOptions {
    SessionState& st;
    ~ClearOptions() { clear_line_options(st); }
  } clear{st};
  read_input_line(s);
  return st.reply;
}

std::optional<Text> ask_digits(Session& s, const LineOptions& o) {
  Text answer = ask_line(s, o);
  check_digits_only(s);
  if (s.st.bad_answer) return std::nullopt;
  return answer;
}

// Leaves one character in reply, letters in upper case. Enter gives the default if one was shown,
// otherwise an empty reply.
void read_menu_key(Session& s) {
  s.st.upper_case = TRUE_FLAG;
  s.st.one_key_mode = TRUE_FLAG;
  read_input_line(s);
}

// Wipes the screen only; the caller must empty reply afterwards.
void erase_input_text(Session& s) {
  std::size_t n = s.st.reply.size();
  if (n == 0) return;
  Text remote;
  for (std::size_t i = 0; i < n; ++i) remote += s.st.backspace_remote;
  remote_write(s, remote);
  // For 3 characters: 3 steps back, 4 blanks, 4 steps back. The cursor ends where the text began,
  // with the cell after it blanked too.
  local_write(s, Text(n, BS) + Text(n + 1, ' ') + Text(n + 1, BS));
}

void read_yes_no_abort(Session& s) {
  auto& st = s.st;
  show_status_line(s);
  local_write(s, st.local_cursor);
  st.key_code = 0;
  st.bad_answer = st.answer_no = st.answer_yes = FALSE_FLAG;
  flush_type_ahead(s);
  update_online_seconds(s);
  st.last_key_seconds = st.online_seconds;
  for (;;) {
    std::optional<Key> k;
    if (poll_keys(s)) k = take_key(s);
    if (k && act_on_sysop_key(s, *k)) k.reset();
    check_idle_and_carrier(s);
    check_carrier(s);
    if (!st.carrier_present) end_call_on_lost_line(s);
    if (!k) {
      wait_for_key_activity(s);
      continue;
    }
    int c = k->extended() ? 0 : k->code;
    if (c == KEY_CR || c == KEY_LF) c = st.default_yes ? 'Y' : 'N';
    const Text* echo = nullptr;
    int* answer = nullptr;
    if (c == 'Y' || c == 'y') echo = &st.yes_word, answer = &st.answer_yes;
    if (c == 'N' || c == 'n') echo = &st.no_word, answer = &st.answer_no;
    static const Text abort_word = "Abort";
    if (c == 'A' || c == 'a') echo = &abort_word, answer = &st.bad_answer;
    if (!answer) continue;
    print_line(s, *echo);
    *answer = TRUE_FLAG;
    st.default_yes = FALSE_FLAG;
    return;
  }
}

namespace {

bool is_sysop_key(const Key& k) { return is_sysop_function_key(k) || is_shutdown_key(k); }

// The keys waiting go, except the sysop's: F1-F10 and Alt-F10 stay for the
// next key wait to act on, however fast the caller types.
void drop_waiting_keys(Session& s) {
  std::deque<Key> kept;
  for (const Key& k : s.pending_keys)
    if (is_sysop_key(k)) kept.push_back(k);
  for (Key k : s.console.take_waiting_keys()) {
    k.source = KeySource::Local;
    if (is_sysop_key(k)) kept.push_back(k);
  }
  s.pending_keys = std::move(kept);
}

}  // namespace

bool act_on_sysop_key(Session& s, const Key& k) {
  if (is_shutdown_key(k)) shut_down_program(s);
  if (!is_sysop_function_key(k)) return false;
  run_sysop_key(s, k.scan);
  return true;
}

void flush_input(Session& s) {
  drop_waiting_keys(s);
  if (s.st.port_number != 0) s.line.flush_input();
}

void flush_type_ahead(Session& s) {
  drop_waiting_keys(s);
  if (s.st.port_number != 0) s.line.flush_type_ahead();
}

void check_digits_only(Session& s) {
  const Text& r = s.st.reply;
  // An empty reply counts as bad, and so does a sign or a blank: "12" passes, "-5" does not.
  bool bad = r.empty() || r.find_first_not_of("0123456789") != Text::npos;
  s.st.bad_answer = bad ? TRUE_FLAG : FALSE_FLAG;
}

DateAnswer read_yymmdd_answer(Session& s, const Text& offered, long& date) {
  const auto digits = ask_digits(s, {.max = 6, .preset = offered, .upper = true, .refused = REFUSE_FILE_NAME_CHARS});
  if (!digits) {
    print_line(s, s.st.crlf + bright_red(s) + "YYMMDD numeric format only.");
    return DateAnswer::Bad;
  }
  if (digits->size() != 6) return DateAnswer::Short;
  date = static_cast<long>(text_value(*digits));
  return DateAnswer::Date;
}

}  // namespace tw
