// The serial device back end over a pty pair. A pty has no modem lines, so
// the carrier, DTR and the output queue come from a test override.
#include "platform/serial_tty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace tw {
namespace {

// The tests set tiocm and queued to what the port should see. Each set_dtr call is recorded, even
// one that repeats the current state, so the length of dtr_changes counts the calls.
struct TestLines : TtyModemLines {
  int tiocm = 0;
  int queued = 0;
  std::vector<bool> dtr_changes;
  int status(int) override { return tiocm; }
  void set_dtr(int, bool on) override { dtr_changes.push_back(on); }
  int output_queued(int) override { return queued; }
};

// The test holds the master as the far end of the line, and the SerialTty under test opens the
// slave by its path. The lines object is shared, so a test can change it while the port is open
// and pass it to a second port.
class SerialTtyTest : public ::testing::Test {
 protected:
  SerialTtyTest() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave cannot be opened until the master has been granted and unlocked.
    grantpt(master);
    unlockpt(master);
    slave_path = ptsname(master);
    lines = std::make_shared<TestLines>();
    tty = std::make_unique<SerialTty>(slave_path, lines);
  }
  ~SerialTtyTest() override {
    // Members are destroyed after this body has run, so without the reset the port would outlive
    // its master.
    tty.reset();
    ::close(master);
  }

  // Everything the far end has received within a short while.
  std::string far_end_reads(std::size_t want) {
    std::string got;
    char buf[1024];
    // Stops at the wanted count or after a second of silence, so a short result means missing
    // bytes; the last read may bring more than was asked for.
    while (got.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  void far_end_sends(const std::string& bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits until the line has n bytes waiting.
  int wait_waiting(int n) {
    // Gives up after 200 rounds of 5 ms, about a second, and returns the real count so that a
    // failed check shows it.
    for (int i = 0; i < 200 && tty->bytes_waiting() < n; ++i) usleep(5000);
    return tty->bytes_waiting();
  }

  int master = -1;
  std::string slave_path;
  std::shared_ptr<TestLines> lines;
  std::unique_ptr<SerialTty> tty;
};

TEST_F(SerialTtyTest, OpensRaw8N1WithoutFlowControlOrHangUp) {
  tty->open("2400");
  ASSERT_TRUE(tty->is_open()) << tty->failure();
  termios t{};
  ASSERT_EQ(tcgetattr(tty->readable_fd(), &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(lines->dtr_changes, std::vector<bool>{true});

  // A reopen at a new speed changes the speed and never drops DTR.
  tty->close();
  // The leading zero must not make the number octal: 0300 would then be 192, not 300.
  tty->open("0300");
  ASSERT_TRUE(tty->is_open());
  ASSERT_EQ(tcgetattr(tty->readable_fd(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B300));
  // The second true comes from the reopening; a false between them would mean that close had
  // dropped the line.
  EXPECT_EQ(lines->dtr_changes, (std::vector<bool>{true, true}));
  EXPECT_TRUE(tty->dtr());
}

TEST_F(SerialTtyTest, AddsLfAfterEveryCrAndCarriesEveryByte) {
  tty->open("2400");
  tty->write("A\rB\r\n");
  EXPECT_EQ(far_end_reads(7), "A\r\nB\r\n\n");  // a LF already there is doubled, as the board expects

  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string expected;
  for (char c : all) {
    // Of the 256 values just byte 13 gains a LF, so 257 bytes are expected.
    expected.push_back(c);
    if (c == '\r') expected.push_back('\n');
  }
  tty->write(all);
  EXPECT_EQ(far_end_reads(expected.size()), expected);

  far_end_sends(all);
  ASSERT_EQ(wait_waiting(256), 256);
  std::string got;
  // read_byte returns an int, so 0xFF arrives as 255 and is not mistaken for the -1 that ends the
  // loop.
  for (int b; (b = tty->read_byte()) >= 0;) got.push_back(static_cast<char>(b));
  EXPECT_EQ(got, all);  // Ctrl-S, Ctrl-Q, CR and 0xFF arrive as they were sent
}

TEST_F(SerialTtyTest, FlushDiscardsWaitingInput) {
  tty->open("2400");
  far_end_sends("typed ahead");
  ASSERT_EQ(wait_waiting(11), 11);
  EXPECT_EQ(tty->read_byte(), 't');
  tty->flush_input();
  EXPECT_EQ(tty->bytes_waiting(), 0);
  EXPECT_EQ(tty->read_byte(), -1);
  far_end_sends("x");
  ASSERT_EQ(wait_waiting(1), 1);
  EXPECT_EQ(tty->read_byte(), 'x');

  // At the line's speed no answer follows a prompt that soon: the flush
  // before a prompt's answer takes everything too.
  tty->write("? ");
  EXPECT_EQ(far_end_reads(2), "? ");
  far_end_sends("y");
  ASSERT_EQ(wait_waiting(1), 1);
  tty->flush_type_ahead();
  EXPECT_EQ(tty->bytes_waiting(), 0);
}

TEST_F(SerialTtyTest, ModemLinesMapOntoTheStatusRegister) {
  // DTR and RTS are outputs of the port and add nothing to the status: the last row's 240 is the
  // four input lines together.
  struct Case {
    int tiocm, msr;
  } cases[] = {
      {0, 0},
      {TIOCM_CAR, MSR_DCD},
      {TIOCM_RNG, MSR_RING},
      {TIOCM_DSR | TIOCM_CTS, MSR_DSR | MSR_CTS},
      {TIOCM_CAR | TIOCM_RNG | TIOCM_DSR | TIOCM_CTS | TIOCM_DTR | TIOCM_RTS, 240},
  };
  tty->open("2400");
  for (const auto& c : cases) {
    lines->tiocm = c.tiocm;
    EXPECT_EQ(tty->modem_status(), c.msr) << c.tiocm;
  }
  tty->set_dtr(false);
  EXPECT_FALSE(tty->dtr());
  EXPECT_EQ(lines->dtr_changes.back(), false);
  tty->close();
  // The override still reports every line set from the last row, so the 0 comes from the port
  // being closed.
  EXPECT_EQ(tty->modem_status(), 0);
}

TEST_F(SerialTtyTest, DrainIsBounded) {
  tty->open("2400");
  EXPECT_TRUE(tty->drain(1.0));
  lines->queued = 100;  // never goes out
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(tty->drain(0.2));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The lower bound sits just under 0.2 to allow for timer rounding; the upper one shows that the
  // stuck queue did not hold the call.
  EXPECT_GE(took, 0.19);
  EXPECT_LT(took, 1.0);
}

TEST_F(SerialTtyTest, TakenUpAfterAHandOverAsItWas) {
  tty->open("1200");
  std::string info = tty->handover_info();
  // The copy stands for the descriptor that lives on across an exec. dup clears close-on-exec, so
  // finding the flag set below shows that take_up put it there.
  int fd = dup(tty->handover_fd());
  auto next = SerialTty::take_up(fd, info, lines);
  EXPECT_TRUE(next->is_open());
  EXPECT_EQ(next->path(), slave_path);
  EXPECT_EQ(next->baud(), 1200);
  EXPECT_TRUE(next->dtr());
  // The single entry is from the first open; both ports record into the same list.
  EXPECT_EQ(lines->dtr_changes.size(), 1u);  // taking it up does not touch DTR
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);  // a fresh start closes it
  next->write("\r");
  EXPECT_EQ(far_end_reads(2), "\r\n");
}

TEST_F(SerialTtyTest, ReportsADeviceThatWillNotOpen) {
  SerialTty missing("/nonexistent/ttyS9", lines);
  missing.open("2400");
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.failure(), "/nonexistent/ttyS9: No such file or directory");
  missing.write("ignored");
  EXPECT_EQ(missing.read_byte(), -1);

  // /dev/null opens without an error, so the refusal has to come from finding that it is no
  // terminal.
  SerialTty not_tty("/dev/null", lines);
  not_tty.open("2400");
  EXPECT_FALSE(not_tty.is_open());
  EXPECT_EQ(not_tty.failure(), "/dev/null: not a serial device");
}

}  // namespace
}  // namespace tw
