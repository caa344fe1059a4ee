// The local console (the board's file 9): the terminal the board was
// started on. Output is the board's CP437 bytes with ANSI sequences; keys
// are read raw and extended keys (F1-F10, Alt-F10) arrive as the DOS
// extended codes: code 0 with the scan code.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

enum class KeySource { Local, Remote };

struct Key {
  int code = 0;    // character code; 0 for an extended key
  int scan = 0;    // scan code of an extended key (59-68 F1-F10, 113 Alt-F10)
  KeySource source = KeySource::Local;
  // Extended keys (and so every sysop key) exist only at the local keyboard.
  bool extended() const { return code == 0 && scan != 0 && source == KeySource::Local; }
};

// A byte from the caller's line as a key: never an extended key, so a NUL
// from the line is just a control byte.
inline Key key_from_line(int byte) { return Key{byte & 0xFF, 0, KeySource::Remote}; }

constexpr int SCAN_F1 = 59;
constexpr int SCAN_F10 = 68;
constexpr int SCAN_ALT_F10 = 113;

// The terminal's key sequences as the DOS keyboard's keys: F1-F10, Alt-F10
// and the other function keys as code 0 + scan code, from terminfo; UTF-8
// typed on a UTF-8 terminal as CP437 codes. Sequences the board has no key
// for are dropped.
class KeyDecoder {
 public:
  enum class Step { Key, Partial, Nothing };
  void add_sequence(std::string bytes, int scan);
  // The function keys of terminal `term` (nullptr: $TERM, then "xterm").
  // false when terminfo knows no such terminal.
  bool load_terminfo(const char* term = nullptr);
  void set_utf8(bool on) { utf8_ = on; }
  // Takes one key from the front of buf. Partial: buf holds the start of a
  // sequence that more bytes may complete; with `flush` set a partial
  // sequence is given up and its first byte taken as a plain key.
  Step next(std::string& buf, Key& key, bool flush) const;

 private:
  std::vector<std::pair<std::string, int>> sequences_;
  bool utf8_ = false;
};

// How many bytes at the start of `bytes` are plain text to a screen: no
// ESC, no ENQ, SO or SI (the art's club, note and sun), and with
// `stop_at_high` no byte above 127. Looks at eight bytes a step: a long
// listing crosses it on every side.
std::size_t plain_screen_run(std::string_view bytes, bool stop_at_high);

// The board's output as the terminal shows it: CP437 as UTF-8 (when the
// terminal is UTF-8), bytes 5, 14 and 15 as the club, note and sun glyphs
// (left out on any other terminal), ESC sequences passed through, and a
// clear screen followed by a cursor home, as the DOS console did.
class ScreenFilter {
 public:
  explicit ScreenFilter(bool utf8 = true) : utf8_(utf8) {}
  std::string feed(std::string_view bytes);

 private:
  bool utf8_;
  int state_ = 0;
  std::string params_;
};

// The UTF-8 form of one CP437 byte (the DOS glyphs for 128-255).
std::string cp437_to_utf8(unsigned char c);

class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual std::optional<Key> read_key() = 0;  // never blocks
  virtual bool key_waiting() = 0;
  // Every whole key waiting, taken at once; the start of a key sequence
  // whose rest is still on its way stays for the next read.
  virtual std::vector<Key> take_waiting_keys() = 0;
  void flush_keys() { take_waiting_keys(); }
  // Column (1-based) of the local cursor, tracked from the output.
  virtual int cursor_column() const = 0;
  virtual void beep(int hertz, int milliseconds) = 0;
  virtual void set_size(int columns, int lines) = 0;
  virtual int readable_fd() const { return -1; }
  // Puts the terminal back as the board found it (every exit, and before a
  // batch file runs); a hand-over keeps it raw through the exec.
  virtual void restore() {}
};

// The terminal on standard input/output; falls back to a console that
// only writes when there is no terminal.
Console& local_console();

// Tracks the cursor column of ANSI/CP437 output: shared by the real and
// the fake console.
class ColumnTracker {
 public:
  void feed(std::string_view bytes);
  int column() const { return column_; }

 private:
  void sequence(char final);
  void plain_byte(unsigned char c);
  int column_ = 1;
  int saved_column_ = 1;
  int esc_state_ = 0;
  std::string params_;
};

class FakeConsole : public Console {
 public:
  std::string output;
  std::deque<Key> keys;

  void write(std::string_view bytes) override {
    output.append(bytes);
    tracker_.feed(bytes);
    ++writes;
  }
  std::optional<Key> read_key() override {
    if (keys.empty()) return std::nullopt;
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  bool key_waiting() override { return !keys.empty(); }
  std::vector<Key> take_waiting_keys() override {
    std::vector<Key> taken(keys.begin(), keys.end());
    keys.clear();
    return taken;
  }
  int cursor_column() const override { return tracker_.column(); }
  void beep(int, int) override { ++beeps; }
  void set_size(int c, int l) override { columns = c; lines = l; }

  void type(std::string_view text) {
    for (unsigned char ch : text) keys.push_back(Key{ch, 0, KeySource::Local});
  }
  void press_extended(int scan) { keys.push_back(Key{0, scan, KeySource::Local}); }

  int beeps = 0, columns = 80, lines = 25, writes = 0;

 private:
  ColumnTracker tracker_;
};

}  // namespace tw
