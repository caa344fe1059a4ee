// The board's Linux line settings (LINES.CFG in the board directory) and
// the port line: the one SerialLine a program holds as file 1. The port
// line starts unbound on a fresh start and is bound to the configured
// device or telnet modem when the port is first opened; after a hand-over
// it comes bound, online.
//
// LINES.CFG, one setting per port (";" or "#" starts a comment):
//   COM1 = /dev/ttyUSB0                   a serial device with a Hayes modem
//   COM2 = telnet 127.0.0.1:2323 2400     the emulated modem answering
//                                         telnet callers, at that speed
//                                         (the host may be a name, looked
//                                         up once as the settings are read)
#pragma once

#include <sys/socket.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_line.h"

namespace tw {

constexpr const char* LINE_SETTINGS_FILE = "LINES.CFG";

// An address a telnet line listens on (its port set at the bind).
struct ListenAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// The addresses to listen on for a host name or a numeric IPv4 or IPv6
// address (empty: every address), looked up now; none, with the reason in
// *why, when the host cannot be looked up.
std::vector<ListenAddress> look_up_listen_addresses(const std::string& host, std::string* why);

struct LineSetting {
  enum class Kind { Device, Telnet };
  Kind kind = Kind::Device;
  std::string device;      // Device: the path
  std::string host;        // Telnet: listening address, a host name or numeric
  std::vector<ListenAddress> addresses;  // Telnet: the host looked up
  int tcp_port = 0;        // Telnet
  int speed = 2400;        // Telnet: the speed the modem connects at
};

// The setting of COM<port_number> in the text of a settings file; nullopt
// with the reason in *why when it is missing or malformed.
std::optional<LineSetting> parse_line_setting(const std::string& settings_text, int port_number,
                                              std::string* why);

// A back end of the port line: a serial device or the telnet modem.
class LineBackEnd : public SerialLine {
 public:
  // Why the last open (or the line) failed; empty when it did not.
  virtual std::string failure() const = 0;
};

class PortLine : public SerialLine {
 public:
  PortLine() = default;
  explicit PortLine(std::unique_ptr<LineBackEnd> back_end) : back_(std::move(back_end)) {}

  bool bound() const { return back_ != nullptr; }
  void bind(std::unique_ptr<LineBackEnd> back_end) { back_ = std::move(back_end); }
  LineBackEnd* back_end() const { return back_.get(); }
  std::string failure() const { return back_ ? back_->failure() : std::string("no line"); }

  void open(const std::string& speed) override { if (back_) back_->open(speed); }
  void close() override { if (back_) back_->close(); }
  bool is_open() const override { return back_ && back_->is_open(); }
  void write(std::string_view bytes) override { if (back_) back_->write(bytes); }
  void write_escape(std::string_view bytes) override { if (back_) back_->write_escape(bytes); }
  int read_byte() override { return back_ ? back_->read_byte() : -1; }
  int bytes_waiting() override { return back_ ? back_->bytes_waiting() : 0; }
  void flush_input() override { if (back_) back_->flush_input(); }
  void flush_type_ahead() override { if (back_) back_->flush_type_ahead(); }
  void set_dtr(bool on) override { if (back_) back_->set_dtr(on); }
  bool dtr() const override { return back_ && back_->dtr(); }
  int modem_status() override { return back_ ? back_->modem_status() : 0; }
  bool drain(double max_seconds) override { return back_ ? back_->drain(max_seconds) : true; }
  int readable_fd() const override { return back_ ? back_->readable_fd() : -1; }
  int handover_fd() const override { return back_ ? back_->handover_fd() : -1; }
  std::string handover_info() const override { return back_ ? back_->handover_info() : std::string(); }
  std::string tool_info() const override { return back_ ? back_->tool_info() : std::string(); }
  bool send_held_output(double max_seconds) override { return back_ ? back_->send_held_output(max_seconds) : true; }

 private:
  std::unique_ptr<LineBackEnd> back_;
};

// The back end of a configured port, read from LINE_SETTINGS_FILE in the
// board directory (not yet opened).
std::unique_ptr<LineBackEnd> make_port_back_end(int port_number, const std::string& board_dir,
                                                std::string* why);

// The hand-over text: a kind word and blank-separated key=value pairs,
// values percent-encoded.
std::string encode_info_value(const std::string& value);
std::string info_value(const std::string& info, const std::string& key);

}  // namespace tw
