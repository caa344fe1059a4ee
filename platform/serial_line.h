// The caller's line (the board's file 1): one Hayes-style modem on a real
// serial device or an emulated modem answering telnet callers. The modem
// status bits are those of the 8250 register the board masks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tw {

constexpr int MSR_CTS = 16;
constexpr int MSR_DSR = 32;
constexpr int MSR_RING = 64;
constexpr int MSR_DCD = 128;

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // (Re)opens at a speed ("2400", "0300", "19200"), raising DTR. A reopen
  // never drops DTR.
  virtual void open(const std::string& speed) = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  // Sends bytes; a LF follows every CR, as the open string asks.
  virtual void write(std::string_view bytes) = 0;
  // The board's own modem escape, between its guard times. Only these
  // bytes may take the modem out of data mode: the caller's keys that the
  // board echoes through write() never do.
  virtual void write_escape(std::string_view bytes) { write(bytes); }
  virtual int read_byte() = 0;  // -1 when nothing waits; never blocks
  virtual int bytes_waiting() = 0;
  // Discards everything the caller sent that the board has not read.
  virtual void flush_input() = 0;
  // Discards only what the caller had sent when the board last wrote: the
  // keys typed ahead of the prompt just written. Those sent after it are
  // the answer and stay. A serial device discards everything: at its
  // speed no answer comes that soon.
  virtual void flush_type_ahead() { flush_input(); }
  virtual void set_dtr(bool on) = 0;
  virtual bool dtr() const = 0;
  virtual int modem_status() = 0;  // MSR_* bits
  // Waits (bounded) until the transmitter is empty; false on time-out.
  virtual bool drain(double max_seconds) = 0;
  virtual int readable_fd() const { return -1; }
  // What the next program needs to take the line up after a hand-over:
  // a descriptor to keep open across exec (-1 none) and a short text.
  virtual int handover_fd() const { return -1; }
  virtual std::string handover_info() const { return {}; }
  // What an outside program that takes the line (the protocol driver) is
  // told of it: the kind word and its settings, never what waits on it.
  virtual std::string tool_info() const { return handover_info(); }
  // Before an outside program takes the line and writes to it itself:
  // what the board's side still holds for the caller goes out first,
  // waiting while the caller takes it. false when the caller was lost
  // meanwhile (nothing taken for the modem's stall time, or not all of it
  // within max_seconds): the line is then hung up.
  virtual bool send_held_output(double /*max_seconds*/) { return true; }
};

class FakeSerialLine : public SerialLine {
 public:
  std::string sent;            // every byte written, LFs added
  std::deque<int> incoming;    // bytes the caller "types"
  int status = MSR_DCD | MSR_DSR | MSR_CTS;
  bool open_ = false, dtr_ = false;
  std::string speed;
  int opens = 0;
  // Of incoming, the bytes the caller had "typed" when the board last wrote.
  std::size_t typed_before_write = 0;

  void open(const std::string& s) override { open_ = true; dtr_ = true; speed = s; ++opens; }
  void close() override { open_ = false; }
  bool is_open() const override { return open_; }
  // Called after every write with its bytes (a test's own line: its pace,
  // the caller's answer to what he sees).
  std::function<void(std::string_view)> on_write;

  void write(std::string_view bytes) override {
    typed_before_write = incoming.size();
    for (char c : bytes) {
      sent.push_back(c);
      if (c == '\r') sent.push_back('\n');
    }
    if (on_write) on_write(bytes);
  }
  int read_byte() override {
    if (incoming.empty()) return -1;
    int b = incoming.front();
    incoming.pop_front();
    if (typed_before_write > 0) --typed_before_write;
    return b;
  }
  int bytes_waiting() override { return static_cast<int>(incoming.size()); }
  void flush_input() override {
    incoming.clear();
    typed_before_write = 0;
  }
  void flush_type_ahead() override {
    incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(typed_before_write, incoming.size())));
    typed_before_write = 0;
  }
  void set_dtr(bool on) override { dtr_ = on; }
  bool dtr() const override { return dtr_; }
  int modem_status() override { return status; }
  bool drain(double) override { return true; }

  void type(std::string_view text) {
    for (unsigned char c : text) incoming.push_back(c);
  }
};

// The line of a configured port (1 = COM1, 2 = COM2), as the board's Linux
// line settings map it: a serial device or the emulated telnet modem. null
// when the port has no line configured (the caller sees the reason in
// *why).
std::unique_ptr<SerialLine> make_port_line(int port_number, const std::string& board_dir,
                                           std::string* why = nullptr);
// After a hand-over: the line the previous program passed on (descriptor and
// handover_info() text), taken up online, carrier and all.
std::unique_ptr<SerialLine> take_up_line(int fd, const std::string& info);

}  // namespace tw
