// The end-to-end harness: a fresh board directory made from the sample
// board, the real programs started in it with a pty as the local console,
// and a telnet client as the caller on the board's telnet line.
//
//   BoardDir board;                          // temp dir, LINES.CFG on a free port
//   LocalConsole sysop(board, "TARNWAVE");   // started under faketime x10
//   ASSERT_TRUE(sysop.expect("Waiting for Call"));
//   auto caller = Caller::dial(board.telnet_port());
//   ASSERT_TRUE(caller->expect("(Y/n)? "));
//   caller->type("Y");
//
// expect() waits for the text after the last match (the input routines
// discard type-ahead, so wait for a prompt before typing) and fails with
// the screen as it stands. type() first waits until the screen has been
// quiet for a moment, so keys never arrive before the prompt's input.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/transcript.h"

struct telnet_t;
union telnet_event_t;

namespace tw::e2e {

// The sample board built into a fresh temporary directory with the
// programs of build/bin (scripts/make-board.sh), its COM1 the telnet line
// on 127.0.0.1 and a free TCP port. Removed afterwards unless the test
// failed or TW_KEEP_BOARD is set.
class BoardDir {
 public:
  BoardDir();
  ~BoardDir();
  BoardDir(const BoardDir&) = delete;
  BoardDir& operator=(const BoardDir&) = delete;

  const std::string& path() const { return path_; }
  int telnet_port() const { return port_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write_file(const std::string& name, const std::string& bytes) const;
  std::string read_file(const std::string& name) const;  // "" when missing
  bool has_program(const std::string& name) const;

 private:
  std::string path_;
  int port_ = 0;
};

// How a program is started.
struct StartOptions {
  std::vector<std::string> args;
  // Time runs this many times faster (Debian's faketime); 1 for real time.
  double speed = 10;
  // A start time for the clock ("2026-12-27 23:59:50"), empty for now.
  std::string start_at;
  std::vector<std::string> env;  // extra NAME=value
};

enum class FKey { F1 = 1, F2, F3, F4, F5, F6, F7, F8, F9, F10, AltF10 };

// A board program with a pty as its local console (TERM=xterm, 80x25).
class LocalConsole {
 public:
  LocalConsole(const BoardDir& board, const std::string& program, StartOptions options = {});
  // Any program, in the board directory.
  LocalConsole(const std::string& dir, const std::string& executable, StartOptions options);
  ~LocalConsole();
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;

  ::testing::AssertionResult expect(const std::string& text, double seconds = 10) {
    return out_.expect(text, seconds);
  }
  ::testing::AssertionResult expect_on_screen(const std::string& text, double seconds = 10) {
    return out_.expect_on_screen(text, seconds);
  }
  void type(const std::string& keys);  // after the screen settles
  void press(FKey key);                // the terminal's sequence for the key
  Transcript& out() { return out_; }
  std::string screen() const { return out_.screen(); }

  // The program (and whatever it handed over to) has ended: its status.
  bool wait_exit(double seconds, int* status = nullptr);
  pid_t pid() const { return pid_; }

 private:
  void start(const std::string& dir, const std::string& executable, const StartOptions& options);
  void read_loop();

  pid_t pid_ = -1;
  int master_ = -1;
  int exit_status_ = -1;
  bool faked_clock_ = false;  // run under libfaketime
  Transcript out_;
  std::thread reader_;
};

// The caller: a telnet client on the board's line.
class Caller {
 public:
  // Connects to 127.0.0.1:port, trying again while the board is not yet
  // listening; fails the test when no connection comes within `seconds`.
  static std::unique_ptr<Caller> dial(int port, double seconds = 10);
  // One attempt; null when the line refuses the connection.
  static std::unique_ptr<Caller> try_dial(int port);
  ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  ::testing::AssertionResult expect(const std::string& text, double seconds = 10) {
    return out_.expect(text, seconds);
  }
  ::testing::AssertionResult expect_on_screen(const std::string& text, double seconds = 10) {
    return out_.expect_on_screen(text, seconds);
  }
  void type(const std::string& keys);  // after the screen settles; telnet-encoded
  void send_now(const std::string& bytes);  // at once, telnet-encoded
  // The moment `shown` arrives (after this call), `keys` go out, from the
  // same pass that read it: a caller who answers faster than any typist.
  void answer_when(const std::string& shown, const std::string& keys);
  void drop();                          // the caller hangs up

  // The caller's client stops taking what the board sends (his window
  // fills) and takes it up again.
  void hold_reading();
  void resume_reading();
  // As a terminal with automatic Zmodem downloads: when the board's driver
  // begins a Zmodem send, Debian's rz takes the line in `dir` until it
  // ends; the text before and after goes on to the transcript.
  void receive_zmodem_into(const std::string& dir);
  // The rz run has ended within `seconds`: its exit status in *status.
  bool zmodem_done(double seconds, int* status = nullptr);
  // Every byte the caller saw before the transfer began.
  std::string seen_before_zmodem() const;
  // Bytes on their way to the caller that he has not read: in the board's
  // socket and in his own (0 when the system does not tell).
  std::size_t bytes_on_the_way() const;
  bool hung_up(double seconds = 10) { return out_.wait_closed(seconds); }  // by the board
  Transcript& out() { return out_; }
  std::string screen() const { return out_.screen(); }

 private:
  explicit Caller(int fd);
  void read_loop();
  void wake_reader(char why);
  void send_raw(const char* data, std::size_t size);
  static void telnet_event(telnet_t*, telnet_event_t* ev, void* self);
  void board_data(std::string_view bytes);
  void start_rz();
  void rz_io(short in_events, short out_events);
  void end_rz();

  int fd_ = -1;
  int wake_[2] = {-1, -1};
  telnet_t* telnet_ = nullptr;
  std::mutex telnet_lock_;
  std::string answer_shown_, answer_keys_, seen_since_;  // under telnet_lock_
  bool answer_due_ = false;
  Transcript out_;
  std::thread reader_;
  std::atomic<bool> held_{false};

  // The Zmodem receiver; its state belongs to the reader thread once armed.
  mutable std::mutex zmodem_lock_;
  std::condition_variable zmodem_cv_;
  std::string zmodem_dir_;  // armed when not empty
  std::string scanned_;     // board bytes held back: maybe the start of a header
  std::string seen_before_;
  pid_t rz_pid_ = -1;
  int rz_in_ = -1, rz_out_ = -1;
  std::string to_rz_;
  bool rz_done_ = false;
  int rz_status_ = -1;
};

// The built test helpers (the line probe) and the board's programs.
std::string helper_path(const std::string& name);

}  // namespace tw::e2e
