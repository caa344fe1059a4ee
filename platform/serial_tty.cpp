/*
 * Drives a real serial device as the caller's line. open takes the descriptor, apply_settings puts
 * the tty in raw mode at the line speed, and DTR is raised last. Input goes from the driver
 * through fill into in_, where in_pos_ marks the next byte for read_byte; output goes straight to
 * the driver. The modem lines are reached through a TtyModemLines object, so they can be replaced
 * without touching the rest. handover_info and take_up form a pair that carries the open device
 * across an exec.
 */
#include "platform/serial_tty.h"

#include "platform/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tw {

namespace {

struct SpeedCode {
  int baud;
  speed_t code;
};

// Must stay in ascending order: speed_for keeps the last entry that is not above the speed asked
// for. 14400 gives 9600, and 110 gives 300.
constexpr SpeedCode SPEEDS[] = {
    {300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},
    {4800, B4800},   {9600, B9600},   {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// The nearest speed the tty driver knows, not above the one asked for
// (the lowest when it is below all).
SpeedCode speed_for(int baud) {
  SpeedCode best = SPEEDS[0];
  for (const SpeedCode& s : SPEEDS)
    if (s.baud <= baud) best = s;
  return best;
}

int parse_baud(const std::string& speed) {
  // Leading zeros are harmless, "0300" being 300; text without a positive number counts as 2400.
  int v = std::atoi(speed.c_str());
  return v > 0 ? v : 2400;
}

std::string errno_text(const std::string& what, int err) { return what + ": " + std::strerror(err); }

}  // namespace

int TtyModemLines::status(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0 ? bits : 0;
}

void TtyModemLines::set_dtr(int fd, bool on) {
  int bit = TIOCM_DTR;
  ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

int TtyModemLines::output_queued(int fd) {
  int n = 0;
  return ioctl(fd, TIOCOUTQ, &n) == 0 ? n : 0;
}

// Carrier, DSR and CTS together give 128 + 32 + 16 = 176.
int msr_from_tiocm(int tiocm) {
  int msr = 0;
  if (tiocm & TIOCM_CAR) msr |= MSR_DCD;
  if (tiocm & TIOCM_RNG) msr |= MSR_RING;
  if (tiocm & TIOCM_DSR) msr |= MSR_DSR;
  if (tiocm & TIOCM_CTS) msr |= MSR_CTS;
  return msr;
}

SerialTty::SerialTty(std::string path, std::shared_ptr<TtyModemLines> lines)
    : path_(std::move(path)), lines_(lines ? std::move(lines) : std::make_shared<TtyModemLines>()) {}

SerialTty::~SerialTty() { close(); }

// The tty settings live in the driver and survive the exec, so none are applied here; the speed is
// kept for drain and for the next hand-over.
std::unique_ptr<SerialTty> SerialTty::take_up(int fd, const std::string& info,
                                              std::shared_ptr<TtyModemLines> lines) {
  auto t = std::make_unique<SerialTty>(info_value(info, "path"), std::move(lines));
  t->fd_ = fd;
  t->baud_ = parse_baud(info_value(info, "speed"));
  t->dtr_ = info_value(info, "dtr") == "1";
  // Ours again: a fresh start closes it; reads never block.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return t;
}

bool SerialTty::apply_settings() {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) {
    failure_ = errno_text(path_, errno);
    return false;
  }
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  // Set after cfmakeraw, which clears this flag; a break on the line is then dropped instead of
  // arriving as a zero byte.
  t.c_iflag |= IGNBRK;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  // CLOCAL: reads and writes never wait for the carrier; the board watches
  // it through the modem status.
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  SpeedCode sc = speed_for(baud_);
  cfsetispeed(&t, sc.code);
  cfsetospeed(&t, sc.code);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) {
    failure_ = errno_text(path_, errno);
    return false;
  }
  return true;
}

void SerialTty::open(const std::string& speed) {
  baud_ = parse_baud(speed);
  failure_.clear();
  // An open device only gets new settings, which is how a reopen at another speed leaves DTR up.
  if (fd_ < 0) {
    // O_NONBLOCK keeps the open itself from waiting for a carrier, as CLOCAL is not set yet;
    // O_NOCTTY keeps the device from becoming the controlling terminal.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      failure_ = errno_text(path_, errno);
      return;
    }
    if (!isatty(fd_)) {
      failure_ = path_ + ": not a serial device";
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  if (!apply_settings()) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  set_dtr(true);
}

void SerialTty::close() {
  // HUPCL is off, so closing keeps DTR where it is.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  in_.clear();
  in_pos_ = 0;
}

void SerialTty::write(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    out.push_back(c);
    if (c == '\r') out.push_back('\n');
  }
  std::size_t done = 0;
  // The driver may take only part of the text, so done moves on by what it took and the rest is
  // offered again.
  while (done < out.size()) {
    ssize_t n = ::write(fd_, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The driver's buffer is full: wait for room, but never for ever
      // (a stalled port gives the rest up).
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 10000) <= 0) {
        failure_ = path_ + ": output stalled";
        return;
      }
      continue;
    }
    failure_ = errno_text(path_, errno);
    return;
  }
}

void SerialTty::fill() {
  if (fd_ < 0) return;
  // The buffer is emptied only once all of it has been read, so in_pos_ never points past its end.
  if (in_pos_ == in_.size()) {
    in_.clear();
    in_pos_ = 0;
  }
  // One buffer's worth a pass, whatever keeps coming.
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) in_.append(buf, static_cast<std::size_t>(n));
    if (n < 0 && errno == EINTR) continue;
    break;
  }
}

int SerialTty::read_byte() {
  if (in_pos_ == in_.size()) fill();
  if (in_pos_ == in_.size()) return -1;
  // The cast keeps byte 255 apart from the -1 that means nothing waits.
  return static_cast<unsigned char>(in_[in_pos_++]);
}

int SerialTty::bytes_waiting() {
  if (fd_ < 0) return 0;
  int queued = 0;
  if (ioctl(fd_, FIONREAD, &queued) != 0) queued = 0;
  // Bytes may wait in two places, already fetched into in_ or still in the driver, and both count.
  return static_cast<int>(in_.size() - in_pos_) + queued;
}

void SerialTty::flush_input() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
  in_.clear();
  in_pos_ = 0;
}

void SerialTty::set_dtr(bool on) {
  // Remembered even while the device is closed, because dtr() and handover_info report this value
  // and not the state of the wire.
  dtr_ = on;
  if (fd_ >= 0) lines_->set_dtr(fd_, on);
}

int SerialTty::modem_status() { return fd_ >= 0 ? msr_from_tiocm(lines_->status(fd_)) : 0; }

bool SerialTty::drain(double max_seconds) {
  if (fd_ < 0) return true;
  Clock& clock = system_clock();
  double end = clock.monotonic() + max_seconds;
  for (;;) {
    int queued = lines_->output_queued(fd_);
    if (queued <= 0) return true;
    double left = end - clock.monotonic();
    if (left <= 0) return false;
    // Ten bits a character at the line speed: sleep about as long as the
    // queue takes to go out.
    double need = queued * 10.0 / baud_;
    clock.sleep(std::min(left, std::max(need, 0.002)));
  }
}

// The keys are the ones take_up reads; the path is encoded because blanks separate the pairs.
std::string SerialTty::handover_info() const {
  return "tty path=" + encode_info_value(path_) + " speed=" + std::to_string(baud_) +
         " dtr=" + (dtr_ ? "1" : "0");
}

}  // namespace tw
