#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tw {

namespace detail {
std::vector<std::pair<std::string, int>> terminfo_key_sequences(const char* term, bool& ok);
}

namespace {

constexpr char ESC = 27;

const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string utf8_of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

int cp437_of(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == cp) return 128 + i;
  return -1;
}

bool csi_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The glyphs of the control bytes that the sysop's art uses as characters:
// club, note and sun.
const char* art_glyph(unsigned char c) {
  switch (c) {
    case 0x05: return "\u2663";
    case 0x0E: return "\u266B";
    case 0x0F: return "\u263C";
    default: return nullptr;
  }
}

bool plain_screen_byte(unsigned char c, bool stop_at_high) {
  return c != ESC && c != 0x05 && c != 0x0E && c != 0x0F && (c < 128 || !stop_at_high);
}

// Eight bytes of plain text: none is ESC, 5, 14 or 15 (nor above 127).
bool plain_screen_word(std::uint64_t w, bool stop_at_high) {
  constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGHS = 0x8080808080808080ULL;
  // A zero byte in x, counted exactly for the word as a whole.
  const auto has_zero = [](std::uint64_t x) { return ((x - ONES) & ~x & HIGHS) != 0; };
  if (stop_at_high && (w & HIGHS)) return false;
  return !has_zero(w ^ (ONES * 0x1B)) && !has_zero(w ^ (ONES * 0x05)) &&
         !has_zero((w ^ (ONES * 0x0E)) & (ONES * 0xFE));
}

int first_param(const std::string& params, int fallback) {
  int v = std::atoi(params.c_str());
  return v > 0 ? v : fallback;
}

// "\e[21~" -> "\e[21;3~", "\eOP" -> "\e[1;3P": the xterm form with Alt.
std::string alt_form(const std::string& seq) {
  if (seq.size() >= 4 && seq[0] == ESC && seq[1] == '[' && seq.back() == '~')
    return seq.substr(0, seq.size() - 1) + ";3~";
  if (seq.size() == 3 && seq[0] == ESC && seq[1] == 'O') return std::string("\x1b[1;3") + seq[2];
  return {};
}

// Whether the locale names UTF-8, as the terminal's programs judge it.
bool locale_is_utf8() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* v : vars) {
    const char* val = std::getenv(v);
    if (!val || !*val) continue;
    std::string s = val;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
  }
  return false;
}

void write_fd(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        (void)poll(&pf, 1, 100);
        continue;
      }
      return;  // the screen is gone; the board goes on without it
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The terminal's settings as found, for every way out of the program.
termios g_saved{};
volatile sig_atomic_t g_raw = 0;

// The settings as the board's first program found them travel on in
// TARNWAVE_CONSOLE_MODES: a hand-over leaves the terminal raw through the
// exec (no echo, Ctrl-C no signal), and whichever program ends the board
// puts back what the sysop had.
constexpr const char* kModesVariable = "TARNWAVE_CONSOLE_MODES";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool modes_handed_down(termios& t) {
  const char* text = std::getenv(kModesVariable);
  if (!text || std::strlen(text) != 2 * sizeof(termios)) return false;
  termios got{};
  auto* out = reinterpret_cast<unsigned char*>(&got);
  for (std::size_t i = 0; i < sizeof(termios); ++i) {
    int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  t = got;
  return true;
}

void hand_modes_down(const termios& t) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  const auto* in = reinterpret_cast<const unsigned char*>(&t);
  for (std::size_t i = 0; i < sizeof(termios); ++i) {
    text.push_back(digits[in[i] >> 4]);
    text.push_back(digits[in[i] & 15]);
  }
  setenv(kModesVariable, text.c_str(), 1);
}

void restore_terminal() {
  if (g_raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    g_raw = 0;
  }
}

void on_fatal_signal(int sig) {
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_exit_handlers() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(restore_terminal);
  struct sigaction sa{};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction old{};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // what the starter asked for stays
    sigaction(sig, &sa, nullptr);
  }
}

class TerminalConsole final : public Console {
 public:
  TerminalConsole()
      : keyboard_(isatty(STDIN_FILENO) == 1),
        filter_(isatty(STDOUT_FILENO) == 1 && locale_is_utf8()) {
    if (keyboard_) {
      decoder_.set_utf8(locale_is_utf8());
      install_exit_handlers();
      enter_raw();
    }
  }

  void write(std::string_view bytes) override {
    tracker_.feed(bytes);
    write_fd(STDOUT_FILENO, filter_.feed(bytes));
  }

  std::optional<Key> read_key() override {
    if (!keyboard_) return std::nullopt;
    enter_raw();
    fill(0);
    Key k;
    for (int tries = 0;; ++tries) {
      load_sequences_on_escape();
      auto step = decoder_.next(pending_, k, tries >= kSequenceWaits);
      if (step == KeyDecoder::Step::Key) return k;
      if (step == KeyDecoder::Step::Nothing) return std::nullopt;
      // The rest of an escape sequence follows, within milliseconds on a
      // local terminal and later over a slow link; a lone ESC is a key of
      // its own once it has waited out the sequence.
      fill(kSequenceWaitMs);
    }
  }

  bool key_waiting() override {
    if (!keyboard_) return false;
    enter_raw();
    fill(0);
    return !pending_.empty();
  }

  // The start of a key sequence whose rest is still on its way is kept,
  // or its tail would arrive as keys.
  std::vector<Key> take_waiting_keys() override {
    std::vector<Key> taken;
    if (!keyboard_) return taken;
    enter_raw();
    for (std::size_t before = pending_.size() + 1; pending_.size() != before;) {
      before = pending_.size();
      fill(0);
    }
    load_sequences_on_escape();
    Key k;
    while (decoder_.next(pending_, k, false) == KeyDecoder::Step::Key) taken.push_back(k);
    return taken;
  }

  int cursor_column() const override { return tracker_.column(); }
  void beep(int, int) override { write_fd(STDOUT_FILENO, "\a"); }
  void set_size(int columns, int lines) override {
    columns_ = columns;
    lines_ = lines;
  }
  int readable_fd() const override { return keyboard_ ? STDIN_FILENO : -1; }
  void restore() override { restore_terminal(); }

 private:
  void enter_raw() {
    if (g_raw) return;
    termios found{};
    if (tcgetattr(STDIN_FILENO, &found) != 0) return;
    if (!modes_handed_down(g_saved)) {
      g_saved = found;
      hand_modes_down(g_saved);
    }
    termios t = g_saved;
    // Every key reaches the board: no signals, no flow control, no
    // translation of CR; output processing stays as found.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) g_raw = 1;
  }

  // Reads what the keyboard has sent, waiting at most wait_ms for it.
  // The terminal's key sequences are read from terminfo when the first ESC
  // comes from the keyboard: every hand-over starts a program afresh, and
  // most of them end before the sysop presses a key.
  void load_sequences_on_escape() {
    if (!sequences_loaded_ && pending_.find(ESC) != std::string::npos) {
      decoder_.load_terminfo();
      sequences_loaded_ = true;
    }
  }

  static constexpr int kSequenceWaits = 10;
  static constexpr int kSequenceWaitMs = 40;

  void fill(int wait_ms) {
    pollfd pf{STDIN_FILENO, POLLIN, 0};
    if (poll(&pf, 1, wait_ms) <= 0) return;
    if (pf.revents & POLLIN) {
      char buf[256];
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        pending_.append(buf, static_cast<std::size_t>(n));
        return;
      }
    }
    if (pf.revents & (POLLHUP | POLLERR)) terminal_hung_up();
  }

  // The sysop's terminal is gone (its window closed) while the board was
  // not the one the kernel told, as under make: the board ends as a
  // terminal program does on a hang-up. Started with the hang-up ignored,
  // it runs on without a keyboard instead of polling a dead terminal.
  void terminal_hung_up() {
    keyboard_ = false;
    pending_.clear();
    raise(SIGHUP);
  }

  bool keyboard_;
  KeyDecoder decoder_;
  bool sequences_loaded_ = false;
  ScreenFilter filter_;
  ColumnTracker tracker_;
  std::string pending_;
  int columns_ = 80, lines_ = 25;
};

}  // namespace

std::string cp437_to_utf8(unsigned char c) {
  if (c < 128) return std::string(1, static_cast<char>(c));
  return utf8_of(kCp437High[c - 128]);
}

// ---- output ---------------------------------------------------------------

std::size_t plain_screen_run(std::string_view bytes, bool stop_at_high) {
  std::size_t i = 0;
  for (std::uint64_t w; i + 8 <= bytes.size(); i += 8) {
    std::memcpy(&w, bytes.data() + i, 8);
    if (!plain_screen_word(w, stop_at_high)) break;
  }
  while (i < bytes.size() && plain_screen_byte(static_cast<unsigned char>(bytes[i]), stop_at_high)) ++i;
  return i;
}

std::string ScreenFilter::feed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (state_ == 0) {
      // A run of plain text goes as it is, in one piece.
      const std::size_t end = i + plain_screen_run(bytes.substr(i), true);
      out.append(bytes, i, end - i);
      if (end == bytes.size()) break;
      i = end;
    }
    const char ch = bytes[i];
    auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case 0:
        if (c == ESC) {
          state_ = 1;
          out.push_back(ch);
        } else if (c >= 128 && utf8_) {
          out += cp437_to_utf8(c);
        } else if (const char* glyph = art_glyph(c)) {
          // The sysop's art holds them as glyphs; as bytes they would make
          // the terminal answer (ENQ) or change its character set (SO, SI).
          if (utf8_) out += glyph;
        } else {
          out.push_back(ch);
        }
        break;
      case 1:
        out.push_back(ch);
        if (c == '[') {
          state_ = 2;
          params_.clear();
        } else {
          state_ = 0;
        }
        break;
      default:
        out.push_back(ch);
        if (csi_final(c)) {
          state_ = 0;
          if (c == 'J' && params_ == "2") out += "\x1b[H";
        } else {
          params_.push_back(ch);
        }
        break;
    }
  }
  return out;
}

// ---- cursor column ------------------------------------------------------

void ColumnTracker::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (esc_state_ == 0) {
      // Up to the next escape only the text after its last CR moves the
      // column: a long listing is not walked byte by byte.
      std::size_t esc = bytes.find(static_cast<char>(ESC), i);
      if (esc == std::string_view::npos) esc = bytes.size();
      const std::size_t cr = bytes.substr(0, esc).rfind('\r');
      if (cr != std::string_view::npos && cr >= i) {
        column_ = 1;
        i = cr + 1;
      }
      for (; i < esc; ++i) plain_byte(static_cast<unsigned char>(bytes[i]));
      if (esc == bytes.size()) break;
      i = esc;
    }
    const char ch = bytes[i];
    auto c = static_cast<unsigned char>(ch);
    if (esc_state_ == 1) {
      esc_state_ = c == '[' ? 2 : 0;
      params_.clear();
      continue;
    }
    if (esc_state_ == 2) {
      if (csi_final(c)) {
        esc_state_ = 0;
        sequence(ch);
      } else {
        params_.push_back(ch);
      }
      continue;
    }
    if (c == ESC) esc_state_ = 1;
  }
}

void ColumnTracker::plain_byte(unsigned char c) {
  switch (c) {
    case '\r': column_ = 1; break;
    case '\b': column_ = std::max(1, column_ - 1); break;
    case '\t': column_ = std::min(80, ((column_ - 1) / 8 + 1) * 8 + 1); break;
    default:
      // Control bytes move nothing; every other byte (and the art's
      // club, note and sun) is a glyph on the 80-column screen, which
      // wraps to the next line.
      if (((c >= 32 && c != 127) || art_glyph(c)) && ++column_ > 80) column_ = 1;
      break;
  }
}

void ColumnTracker::sequence(char final) {
  switch (final) {
    case 'H':
    case 'f': {
      auto semi = params_.find(';');
      column_ = semi == std::string::npos ? 1 : std::clamp(first_param(params_.substr(semi + 1), 1), 1, 80);
      break;
    }
    case 'C': column_ = std::min(80, column_ + first_param(params_, 1)); break;
    case 'D': column_ = std::max(1, column_ - first_param(params_, 1)); break;
    case 'J':
      if (params_ == "2") column_ = 1;
      break;
    case 's': saved_column_ = column_; break;
    case 'u': column_ = saved_column_; break;
    default: break;
  }
}

// ---- keys ----------------------------------------------------------------

void KeyDecoder::add_sequence(std::string bytes, int scan) {
  if (bytes.empty()) return;
  for (const auto& [seq, s] : sequences_)
    if (seq == bytes) return;  // the first meaning given stays
  sequences_.emplace_back(std::move(bytes), scan);
}

bool KeyDecoder::load_terminfo(const char* term) {
  bool ok = false;
  auto seqs = detail::terminfo_key_sequences(term, ok);
  if (!ok && !term) seqs = detail::terminfo_key_sequences("xterm", ok);
  if (!ok) return false;
  for (auto& [seq, scan] : seqs) add_sequence(seq, scan);
  // Alt with F1-F10: ESC in front (a Meta key) or xterm's modifier form.
  for (auto& [seq, scan] : seqs) {
    if (scan < 59 || scan > 68) continue;
    int alt = scan - 59 + 104;
    add_sequence(std::string(1, ESC) + seq, alt);
    add_sequence(alt_form(seq), alt);
  }
  return true;
}

KeyDecoder::Step KeyDecoder::next(std::string& buf, Key& key, bool flush) const {
  while (!buf.empty()) {
    auto c = static_cast<unsigned char>(buf[0]);
    if (c == ESC) {
      // The longest known sequence at the front wins.
      std::size_t best = 0;
      int scan = 0;
      bool longer = false;
      for (const auto& [seq, s] : sequences_) {
        if (buf.compare(0, seq.size(), seq) == 0 && seq.size() > best) {
          best = seq.size();
          scan = s;
        } else if (seq.size() > buf.size() && seq.compare(0, buf.size(), buf) == 0) {
          longer = true;
        }
      }
      if (longer && !flush) return Step::Partial;
      if (best) {
        buf.erase(0, best);
        key = Key{0, scan, KeySource::Local};
        return Step::Key;
      }
      // A sequence the board has no key for is dropped whole.
      if (buf.size() >= 2 && (buf[1] == '[' || buf[1] == 'O')) {
        std::size_t end = 0;
        if (buf[1] == 'O') {
          end = buf.size() >= 3 ? 3 : 0;
        } else {
          for (std::size_t i = 2; i < buf.size(); ++i)
            if (csi_final(static_cast<unsigned char>(buf[i]))) {
              end = i + 1;
              break;
            }
        }
        if (end) {
          buf.erase(0, end);
          continue;
        }
        if (!flush) return Step::Partial;
      } else if (buf.size() == 1 && !flush) {
        return Step::Partial;
      }
      buf.erase(0, 1);
      key = Key{ESC, 0, KeySource::Local};
      return Step::Key;
    }
    if (c >= 0x80 && utf8_) {
      std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (len == 1) {  // a stray continuation byte
        buf.erase(0, 1);
        continue;
      }
      if (buf.size() < len) {
        if (!flush) return Step::Partial;
        buf.erase(0, buf.size());
        continue;
      }
      char32_t cp = c & (0x7F >> len);
      for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(buf[i]) & 0x3F);
      buf.erase(0, len);
      int code = cp437_of(cp);
      if (code < 0) continue;  // no CP437 form: not a key the board knows
      key = Key{code, 0, KeySource::Local};
      return Step::Key;
    }
    buf.erase(0, 1);
    key = Key{c, 0, KeySource::Local};
    return Step::Key;
  }
  return Step::Nothing;
}

Console& local_console() {
  static TerminalConsole console;
  return console;
}

}  // namespace tw
