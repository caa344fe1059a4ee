// A real serial device as the caller's line: raw 8N1 at the line speed,
// no RTS/CTS and no XON/XOFF (Ctrl-S and Ctrl-Q are the board's own keys),
// no hang-up on close, DTR and the carrier through the modem-control
// ioctls, and the LF after every CR added here.
#pragma once

#include <memory>
#include <string>

#include "platform/line_factory.h"

namespace tw {

// The modem-control lines of a tty. The default works the ioctls; tests
// over a pty (which has no modem lines) put their own in.
class TtyModemLines {
 public:
  virtual ~TtyModemLines() = default;
  virtual int status(int fd);                 // TIOCM_* bits; 0 when unknown
  virtual void set_dtr(int fd, bool on);
  virtual int output_queued(int fd);          // bytes not yet sent
};

// TIOCM_* bits as the 8250 modem status register shows them (MSR_*).
int msr_from_tiocm(int tiocm);

class SerialTty : public LineBackEnd {
 public:
  explicit SerialTty(std::string path, std::shared_ptr<TtyModemLines> lines = nullptr);
  // After a hand-over: the open descriptor and the handover_info() text.
  static std::unique_ptr<SerialTty> take_up(int fd, const std::string& info,
                                            std::shared_ptr<TtyModemLines> lines = nullptr);
  ~SerialTty() override;
  SerialTty(const SerialTty&) = delete;
  SerialTty& operator=(const SerialTty&) = delete;

  void open(const std::string& speed) override;
  void close() override;
  bool is_open() const override { return fd_ >= 0; }
  void write(std::string_view bytes) override;
  int read_byte() override;
  int bytes_waiting() override;
  void flush_input() override;
  void set_dtr(bool on) override;
  bool dtr() const override { return dtr_; }
  int modem_status() override;
  bool drain(double max_seconds) override;
  int readable_fd() const override { return fd_; }
  int handover_fd() const override { return fd_; }
  std::string handover_info() const override;
  std::string failure() const override { return failure_; }

  const std::string& path() const { return path_; }
  int baud() const { return baud_; }

 private:
  void fill();
  bool apply_settings();

  std::string path_;
  std::shared_ptr<TtyModemLines> lines_;
  int fd_ = -1;
  int baud_ = 2400;
  bool dtr_ = false;
  std::string in_;
  std::size_t in_pos_ = 0;
  std::string failure_;
};

}  // namespace tw
