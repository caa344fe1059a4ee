// The emulated modem with a real TCP client as the caller. Guard times and
// rings run on a fake clock; the bytes go through real sockets.
#include "platform/telnet_modem.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace tw {
namespace {

const std::string IAC = "\xff";
// What the modem asks of every caller's client: WILL ECHO, WILL SGA, DO SGA,
// WILL BINARY, DO BINARY.
const std::string NEGOTIATION("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);
// What the caller's own modem would show.
const std::string RINGING = "\r\nRINGING\r\n";
const std::string CONNECT = "\r\nCONNECT 2400\r\n";
const std::string AGREEMENT("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00", 15);

std::string all_bytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

class TelnetModemTest : public ::testing::Test {
 protected:
  TelnetModemTest() { modem = make_modem(2400); }
  ~TelnetModemTest() override {
    for (int fd : clients)
      if (fd >= 0) ::close(fd);
  }

  // on_clock: the clock of guard times and rings (null: the fake one).
  std::unique_ptr<TelnetModemLine> make_modem(int speed, int port = 0, Clock* on_clock = nullptr) {
    TelnetModemSettings settings{"127.0.0.1", port, speed};
    auto m = std::make_unique<TelnetModemLine>(settings, on_clock ? on_clock : &clock);
    m->open("2400");
    EXPECT_TRUE(m->is_open()) << m->failure();
    return m;
  }

  // A caller's client; -1 when the connection is refused.
  int dial(TelnetModemLine& m) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(m.listening_port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    clients.push_back(fd);
    return fd;
  }

  // What the client receives until `want` bytes came or nothing more comes.
  static std::string client_reads(int fd, std::size_t want, int wait_ms = 1000) {
    std::string got;
    char buf[4096];
    while (got.size() < want) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, wait_ms) <= 0) break;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // True when the modem has closed the client's connection.
  static bool client_sees_hang_up(int fd) {
    char buf[256];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return false;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;
    }
  }
  static void client_sends(int fd, const std::string& bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }

  // What the board reads from the line until it holds `until`, waiting on
  // the line's descriptor as the board's key waits do.
  static std::string board_reads(TelnetModemLine& m, const std::string& until) {
    std::string got;
    for (int round = 0; round < 100; ++round) {
      for (int b; (b = m.read_byte()) >= 0;) got.push_back(static_cast<char>(b));
      if (!until.empty() && got.find(until) != std::string::npos) break;
      pollfd p{m.readable_fd(), POLLIN, 0};
      if (poll(&p, 1, until.empty() ? 20 : 10) < 0) break;
      if (until.empty() && round > 0) break;  // a short look: what has come
    }
    return got;
  }

  // Whether a board waiting on the line would wake now.
  static bool wakes_board(TelnetModemLine& m) {
    pollfd p{m.readable_fd(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

  // A caller who has been answered: negotiation agreed, "10" seen.
  int answered_caller() {
    int fd = dial(*modem);
    EXPECT_EQ(board_reads(*modem, "2\r"), "2\r");
    EXPECT_EQ(client_reads(fd, NEGOTIATION.size() + RINGING.size()), NEGOTIATION + RINGING);
    client_sends(fd, AGREEMENT);
    modem->write("ATA\r");
    EXPECT_EQ(board_reads(*modem, "10\r"), "10\r");
    EXPECT_EQ(client_reads(fd, CONNECT.size()), CONNECT);
    EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
    return fd;
  }

  FakeClock clock;
  std::unique_ptr<TelnetModemLine> modem;
  std::vector<int> clients;
};

TEST_F(TelnetModemTest, CommandModeAnswersLikeAHayesModem) {
  struct Step {
    const char* sent;
    const char* reply;
  } steps[] = {
      {"ATZ\r", "0\r"},
      {"ATE0V0Q0S0=0\r", "0\r"},             // the sample board's initialisation
      {"AT\r", "0\r"},
      {"+++ATH0\r", "0\r"},                 // what comes before AT is ignored
      {"ATE1\r", "0\r"},
      {"AT\r", "AT\r0\r"},                  // echo only when E1
      {"ATE0V1\r", "ATE0V1\r\r\nOK\r\n"},
      {"ATV0 S0=2 S7=30\r", "0\r"},         // a chain; blanks do not matter
      {"ATS0?\r", "002\r\n0\r"},
      {"ATQ1\r", ""},
      {"ATQ0&C1&D2X4M0L0\r", "0\r"},
      {"A/", "0\r"},                        // repeats the last command line
      {"ATS16=1\r", "4\r"},
      {"ATJ\r", "4\r"},
      {"ATA\r", "3\r"},                     // nobody is calling
      {"ATO\r", "3\r"},
      {"ATD5551234\r", "3\r"},
      {"at&f\r", "\r\nOK\r\n"},             // factory settings: verbose, echo
      {"ATZ\r", "ATZ\r0\r"},                // the stored profile again
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.sent);
    modem->write(step.sent);
    EXPECT_EQ(board_reads(*modem, ""), step.reply);
  }
  EXPECT_EQ(modem->profile().s[0], 0);  // ATZ restored S0 too
  EXPECT_EQ(modem->modem_status() & (MSR_DCD | MSR_RING), 0);
  EXPECT_FALSE(wakes_board(*modem));  // an idle modem lets the board sleep
}

TEST_F(TelnetModemTest, RingsUntilAnsweredThenCarriesTheCall) {
  int fd = dial(*modem);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(board_reads(*modem, "2\r"), "2\r");
  // The caller sees each ring and the connection, as their modem shows them.
  EXPECT_EQ(client_reads(fd, NEGOTIATION.size() + RINGING.size()), NEGOTIATION + RINGING);
  client_sends(fd, AGREEMENT + "typed before the answer");
  board_reads(*modem, "");
  EXPECT_FALSE(wakes_board(*modem));  // until the next ring
  int status = modem->modem_status();
  EXPECT_NE(status & MSR_RING, 0);
  EXPECT_EQ(status & MSR_DCD, 0);

  clock.advance(6.0);
  EXPECT_EQ(board_reads(*modem, "2\r"), "2\r");  // rings again
  EXPECT_EQ(client_reads(fd, RINGING.size()), RINGING);
  modem->write("ATA\r");
  EXPECT_EQ(board_reads(*modem, "10\r"), "10\r");  // nothing the caller typed before
  EXPECT_EQ(client_reads(fd, CONNECT.size()), CONNECT);
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);

  client_sends(fd, "hello\r");
  EXPECT_EQ(board_reads(*modem, "\r"), "hello\r");
  EXPECT_FALSE(wakes_board(*modem));
  modem->write("Welcome\r");
  EXPECT_EQ(client_reads(fd, 9), "Welcome\r\n");  // no LF of the ATA command line leaks
}

TEST_F(TelnetModemTest, ConnectResultFollowsTheSpeed) {
  struct Case {
    int speed;
    const char* setup;
    const char* connect;
  } cases[] = {
      {300, "", "1\r"},
      {1200, "", "5\r"},
      {2400, "", "10\r"},
      {9600, "", "12\r"},
      {2400, "ATX0\r", "1\r"},               // basic result codes: plain CONNECT
      {2400, "ATV1\r", "\r\nCONNECT 2400\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    auto m = make_modem(c.speed);
    if (*c.setup) {
      m->write(c.setup);
      board_reads(*m, "");
    }
    ASSERT_GE(dial(*m), 0);
    board_reads(*m, "\r");
    m->write("ATA\r");
    EXPECT_EQ(board_reads(*m, c.connect), c.connect);
  }
}

TEST_F(TelnetModemTest, AutoAnswerAfterS0Rings) {
  modem->write("ATS0=1\r");
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  ASSERT_GE(dial(*modem), 0);
  EXPECT_EQ(board_reads(*modem, "10\r"), "2\r10\r");
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
}

TEST_F(TelnetModemTest, BinaryCleanBothWays) {
  int fd = answered_caller();
  // The caller sends every byte, 0xFF doubled as telnet asks, with telnet
  // commands in between that must not reach the board.
  std::string wire;
  for (char c : all_bytes()) {
    wire.push_back(c);
    if (c == '\xff') wire.push_back(c);
    if (c == 'A') wire += IAC + "\xf1" + IAC + "\xfb\x1f";  // NOP, WILL NAWS
  }
  client_sends(fd, wire);
  EXPECT_EQ(board_reads(*modem, "\xfe\xff"), all_bytes());
  EXPECT_EQ(client_reads(fd, 3), "\xff\xfe\x1f");  // NAWS refused

  modem->write(all_bytes());
  std::string expected;
  for (char c : all_bytes()) {
    expected.push_back(c);
    if (c == '\r') expected.push_back('\n');
    if (c == '\xff') expected.push_back(c);
  }
  EXPECT_EQ(client_reads(fd, expected.size()), expected);
}

TEST_F(TelnetModemTest, EndlessOptionsAndGarbageNeverReachTheBoard) {
  int fd = answered_caller();
  // Option requests without end, unknown commands and a subnegotiation
  // cut off by the next one: the board gets only the caller's text.
  std::string wire;
  for (int i = 0; i < 20000; ++i) {
    wire += IAC + std::string(1, static_cast<char>(0xfb + i % 4)) + std::string(1, static_cast<char>(i % 256));
    if (i % 1000 == 0) wire += IAC + "\xfa\x18garbage" + IAC + "\xf0";
  }
  client_sends(fd, wire);
  client_sends(fd, "still here\r");
  EXPECT_EQ(board_reads(*modem, "\r"), "still here\r");
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
  modem->write("yes\r");
  std::string got = client_reads(fd, 1 << 20, 200);
  EXPECT_NE(got.find("yes\r\n"), std::string::npos);
}

TEST_F(TelnetModemTest, CallersEndOfLineArrivesAsCr) {
  int fd = answered_caller();
  client_sends(fd, std::string("a\r\0b\r\nc\r", 8));
  EXPECT_EQ(board_reads(*modem, "c\r"), "a\rb\rc\r");
  client_sends(fd, "x\r");  // the NUL comes in the next packet
  EXPECT_EQ(board_reads(*modem, "x\r"), "x\r");
  client_sends(fd, std::string("\0y", 2));
  EXPECT_EQ(board_reads(*modem, "y"), "y");
}

// Keys the caller sent before the board's last write are type-ahead; the
// answer that follows the prompt stays, however soon it comes.
TEST_F(TelnetModemTest, TypeAheadIsToldFromThePromptsAnswer) {
  int fd = answered_caller();
  client_sends(fd, "typed ahead");
  for (int i = 0; i < 200 && !wakes_board(*modem); ++i) usleep(1000);  // at the board, not yet read
  modem->write("Sure (Y/n)? ");
  EXPECT_EQ(client_reads(fd, 12), "Sure (Y/n)? ");
  client_sends(fd, "Y");
  for (int i = 0; i < 200 && modem->bytes_waiting() < 12; ++i) usleep(1000);
  modem->flush_type_ahead();
  EXPECT_EQ(board_reads(*modem, ""), "Y");

  // The whole flush still takes everything.
  client_sends(fd, "z");
  for (int i = 0; i < 200 && modem->bytes_waiting() < 1; ++i) usleep(1000);
  modem->flush_input();
  EXPECT_EQ(modem->bytes_waiting(), 0);
}

TEST_F(TelnetModemTest, CarrierLostWhenTheCallerHangsUp) {
  int fd = answered_caller();
  ::close(fd);
  clients.back() = -1;
  int status = MSR_DCD;
  for (int i = 0; i < 100 && (status & MSR_DCD); ++i) {
    pollfd p{modem->readable_fd(), POLLIN, 0};
    poll(&p, 1, 20);
    status = modem->modem_status();
  }
  EXPECT_EQ(status & MSR_DCD, 0);
  EXPECT_EQ(board_reads(*modem, ""), "");  // no result code among the caller's keys

  // The line is free again: the next caller rings.
  ASSERT_GE(dial(*modem), 0);
  EXPECT_EQ(board_reads(*modem, "2\r"), "2\r");
}

TEST_F(TelnetModemTest, DroppingDtrHangsUp) {
  int fd = answered_caller();
  modem->set_dtr(false);
  EXPECT_TRUE(client_sees_hang_up(fd));
  EXPECT_EQ(modem->modem_status() & MSR_DCD, 0);
  modem->set_dtr(true);

  // With &D0 the modem keeps the call: the board must escape and ATH0.
  modem->write_escape("+++");  // nothing: not on line
  modem->write("AT&D0\r");
  board_reads(*modem, "");
  fd = answered_caller();
  modem->set_dtr(false);
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
  clock.advance(1.1);
  modem->write_escape("+++");
  clock.advance(1.1);
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  modem->write("ATH0\r");
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  EXPECT_TRUE(client_sees_hang_up(fd));
}

TEST_F(TelnetModemTest, EscapeNeedsItsGuardTimes) {
  int fd = answered_caller();
  // Without the guard time before, "+++" is only text.
  modem->write_escape("x+++");
  EXPECT_EQ(client_reads(fd, 4), "x+++");
  // With it, but text follows at once: the pluses go out with the text.
  clock.advance(1.1);
  modem->write_escape("+++");
  modem->write("y");
  EXPECT_EQ(client_reads(fd, 4), "+++y");

  clock.advance(1.1);
  modem->write_escape("+++");
  EXPECT_EQ(board_reads(*modem, ""), "");  // not before the guard time after
  clock.advance(1.1);
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);  // still on line, in command mode
  modem->write("ATO\r");
  EXPECT_EQ(board_reads(*modem, "10\r"), "10\r");
  modem->write("back\r");
  EXPECT_EQ(client_reads(fd, 6), "back\r\n");  // the caller never saw the escape

  clock.advance(1.1);
  modem->write_escape("+++");
  clock.advance(1.1);
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  modem->write("ATH0\r");
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  EXPECT_TRUE(client_sees_hang_up(fd));
  EXPECT_EQ(modem->modem_status() & MSR_DCD, 0);
}

TEST_F(TelnetModemTest, CallersEchoedPlusesStayText) {
  int fd = answered_caller();
  // The caller types "+++" between one-second pauses, and the board
  // echoes each key as it comes.
  clock.advance(1.1);
  for (int i = 0; i < 3; ++i) {
    client_sends(fd, "+");
    EXPECT_EQ(board_reads(*modem, "+"), "+");
    modem->write("+");
    clock.advance(0.2);
  }
  clock.advance(1.1);
  EXPECT_EQ(client_reads(fd, 3), "+++");
  EXPECT_EQ(board_reads(*modem, ""), "");  // no "0" among the caller's keys
  client_sends(fd, "0\r");
  EXPECT_EQ(board_reads(*modem, "\r"), "0\r");
  modem->write("ATH0\r");  // still text for the caller
  EXPECT_EQ(client_reads(fd, 6), "ATH0\r\n");
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(TelnetModemTest, AFloodingCallerNeverHoldsUpAPass) {
  int fd = answered_caller();
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    const std::string burst(4096, 'x');
    auto began = std::chrono::steady_clock::now();
    while (!stop && seconds_since(began) < 3.0) {
      if (send(fd, burst.data(), burst.size(), MSG_DONTWAIT) < 0) usleep(100);
    }
  });
  // The board's passes go on while the flood lasts: each one reads what
  // has come, to its end, and has time for the console and the clock.
  auto start = std::chrono::steady_clock::now();
  int passes = 0;
  double longest = 0;
  while (seconds_since(start) < 1.0) {
    auto pass = std::chrono::steady_clock::now();
    for (int b = modem->read_byte(); b >= 0; b = modem->read_byte()) {
    }
    modem->modem_status();
    longest = std::max(longest, seconds_since(pass));
    ++passes;
  }
  stop = true;
  flood.join();
  EXPECT_GT(passes, 20);
  EXPECT_LT(longest, 0.25);
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
}

TEST_F(TelnetModemTest, ACallerWhoReadsNothingNeverHoldsUpAWrite) {
  int fd = answered_caller();
  const std::string screen(65536, 's');
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 64; ++i) modem->write(screen);  // far more than the socket holds
  EXPECT_LT(seconds_since(start), 1.0);
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
  clock.advance(29);
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
  clock.advance(2);  // half a minute without taking a byte: gone
  EXPECT_EQ(modem->modem_status() & MSR_DCD, 0);
  EXPECT_TRUE(client_sees_hang_up(fd));
}

// Bytes the kernel holds on the way from the modem to the caller.
int held_by_the_kernel(int board_socket, int caller_socket) {
  int out = 0, in = 0;
  ioctl(board_socket, TIOCOUTQ, &out);
  ioctl(caller_socket, FIONREAD, &in);
  return out + in;
}

// Before the protocol driver takes the socket, what waits for the caller
// goes out first: to a caller who takes it late, all of it that the modem
// kept, in order, and the driver's bytes after it. Real time: the wait is
// a real one.
TEST_F(TelnetModemTest, HeldOutputGoesOutBeforeAnOutsideProgramTakesTheSocket) {
  modem = make_modem(2400, 0, &system_clock());
  int fd = answered_caller();
  std::string screens;  // far more than the socket holds; what overflows the modem is lost whole
  for (int i = 0; i < 96; ++i) {
    const std::string screen(65536, static_cast<char>('a' + i % 26));
    modem->write(screen);
    screens += screen;
  }
  const int in_kernel = held_by_the_kernel(modem->handover_fd(), fd);
  std::string got;
  std::thread reader([&] {
    usleep(300000);
    got = client_reads(fd, screens.size() + 6, 1000);
  });
  EXPECT_TRUE(modem->send_held_output(20));
  client_sends(modem->handover_fd(), "DRIVER");
  reader.join();
  ASSERT_TRUE(got.ends_with("DRIVER")) << got.size() << " bytes";
  const std::size_t text = got.size() - 6;
  EXPECT_GT(text, static_cast<std::size_t>(in_kernel)) << "nothing waited in the modem";
  EXPECT_EQ(text % 65536, 0u);
  EXPECT_TRUE(got.compare(0, text, screens, 0, text) == 0) << "out of order";
  EXPECT_NE(modem->modem_status() & MSR_DCD, 0);
  EXPECT_EQ(modem->tool_info().find("output="), std::string::npos) << "no screen text for the driver";
}

// A caller who takes none of it within the time given is gone: hung up,
// and the socket is handed to nobody.
TEST_F(TelnetModemTest, ACallerWhoTakesNoneOfTheHeldOutputIsHungUp) {
  modem = make_modem(2400, 0, &system_clock());
  int fd = answered_caller();
  const std::string screen(65536, 's');
  for (int i = 0; i < 96; ++i) modem->write(screen);  // far more than the socket holds
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(modem->send_held_output(0.5));
  EXPECT_LT(seconds_since(start), 5.0);
  EXPECT_EQ(modem->modem_status() & MSR_DCD, 0);
  EXPECT_LT(modem->handover_fd(), 0);
  EXPECT_TRUE(client_sees_hang_up(fd));
}

TEST_F(TelnetModemTest, OneCallerAtATime) {
  int first = dial(*modem);
  ASSERT_GE(first, 0);
  EXPECT_EQ(board_reads(*modem, "2\r"), "2\r");
  EXPECT_EQ(dial(*modem), -1);  // refused while the first one rings
  modem->write("ATA\r");
  board_reads(*modem, "10\r");
  EXPECT_EQ(dial(*modem), -1);  // and while the call is on

  modem->write("ATH0\r");  // not in command mode: text for the caller
  clock.advance(1.1);
  modem->write_escape("+++");
  clock.advance(1.1);
  board_reads(*modem, "0\r");
  modem->write("ATH0\r");
  board_reads(*modem, "0\r");
  EXPECT_TRUE(client_sees_hang_up(first));

  // Off hook: busy for everyone until ATH0.
  modem->write("ATH1\r");
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  EXPECT_EQ(dial(*modem), -1);
  modem->write("ATH0\r");
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  ASSERT_GE(dial(*modem), 0);
  EXPECT_EQ(board_reads(*modem, "2\r"), "2\r");

  // A ringing caller is turned away when the modem goes off hook.
  int ringing = clients.back();
  modem->write("ATH1\r");
  EXPECT_EQ(board_reads(*modem, "0\r"), "0\r");
  EXPECT_TRUE(client_sees_hang_up(ringing));
}

TEST_F(TelnetModemTest, HandOverKeepsTheCallOnline) {
  int fd = answered_caller();
  client_sends(fd, "abc");
  for (int i = 0; i < 100 && modem->bytes_waiting() < 3; ++i) usleep(5000);
  EXPECT_EQ(modem->read_byte(), 'a');  // "bc" still waits when the program changes
  // What the next program gets: the socket (kept open across exec) and
  // the text; the previous program's line is gone.
  std::string info = modem->handover_info();
  int kept = dup(modem->handover_fd());
  modem.reset();

  auto next = TelnetModemLine::take_up(kept, info, &clock);
  EXPECT_TRUE(next->is_open());
  EXPECT_NE(next->modem_status() & MSR_DCD, 0);
  EXPECT_EQ(board_reads(*next, "c"), "bc");
  next->write("still here\r");
  EXPECT_EQ(client_reads(fd, 12), "still here\r\n");
  client_sends(fd, "\xff\xff");
  EXPECT_EQ(board_reads(*next, "\xff"), "\xff");

  ::close(fd);
  clients.back() = -1;
  for (int i = 0; i < 100 && (next->modem_status() & MSR_DCD); ++i) usleep(10000);
  EXPECT_EQ(next->modem_status() & MSR_DCD, 0);
}

TEST_F(TelnetModemTest, ReportsAnAddressInUse) {
  auto second = std::make_unique<TelnetModemLine>(
      TelnetModemSettings{"127.0.0.1", modem->listening_port(), 2400}, &clock);
  second->open("2400");
  EXPECT_FALSE(second->is_open());
  EXPECT_NE(second->failure().find("Address already in use"), std::string::npos) << second->failure();
}

}  // namespace
}  // namespace tw
