// The local console (the board's file 9): the terminal the board was
// started on. Output is the board's CP437 bytes with ANSI sequences; keys
// are read raw and extended keys (F1-F10, Alt-F10) arrive as the DOS
// extended codes: code 0 with the scan code.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

enum class KeySource { Local, Remote };

struct Key {
  int code = 0;    // character code; 0 for an extended key
  int scan = 0;    // scan code of an extended key (59-68 F1-F10, 113 Alt-F10)
  KeySource source = KeySource::Local;
  bool extended() const { return code == 0 && scan != 0; }
};

constexpr int SCAN_F1 = 59;
constexpr int SCAN_F10 = 68;
constexpr int SCAN_ALT_F10 = 113;

class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual std::optional<Key> read_key() = 0;  // never blocks
  virtual bool key_waiting() = 0;
  virtual void flush_keys() = 0;
  // Column (1-based) of the local cursor, tracked from the output.
  virtual int cursor_column() const = 0;
  virtual void beep(int hertz, int milliseconds) = 0;
  virtual void set_size(int columns, int lines) = 0;
  virtual int readable_fd() const { return -1; }
  // Puts the terminal back as it was found (every exit and before exec).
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
  int column_ = 1;
  int esc_state_ = 0;
};

class FakeConsole : public Console {
 public:
  std::string output;
  std::deque<Key> keys;

  void write(std::string_view bytes) override {
    output.append(bytes);
    tracker_.feed(bytes);
  }
  std::optional<Key> read_key() override {
    if (keys.empty()) return std::nullopt;
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  bool key_waiting() override { return !keys.empty(); }
  void flush_keys() override { keys.clear(); }
  int cursor_column() const override { return tracker_.column(); }
  void beep(int, int) override { ++beeps; }
  void set_size(int c, int l) override { columns = c; lines = l; }

  void type(std::string_view text) {
    for (unsigned char ch : text) keys.push_back(Key{ch, 0, KeySource::Local});
  }
  void press_extended(int scan) { keys.push_back(Key{0, scan, KeySource::Local}); }

  int beeps = 0, columns = 80, lines = 25;

 private:
  ColumnTracker tracker_;
};

}  // namespace tw
