// The emulated Hayes modem on a telnet line. The board talks to it as to a
// modem on a serial port: in command mode it takes AT command lines and
// answers with result codes; a telnet caller connecting to the listening
// address rings ("2" with V0); ATA (or S0 rings) connects at the
// configured speed ("10" for 2400) and the carrier is up while the caller
// stays. The board's own escape (write_escape: "+++" between guard times),
// ATH0 or a dropped DTR hang up; what the board writes as text, the
// caller's echoed keys among it, is only ever text.
//
// The caller sees what their own modem would show: "RINGING" at every
// ring and "CONNECT 2400" when the modem answers.
//
// One pass of the board reads at most a buffer's worth from the caller and
// never waits to send: output the caller does not take waits here (up to
// a limit, beyond which it is dropped), and a caller who takes nothing for
// 30 seconds is gone. Only before an outside program takes the socket
// does the board wait for what is held to go out (send_held_output).
// Input beyond what the board has read is dropped, as a modem's buffer
// would drop it. Every write first takes in what the caller has sent so
// far, so that a prompt's answer is told from the keys typed ahead of it
// (flush_type_ahead).
//
// The caller's side speaks telnet through libtelnet: binary both ways,
// suppress-go-ahead, the server echoes; option traffic is stripped, 0xFF is
// doubled on output, a caller's CR NUL or CR LF arrives as CR.
//
// One caller at a time: while a caller rings or is on line, or the modem
// is off hook (ATH1), the listener is closed and further callers are
// refused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/line_factory.h"

struct telnet_t;
union telnet_event_t;

namespace tw {

struct TelnetModemSettings {
  std::string host = "127.0.0.1";
  int tcp_port = 2323;  // 0: any free port (tests)
  int speed = 2400;     // the speed CONNECT reports
  // The host looked up (LINES.CFG's reader does it); empty: looked up at
  // the first listen.
  std::vector<ListenAddress> addresses = {};
};

// The modem's settings: the E, V, Q, X, &C and &D values and S0-S15.
struct ModemProfile {
  int echo = 0, verbose = 0, quiet = 0, result_level = 4, dcd_mode = 1, dtr_mode = 2;
  int s[16] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50, 0, 0, 0};

  static ModemProfile factory();  // AT&F: echo and verbose results on
  std::string encode() const;
  static ModemProfile decode(const std::string& text);
};

class TelnetModemLine : public LineBackEnd {
 public:
  // clock: the time for guard times and rings (null: the system clock).
  explicit TelnetModemLine(TelnetModemSettings settings, Clock* clock = nullptr);
  // After a hand-over: the connected socket and the handover_info() text;
  // the line is online as it was. No listener: the next caller is taken
  // when TARNWAVE starts afresh.
  static std::unique_ptr<TelnetModemLine> take_up(int fd, const std::string& info,
                                                  Clock* clock = nullptr);
  ~TelnetModemLine() override;
  TelnetModemLine(const TelnetModemLine&) = delete;
  TelnetModemLine& operator=(const TelnetModemLine&) = delete;

  void open(const std::string& speed) override;
  void close() override { open_ = false; }
  bool is_open() const override { return open_; }
  void write(std::string_view bytes) override;
  void write_escape(std::string_view bytes) override;
  int read_byte() override;
  int bytes_waiting() override;
  void flush_input() override;
  void flush_type_ahead() override;
  void set_dtr(bool on) override;
  bool dtr() const override { return dtr_; }
  int modem_status() override;
  bool drain(double) override { return true; }
  int readable_fd() const override { return epoll_fd_; }
  int handover_fd() const override { return sock_; }
  std::string handover_info() const override;
  std::string tool_info() const override;
  bool send_held_output(double max_seconds) override;
  std::string failure() const override { return failure_; }

  // The TCP port actually listened on (after the first open).
  int listening_port() const { return settings_.tcp_port; }
  const ModemProfile& profile() const { return profile_; }

 private:
  enum class Mode { Idle, Ringing, Online, OnlineCommand };

  double now() const;
  void pump();
  void accept_callers();
  void read_caller();
  void run_timers();
  void sync_wakeups();
  void update_listener();
  bool want_listener() const;
  void watch(int fd, bool on);

  void start_telnet(bool negotiate);
  static void telnet_event(telnet_t* t, telnet_event_t* ev, void* self);
  void caller_data(const char* data, std::size_t size);
  void flush_to_caller();
  void send_data(const std::string& data);
  void queue_for_caller(std::string_view bytes);  // after the telnet encoding
  void tell_caller(const std::string& result_line);
  void watch_output();
  void caller_gone();
  void end_connection();
  void write_bytes(std::string_view bytes, bool may_escape);

  void command_byte(unsigned char b);
  void execute(const std::string& line);
  void answer();
  void ring();
  void result(int code);
  void to_board(std::string_view bytes);
  void resolve_escape();
  void release_pluses(std::string& out);

  TelnetModemSettings settings_;
  Clock* clock_;
  bool taken_up_ = false;
  bool listen_tried_ = false;
  double next_listen_try_ = 0;

  int listen_fd_ = -1, sock_ = -1, epoll_fd_ = -1, event_fd_ = -1, timer_fd_ = -1;
  telnet_t* telnet_ = nullptr;
  std::string to_caller_;      // telnet bytes not yet sent
  double output_since_ = 0;    // when the caller last took some (or output began to wait)
  bool output_watched_ = false;
  bool lost_ = false;          // the connection ended inside a libtelnet call
  bool caller_cr_ = false;     // the caller's last byte was CR

  Mode mode_ = Mode::Idle;
  bool busy_ = false;          // off hook (ATH1)
  bool open_ = false, dtr_ = false;
  std::string speed_;
  ModemProfile profile_, stored_;

  std::string in_;             // bytes for the board
  std::size_t in_pos_ = 0;
  // Of the input not yet read, the bytes the caller had sent when the
  // board last wrote: type-ahead to that output, not an answer to it.
  std::size_t sent_before_write_ = 0;
  bool batch_taken_ = false;   // the board has read all it had: the next read says so
  bool wake_signalled_ = false;

  int cmd_state_ = 0;
  std::string cmd_, last_cmd_;
  bool skip_lf_ = false;

  int plus_count_ = 0;
  double last_plus_ = 0, last_data_ = 0;
  double next_ring_ = 0;
  double armed_due_ = 0;
  int ring_count_ = 0;

  std::string failure_;
};

}  // namespace tw
