// Serial port and modem helpers on the fake line and the fake clock:
// pacing, guard times, the carrier test, line_cps, and the binding of the
// port line from LINES.CFG.
#include "core/modem.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/config_items.h"
#include "core/control.h"
#include "platform/line_factory.h"
#include "platform/telnet_modem.h"

namespace tw {
namespace {

// A fake line that notes when each byte left and what the board did to it.
struct TimedLine : FakeSerialLine {
  explicit TimedLine(FakeClock& c) : clock(c) {}
  // Refers to the fixture's clock, so the clock must be built first and outlive the line.
  FakeClock& clock;
  std::vector<std::pair<double, std::string>> writes;  // seconds since start, bytes
  std::deque<int> readings;                            // modem status, one per read
  std::vector<double> read_times;
  std::string calls;                                   // c(lose) d/D(tr) o(pen) e(scape)

  void write(std::string_view b) override {
    // The fake clock starts at 1000, so subtracting that gives seconds since the start.
    writes.emplace_back(clock.mono - 1000.0, std::string(b));
    FakeSerialLine::write(b);
  }
  int modem_status() override {
    read_times.push_back(clock.mono - 1000.0);
    // Once the scripted readings run out, the steady `status` of the base class answers.
    if (readings.empty()) return status;
    int r = readings.front();
    readings.pop_front();
    return r;
  }
  // Passes through the overridden `write`, so an escape is timed in `writes` as well as marked in
  // `calls`.
  void write_escape(std::string_view b) override { calls += 'e'; write(b); }
  void close() override { calls += 'c'; FakeSerialLine::close(); }
  void open(const std::string& sp) override { calls += 'o'; FakeSerialLine::open(sp); }
  void set_dtr(bool on) override { calls += on ? 'D' : 'd'; FakeSerialLine::set_dtr(on); }
};

class ModemTest : public ::testing::Test {
 protected:
  ModemTest() : line(clock), s(clock, console, line) {
    s.st.port_number = 1;
    // 128 is the carrier detect bit of the modem status.
    s.st.carrier_bits = 128;
    line_speed(s.st) = "2400";
  }
  double elapsed() const { return clock.mono - 1000.0; }

  // Declaration order is construction order: the line takes the clock, and the session takes all
  // three, so `s` has to stay last.
  FakeClock clock;
  FakeConsole console;
  TimedLine line;
  Session s;
};

TEST_F(ModemTest, LineCpsFromTheSpeedText) {
  struct Case {
    const char* speed;
    // A tenth of the speed, whatever the leading zeros: "09600" gives 960. Empty text or a word
    // gives 0.
    int cps;
  } cases[] = {
      {"2400", 240}, {"1200", 120}, {"0300", 30}, {"9600", 960},
      // five digits and more: a tenth of the speed, not its first three digits
      {"19200", 1920}, {"38400", 3840}, {"115200", 11520}, {"09600", 960},
      {"", 0}, {"FAST", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(line_cps_for(c.speed), c.cps);
  }
}

TEST_F(ModemTest, OpenModemPortReopensWithDtrRaised) {
  // Differs from the fixture's 2400, so the 30 below can only come from this text.
  line_speed(s.st) = "0300";
  open_modem_port(s);
  EXPECT_EQ(s.st.line_cps, 30);
  EXPECT_EQ(line.calls, "cDo");  // close, raise DTR, open
  // The speed is handed on as text, leading zero included.
  EXPECT_EQ(line.speed, "0300");
  EXPECT_TRUE(line.is_open());

  // Port 0: only the characters per second.
  line.calls.clear();
  s.st.port_number = 0;
  line_speed(s.st) = "9600";
  open_modem_port(s);
  EXPECT_EQ(s.st.line_cps, 960);
  EXPECT_EQ(line.calls, "");
}

TEST_F(ModemTest, SendModemCommandPacesEachCharacter) {
  send_modem_command(s, "ATZ|");
  ASSERT_EQ(line.writes.size(), 4u);
  const char* bytes[] = {"A", "T", "Z", "\r"};
  for (std::size_t i = 0; i < 4; ++i) {
    // The pause comes before each character, so "A" leaves at 0.1 and the CR, written as "|" in
    // the command, at 0.4.
    EXPECT_NEAR(line.writes[i].first, 0.1 * static_cast<double>(i + 1), 1e-9);
    EXPECT_EQ(line.writes[i].second, bytes[i]);
  }
  EXPECT_EQ(line.sent, "ATZ\r\n");  // the line adds its LF after the CR

  // Each "~" is a 0.6 second step that sends nothing.
  line.writes.clear();
  // The first command has already moved the clock by 0.4 seconds, so the times below are taken
  // from here.
  double start = elapsed();
  send_modem_command(s, "~~A~T");
  ASSERT_EQ(line.writes.size(), 2u);
  // Two steps of 0.6 and the usual 0.1 before the "A" make 1.3; one more step and 0.1 put the "T"
  // at 2.0.
  EXPECT_NEAR(line.writes[0].first - start, 1.3, 1e-9);
  EXPECT_NEAR(line.writes[1].first - start, 2.0, 1e-9);
  // Nothing is waited after the last character.
  EXPECT_NEAR(elapsed() - start, 2.0, 1e-9);
}

TEST_F(ModemTest, SendModemEscapeKeepsBothGuardTimes) {
  send_modem_escape(s, "+++");
  ASSERT_EQ(line.writes.size(), 1u);
  // A modem takes "+++" as an escape only with silence on both sides. There are 1.1 seconds before
  // it and 1.1 after, 2.2 in all, and the three characters go out in one write without pacing.
  EXPECT_NEAR(line.writes[0].first, 1.1, 1e-9);
  EXPECT_EQ(line.writes[0].second, "+++");
  EXPECT_EQ(line.calls, "e");  // by the line's escape path, not as text
  EXPECT_NEAR(elapsed(), 2.2, 1e-9);
}

TEST_F(ModemTest, WithoutAPortNothingIsSentAndNothingWaits) {
  s.st.port_number = 0;
  send_modem_command(s, "~ATZ|");
  send_modem_escape(s, "+++");
  raise_dtr(s);
  drop_dtr(s);
  EXPECT_TRUE(line.writes.empty());
  EXPECT_EQ(line.calls, "");
  // Exact, not near: the "~" step, the pacing and the guard times are all skipped, so the clock
  // has not moved.
  EXPECT_EQ(elapsed(), 0.0);
}

TEST_F(ModemTest, DtrIsRaisedAndDropped) {
  raise_dtr(s);
  EXPECT_TRUE(line.dtr());
  drop_dtr(s);
  EXPECT_FALSE(line.dtr());
  EXPECT_EQ(line.calls, "Dd");
}

TEST_F(ModemTest, CarrierTestToleratesOneShortDrop) {
  struct Case {
    const char* what;
    int port, local, mask;
    // Up to three readings are taken: the second at once, the third 0.1 seconds later. The test
    // stops at the first good one, so in {0, 128, 0} the last is never read and nothing is waited.
    std::vector<int> readings;
    bool present;
    // One reading is taken even with no port or in a local session, where the carrier counts as
    // present whatever it says.
    std::size_t reads;
    double waited;
  } cases[] = {
      {"carrier on the first reading", 1, 0, 128, {128}, true, 1, 0},
      {"no carrier on three readings", 1, 0, 128, {0, 0, 0}, false, 3, 0.1},
      {"back on the third reading", 1, 0, 128, {0, 0, 128}, true, 3, 0.1},
      {"back on the second reading, gone again on the third", 1, 0, 128, {0, 128, 0}, true, 2, 0},
      {"console-only board", 0, 0, 128, {0}, true, 1, 0},
      {"local session on a board with a modem", 1, -1, 128, {0}, true, 1, 0},
      {"every bit of the mask is needed after a drop", 1, 0, 144, {0, 128, 128}, false, 3, 0.1},
      {"any bit of the mask on the first reading", 1, 0, 144, {16}, true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.st.port_number = c.port;
    s.st.local_session = c.local;
    // 144 is 128 + 16. On the first reading either bit will do, so 16 passes; after a drop both
    // are needed, so 128 alone fails twice.
    s.st.carrier_bits = c.mask;
    // Assigning replaces readings the previous case left unread, which would otherwise shift this
    // one.
    line.readings.assign(c.readings.begin(), c.readings.end());
    line.read_times.clear();
    double start = elapsed();
    check_carrier(s);
    EXPECT_EQ(s.st.carrier_present, c.present ? TRUE_FLAG : FALSE_FLAG);
    EXPECT_EQ(line.read_times.size(), c.reads);
    EXPECT_NEAR(elapsed() - start, c.waited, 1e-9);
  }
}

// ---- the port line and LINES.CFG ----

TEST(LineSettings, ParsesEachPortsLine) {
  // The text mixes what the parser must accept: a ";" comment, a CR before the line end,
  // indentation, a lower-case name and no blanks around the "=".
  const std::string text =
      "; the board's lines\n"
      "COM1 = telnet 127.0.0.1:2323 1200\r\n"
      "  com2=/dev/ttyUSB0\n";
  std::string why;
  auto one = parse_line_setting(text, 1, &why);
  ASSERT_TRUE(one) << why;
  EXPECT_EQ(one->kind, LineSetting::Kind::Telnet);
  EXPECT_EQ(one->host, "127.0.0.1");
  EXPECT_EQ(one->tcp_port, 2323);
  EXPECT_EQ(one->speed, 1200);
  auto two = parse_line_setting(text, 2, &why);
  ASSERT_TRUE(two) << why;
  EXPECT_EQ(two->kind, LineSetting::Kind::Device);
  EXPECT_EQ(two->device, "/dev/ttyUSB0");

  // The brackets keep the colons of an IPv6 address apart from the one before the port. No speed
  // is given, so 2400 is used.
  auto v6 = parse_line_setting("COM1 = TELNET [::1]:23\n", 1, &why);
  ASSERT_TRUE(v6) << why;
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->speed, 2400);
  // A host name is looked up as the settings are read.
  auto local = parse_line_setting("COM1 = telnet localhost:2323\n", 1, &why);
  ASSERT_TRUE(local) << why;
  EXPECT_EQ(local->host, "localhost");
  ASSERT_FALSE(local->addresses.empty());
  for (const auto& a : local->addresses) {
    char shown[INET6_ADDRSTRLEN] = {};
    // The address sits at a different offset in the two structures, so the family must pick the
    // cast before `inet_ntop` reads it.
    const void* at = a.address.ss_family == AF_INET6
                         ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&a.address)->sin6_addr)
                         : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&a.address)->sin_addr);
    inet_ntop(a.address.ss_family, at, shown, sizeof shown);
    EXPECT_TRUE(std::string(shown) == "::1" || std::string(shown).rfind("127.", 0) == 0) << shown;
  }
}

TEST(LineSettings, RefusesWhatItCannotUse) {
  struct Case {
    // Port 1 is asked for each time, yet a bad line about another port, such as COM3, is refused
    // too. The host ending in ".invalid" uses a reserved domain that never resolves.
    const char* text;
    const char* reason;  // part of the message
  } cases[] = {
      {"", "no line for COM1"},
      {"COM2 = /dev/ttyS1\n", "no line for COM1"},
      {"COM1 = ttyS0\n", "line 1: COM1 must name a device path or a telnet line"},
      {"COM1 = telnet 127.0.0.1\n", "has no port"},
      {"COM1 = telnet 127.0.0.1:99999\n", "port from 1 to 65535"},
      {"COM1 = telnet 127.0.0.1:2323 fast\n", "not a speed"},
      {"COM1 = telnet no-such-board.invalid:2323\n",
       "line 1: the telnet address \"no-such-board.invalid:2323\" names a host that cannot be looked up"},
      {"COM1 = telnet 127.0.0.256:2323\n", "names a host that cannot be looked up"},
      {"COM1 = telnet :2323\n", "needs a host and a port"},
      {"COM1 = /dev/ttyS0\nCOM1 = /dev/ttyS1\n", "line 2: COM1 is set twice"},
      {"COM3 = /dev/ttyS2\n", "not COM1 or COM2"},
      {"just words\n", "expected \"COMn = line\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    EXPECT_FALSE(parse_line_setting(c.text, 1, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

class PortBindingTest : public ::testing::Test {
 protected:
  PortBindingTest() : s(clock, console, port) {
    // `mkdtemp` writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/modem_test.XXXXXX";
    dir = mkdtemp(pattern);
    s.st.port_number = 1;
    // LINES.CFG is looked for in this directory, which keeps each test's settings to itself.
    board_dir(s.st) = dir;
    line_speed(s.st) = "2400";
  }
  ~PortBindingTest() override { std::filesystem::remove_all(dir); }

  FakeClock clock;
  FakeConsole console;
  // The real port line, which has no back end until `open_modem_port` binds one from LINES.CFG.
  PortLine port;
  Session s;
  std::string dir;
};

// A TCP port nobody listens on just now.
int free_tcp_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and `bind` lets the system pick a free one; `getsockname` then tells
  // which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST_F(PortBindingTest, FreshStartBindsTheConfiguredLine) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    // Takes off the first host's binding so that the second round has to read its own settings.
    port.bind(nullptr);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read. The lower-case file name must be found as well.
    std::ofstream(dir + "/lines.cfg") << "COM1 = telnet " << host << ":" << free_tcp_port() << " 2400\n";
    open_modem_port(s);
    ASSERT_TRUE(port.bound());
    EXPECT_NE(dynamic_cast<TelnetModemLine*>(port.back_end()), nullptr);
    EXPECT_TRUE(port.is_open()) << port.failure();
    EXPECT_TRUE(port.dtr());
  }
}

TEST_F(PortBindingTest, MissingSettingStopsWithTheReason) {
  // With no usable setting the start is given up by a transfer, and the reason is shown on the
  // local console.
  EXPECT_THROW(open_modem_port(s), ShutdownTransfer);
  EXPECT_NE(console.output.find("COM1: LINES.CFG is missing"), std::string::npos) << console.output;

  console.output.clear();
  std::ofstream(dir + "/LINES.CFG") << "COM2 = /dev/ttyS1\n";
  EXPECT_THROW(open_modem_port(s), ShutdownTransfer);
  EXPECT_NE(console.output.find("no line for COM1"), std::string::npos) << console.output;
  // Neither failed attempt may leave a half-made binding behind.
  EXPECT_FALSE(port.bound());
}

TEST_F(PortBindingTest, DeviceThatWillNotOpenIsReported) {
  std::ofstream(dir + "/LINES.CFG") << "COM1 = " << dir << "/no-such-tty\n";
  open_modem_port(s);
  // A valid setting whose device fails to open is treated more mildly than a missing one: nothing
  // is thrown, the line stays bound but closed, and the system's error text goes to the console.
  EXPECT_TRUE(port.bound());
  EXPECT_FALSE(port.is_open());
  EXPECT_NE(console.output.find("no-such-tty: No such file or directory"), std::string::npos)
      << console.output;
}

}  // namespace
}  // namespace tw
