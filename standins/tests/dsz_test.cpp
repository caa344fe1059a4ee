// DSZ sending through Debian's lrzsz to a caller whose own lrzsz receives,
// and DSZ.LOG read back the way the download accounting reads it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "standins/driver_command.h"
#include "standins/tests/tool_run.h"

namespace tw::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The download accounting's reading of DSZ.LOG: items end at a comma or
// a line end, and only the last one counts.
struct LogEntry {
  // The last item that isn't blank, without its leading blanks, so that the column numbers count
  // from its letter.
  std::string item;
  char letter = 0;
  long bytes = 0, cps = 0;
};

// Blank columns count as 0, and strtol stops at the first character that is no digit, so text
// after a number does no harm.
long value_of(const std::string& t) {
  std::string s = trimmed(t);
  return s.empty() ? 0 : std::strtol(s.c_str(), nullptr, 10);
}

// Splits the log and then reads the surviving item by columns. "Z   1000     1 sec    99 cps"
// gives the letter Z, 1000 from columns 2-8 and 99 from columns 20-24.
LogEntry last_entry(const std::string& log) {
  LogEntry e;
  std::string cur;
  auto end_item = [&] {
    std::size_t a = cur.find_first_not_of(' ');
    // A blank item leaves the previous one standing. Without this, the empty piece after the final
    // line end would wipe out the entry.
    if (a != std::string::npos) e.item = cur.substr(a);
    cur.clear();
  };
  for (char c : log) {
    // Ctrl-Z is the DOS end-of-file mark, so anything behind it is invisible to this reader.
    if (c == '\x1a') break;
    if (c == ',' || c == '\n') {
      end_item();
    } else if (c != '\r') {
      cur += c;
    }
  }
  // Closes an item that has no line end after it.
  end_item();
  if (!e.item.empty()) e.letter = e.item[0];
  e.bytes = value_of(columns(e.item, 2, 8));
  e.cps = value_of(columns(e.item, 20, 24));
  return e;
}

std::string upper_path(std::string p) {
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return p;
}

// Every byte value, the telnet escape in runs, CR NUL, CR LF, XON/XOFF and
// the Zmodem escape, then some bulk.
std::string awkward_bytes(std::size_t bulk) {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  // The explicit length keeps the NUL after the CR, where a plain C string would end. This part
  // adds 16 bytes, so the result is 256 + 16 + bulk bytes long.
  s += std::string("\xff\xff\xff\r\0\r\n\x11\x13\x18\x18\xff\xfa\xff\xf0", 16);
  // The product alone would repeat every 256 bytes; i / 13 shifts the pattern. It is the same on
  // each run, so a received file can be compared with it.
  for (std::size_t i = 0; i < bulk; ++i) s += static_cast<char>((i * 7919 + i / 13) & 0xff);
  return s;
}

// The caller's telnet client in miniature: telnet commands out of what
// arrives, 0xFF doubled on what goes back.
class CallerTelnet {
 public:
  // Works byte by byte and keeps its state between calls, because a read may end in the middle of
  // a command. FF FF gives one FF, while FF F1 gives nothing, even when the two bytes arrive in
  // separate reads.
  std::string decode(const char* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      auto b = static_cast<unsigned char>(p[i]);
      switch (state_) {
        case 0:
          if (b == 255) state_ = 1; else out += static_cast<char>(b);
          break;
        case 1:
          if (b == 255) { out += '\xff'; state_ = 0; }
          else if (b >= 251) state_ = 2;  // WILL WONT DO DONT: one option byte
          else if (b == 250) state_ = 3;  // SB ... IAC SE
          else state_ = 0;
          break;
        case 2: state_ = 0; break;
        case 3: if (b == 255) state_ = 4; break;
        // Inside a subnegotiation only FF F0 ends it; FF with any other byte leads back into it.
        case 4: state_ = b == 240 ? 0 : 3; break;
      }
    }
    return out;
  }
  // Needs no state, since each FF becomes FF FF whatever stands around it.
  static std::string encode(const char* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      out += p[i];
      if (static_cast<unsigned char>(p[i]) == 255) out += '\xff';
    }
    return out;
  }

 private:
  // 0 is plain data, 1 follows an FF, 2 awaits an option byte, 3 is inside a subnegotiation and 4
  // follows an FF there.
  int state_ = 0;
};

// One write may take just part of the data, so the loop goes on from what was accepted. An error
// other than an interrupted call ends it silently; a peer that has gone shows up in the exit
// statuses instead.
void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

pid_t start_receiver(const std::vector<std::string>& argv, const std::string& cwd, int in_fd, int out_fd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The child leaves through _exit, so it doesn't run the test program's exit handlers or flush
  // its copied buffers. 126 means the directory failed and 127 that the program could not be
  // started.
  if (chdir(cwd.c_str()) != 0) _exit(126);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 2);
  // Descriptors without close-on-exec, such as those from openpty, would otherwise stay open in
  // the receiver and hide a hang-up from the other side.
  close_range(3, ~0U, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer.
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Asks without waiting, and gives 128 plus the signal number for a killed child. After a true
// result the pid is used up, so the caller must not ask again; the two done flags in run_transfer
// see to that.
bool reaped(pid_t pid, int* status) {
  int st = 0;
  if (waitpid(pid, &st, WNOHANG) != pid) return false;
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return true;
}

struct Transfer {
  // Stays at -1 for a process that was not reaped normally, including one killed at the deadline.
  int driver_status = -1, receiver_status = -1;
  bool timed_out = false;
};

// Runs DSZ with `line` as its line and the receiver on the caller's end:
// over telnet (`telnet` true) the caller's client relays, else the
// receiver sits on the caller's end directly.
Transfer run_transfer(const std::string& board, const std::vector<std::string>& dsz_args, int line,
                      int caller_end, bool telnet, const std::vector<std::string>& receiver,
                      const std::string& recv_dir, const std::vector<std::pair<std::string, std::string>>& env = {}) {
  Transfer t;
  signal(SIGPIPE, SIG_IGN);  // a receiver that gives up must not end the test
  ToolOptions opt;
  opt.env = env;
  opt.env.emplace_back("TW_LINE_FD", "5");
  // Puts the board's end of the line on descriptor 5 in the driver, the number TW_LINE_FD has just
  // announced.
  opt.fds = {{line, 5}};
  pid_t driver = start_tool("DSZ", dsz_args, board, opt);
  // The driver now has its own copy. While this one stayed open, the caller's end would not see
  // the line close when the driver ends.
  close(line);

  pid_t rx = -1;
  int to_rx = -1, from_rx = -1;
  if (telnet) {
    int a[2], b[2];
    // Pipe a carries decoded data to the receiver and pipe b brings its answers back.
    if (pipe2(a, O_CLOEXEC) != 0 || pipe2(b, O_CLOEXEC) != 0) return t;
    rx = start_receiver(receiver, recv_dir, a[0], b[1]);
    // The parent drops the receiver's ends. With b's write end still open here, reading from_rx
    // would not report the end when the receiver exits.
    close(a[0]);
    close(b[1]);
    to_rx = a[1];
    from_rx = b[0];
    // A telnet command in the middle of the data is the client's right.
    write_all(caller_end, std::string("\xff\xf1", 2));
  } else {
    rx = start_receiver(receiver, recv_dir, caller_end, caller_end);
  }

  CallerTelnet codec;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  bool rx_done = false, driver_done = false;
  char buf[8192];
  while (!(rx_done && driver_done)) {
    if (Clock::now() > deadline) {
      t.timed_out = true;
      if (!rx_done) kill(rx, SIGKILL);
      if (!driver_done) kill(driver, SIGKILL);
      // A killed child still has to be waited for, or it would remain as a zombie.
      if (!rx_done) waitpid(rx, nullptr, 0);
      if (!driver_done) waitpid(driver, nullptr, 0);
      break;
    }
    if (!rx_done) rx_done = reaped(rx, &t.receiver_status);
    if (!driver_done) driver_done = reaped(driver, &t.driver_status);
    // On a serial line the receiver holds the device itself, so there is nothing to relay and the
    // loop just polls the two processes.
    if (!telnet) {
      usleep(10000);
      continue;
    }
    // poll skips a negative descriptor, so a closed from_rx needs no separate case.
    pollfd p[2] = {{caller_end, POLLIN, 0}, {from_rx, static_cast<short>(from_rx >= 0 ? POLLIN : 0), 0}};
    // The 20 ms limit brings the loop back to the deadline and the exit checks even when the line
    // is quiet.
    if (poll(p, 2, 20) <= 0) continue;
    // A hang-up can arrive with data still waiting, so it also leads to a read.
    if (p[0].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(caller_end, buf, sizeof buf);
      if (n > 0 && to_rx >= 0) write_all(to_rx, codec.decode(buf, static_cast<std::size_t>(n)));
    }
    if (from_rx >= 0 && (p[1].revents & (POLLIN | POLLHUP))) {
      ssize_t n = read(from_rx, buf, sizeof buf);
      if (n > 0) {
        write_all(caller_end, CallerTelnet::encode(buf, static_cast<std::size_t>(n)));
      } else {
        // Once the receiver has closed its output, the pipe would report a hang-up on every round;
        // closing it ends that.
        close(from_rx);
        from_rx = -1;
      }
    }
  }
  if (to_rx >= 0) close(to_rx);
  if (from_rx >= 0) close(from_rx);
  // Both ends passed in are closed by this function, so callers must not use or close them
  // afterwards.
  close(caller_end);
  return t;
}

// Gives an empty string for an empty directory and the last entry seen if there are several, so it
// suits a directory that receives one file.
std::string only_file_in(const std::string& dir) {
  std::string found;
  for (const auto& e : fs::directory_iterator(dir)) found = e.path();
  return found;
}

struct ProtocolCase {
  const char* name;
  std::vector<std::string> driver_options;  // as the board's protocol table gives them
  std::vector<std::string> receiver;
  char letter;
  bool padded;  // Xmodem fills the last block with Ctrl-Z
};

// GoogleTest finds this by its name and argument type, and prints the case's name in place of its
// raw bytes.
void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }

class DszTelnet : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(DszTelnet, SendsTheFileWholeAndLogsIt) {
  const ProtocolCase& pc = GetParam();
  TempDir d;
  fs::create_directory(d / "WORK");
  fs::create_directory(d / "RECV");
  const std::string data = awkward_bytes(12000);
  write_file(d / "WORK/TARN1.ZIP", data);
  // An older entry shows that the driver appends: two line ends must follow, and the last entry
  // must be the new one.
  write_file(d / "DSZ.LOG", "Z   1000     1 sec    99 cps C:\\OLD\\ENTRY.ZIP\r\n");

  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  std::vector<std::string> args{"CON", "port", "1", "handshake", "both"};
  args.insert(args.end(), pc.driver_options.begin(), pc.driver_options.end());
  // The name is in small letters behind a backslash while the file is WORK/TARN1.ZIP, so the
  // driver has to find it regardless of case.
  const std::string dos_path = d.path() + "/WORK\\tarn1.zip";
  args.push_back(dos_path);
  std::vector<std::string> receiver = pc.receiver;
  // Xmodem sends no file name, so its receiver must be told one.
  if (receiver.back() == "FILE") receiver.back() = "TARN1.ZIP";  // lrzsz takes no absolute name
  // The loopback carries far more than the call's 2400 bps.
  Transfer t = run_transfer(d.path(), args, sv[0], sv[1], true, receiver, d / "RECV",
                            {{"TW_LINE_KIND", "telnet host=127.0.0.1 port=2323 connect=2400 speed=2400"}});
  ASSERT_FALSE(t.timed_out);
  EXPECT_EQ(t.driver_status, 0);
  EXPECT_EQ(t.receiver_status, 0);

  std::string got = read_file(only_file_in(d / "RECV"));
  if (pc.padded) {
    ASSERT_GE(got.size(), data.size());
    EXPECT_EQ(got.substr(0, data.size()), data);
    // The file has 12,272 bytes and the blocks come to 12,288, which leaves 16 bytes that must all
    // be Ctrl-Z.
    EXPECT_EQ(got.substr(data.size()), std::string(got.size() - data.size(), '\x1a'));
  } else {
    EXPECT_EQ(got, data);
  }

  std::string log = read_file(d / "DSZ.LOG");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "one entry appended";
  LogEntry e = last_entry(log);
  EXPECT_EQ(e.letter, pc.letter) << e.item;
  // The log counts the file's own bytes, without the Xmodem padding.
  EXPECT_EQ(e.bytes, static_cast<long>(data.size()));
  // Never above the 240 characters a second that 2400 bps carries, so
  // the download accounting's efficiency stays within 100%.
  EXPECT_GT(e.cps, 0);
  EXPECT_LT(e.cps, 240) << e.item;
  // The accounting adds 1 before it cuts off the fraction: 239 gives 99.58 + 1, cut to 100,
  // whereas 240 would give 101.
  EXPECT_LE(static_cast<int>(static_cast<double>(e.cps) / 240 * 100 + 1), 100);
  // 12,272 bytes at 10 bits each over 2400 bps come to 51 whole seconds, so time and rate in the
  // entry must agree.
  EXPECT_GE(value_of(columns(e.item, 10, 14)), static_cast<long>(data.size()) * 10 / 2400) << "seconds to match";
  EXPECT_TRUE(e.item.ends_with(" " + upper_path(dos_path))) << e.item;
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, DszTelnet,
    // lrzsz's Xmodem and Ymodem receivers take a second or more to start,
    // so the other two rows of the protocol table are checked below.
    ::testing::Values(ProtocolCase{"Zmodem", {"sz", "-m"}, {"/usr/bin/rz", "-q", "-y"}, 'Z', false},
                      ProtocolCase{"Xmodem1k", {"sx", "-k"}, {"/usr/bin/rx", "-q", "-c", "FILE"}, 'K', true}),
    [](const auto& row) { return std::string(row.param.name); });

// Checks the translation without starting a transfer. Of the protocol options, just the -k of sx
// is passed on; -m, -c and the -k of sb are dropped. The "--" keeps a file name that begins with a
// dash from being read as an option.
TEST(Dsz, TheBoardsProtocolOptionsNeverReachLrzsz) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> argv;
    char letter;
  };
  const std::vector<Case> cases = {
      {{"CON", "port", "1", "handshake", "both", "sz", "-m", "F"}, {"/usr/bin/sz", "-q", "--", "/F"}, 'Z'},
      {{"CON", "port", "2", "handshake", "both", "sx", "-c", "F"}, {"/usr/bin/sx", "-q", "--", "/F"}, 'X'},
      {{"con", "PORT", "1", "handshake", "both", "SX", "-k", "F"}, {"/usr/bin/sx", "-q", "-k", "--", "/F"}, 'K'},
      {{"CON", "port", "1", "handshake", "both", "sb", "-k", "F"}, {"/usr/bin/sb", "-q", "--", "/F"}, 'Y'},
  };
  for (const Case& c : cases) {
    tools::SendCommand cmd = tools::parse(c.words);
    EXPECT_EQ(cmd.error, "");
    EXPECT_EQ(cmd.file, "F");
    EXPECT_EQ(tools::lrzsz_argv(cmd, "/F"), c.argv) << c.words[5] << " " << c.words[6];
    EXPECT_EQ(tools::protocol_letter(cmd), c.letter);
  }
  // Two file names are an error, since one command sends one file.
  EXPECT_NE(tools::parse({"CON", "port", "1", "sz", "-m", "A", "B"}).error, "");
}

TEST(Dsz, ZmodemOnASerialLineTalksToTheDeviceDirectly) {
  TempDir d;
  fs::create_directory(d / "RECV");
  const std::string data = awkward_bytes(8000);
  write_file(d / "PACKET.ZIP", data);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios tio{};
  tcgetattr(slave, &tio);
  // A terminal in its default mode echoes input, translates line ends and acts on control
  // characters, any of which would spoil the binary data.
  cfmakeraw(&tio);
  tcsetattr(slave, TCSANOW, &tio);
  Transfer t = run_transfer(d.path(), {"CON", "port", "1", "handshake", "both", "sz", "-m", d / "PACKET.ZIP"},
                            slave, master, false, {"/usr/bin/rz", "-q", "-y"}, d / "RECV");
  ASSERT_FALSE(t.timed_out);
  EXPECT_EQ(t.driver_status, 0);
  // The data holds runs of FF, so telnet doubling applied on a serial line would show up here.
  EXPECT_EQ(read_file(only_file_in(d / "RECV")), data);
  EXPECT_EQ(last_entry(read_file(d / "DSZ.LOG")).letter, 'Z');
}

TEST(Dsz, ACallerWhoHangsUpIsALostCarrier) {
  TempDir d;
  write_file(d / "BIG.ZIP", awkward_bytes(200000));
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ToolOptions opt;
  opt.env = {{"TW_LINE_FD", "5"}, {"TW_LINE_KIND", "telnet host=127.0.0.1 port=2323"}};
  opt.fds = {{sv[0], 5}};
  pid_t driver = start_tool("DSZ", {"CON", "port", "1", "handshake", "both", "sz", "-m", d / "BIG.ZIP"}, d.path(), opt);
  close(sv[0]);
  char buf[64];
  // Waiting for the first bytes makes sure that the line drops during the send and not before it.
  ASSERT_GT(read(sv[1], buf, sizeof buf), 0) << "the send starts";
  // With the parent's copy of the other end already closed, this hangs up on the driver. No
  // receiver has answered, so the transfer cannot have finished.
  close(sv[1]);
  EXPECT_NE(wait_tool(driver), 0);
  LogEntry e = last_entry(read_file(d / "DSZ.LOG"));
  EXPECT_EQ(e.letter, 'L') << e.item;
}

TEST(Dsz, FailuresBeforeTheSendAreErrors) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // The value for TW_LINE_FD. The "no line" case uses 77, a descriptor that isn't open in the
    // driver.
    std::string line_fd;
  };
  TempDir d;
  write_file(d / "HERE.ZIP", "x");
  const std::vector<Case> cases = {
      {"missing file", {"CON", "port", "1", "handshake", "both", "sz", "-m", d / "GONE.ZIP"}, "0"},
      {"no protocol", {"CON", "port", "1", d / "HERE.ZIP"}, "0"},
      {"a receive", {"CON", "port", "1", "handshake", "both", "rz", "-m"}, "0"},
      {"no line", {"CON", "port", "1", "handshake", "both", "sz", "-m", d / "HERE.ZIP"}, "77"},
  };
  for (const Case& c : cases) {
    // A fresh log for each case lets the count below demand exactly one entry, even from a run
    // that sent nothing.
    fs::remove(d / "DSZ.LOG");
    ToolOptions opt;
    opt.env = {{"TW_LINE_FD", c.line_fd}};
    ToolRun r = run_tool("DSZ", c.args, d.path(), opt);
    EXPECT_NE(r.status, 0) << c.what;
    std::string log = read_file(d / "DSZ.LOG");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what;
    LogEntry e = last_entry(log);
    EXPECT_EQ(e.letter, 'E') << c.what << ": " << e.item;
    EXPECT_EQ(e.item.find(','), std::string::npos) << c.what;
  }
}

TEST(Dsz, TheEntryStandsOnALineOfItsOwnInAnyLog) {
  TempDir d;
  write_file(d / "HERE.ZIP", "x");
  struct Case {
    const char* what;
    // What the log holds before the run: a line without an end, a line followed by the DOS end
    // mark, or a complete line.
    std::string old_log;
  };
  for (const Case& c : {Case{"no line end", "Z   1000     1 sec    99 cps OLD"},
                        Case{"DOS end mark", "Z   1000     1 sec    99 cps OLD\r\n\x1a"},
                        Case{"comma in path", "Z   1000     1 sec    99 cps OLD\r\n"}}) {
    fs::create_directory(d / "A,B");
    write_file(d / "A,B/GOT.ZIP", "x");
    write_file(d / "DRIVER.LOG", c.old_log);
    ToolOptions opt;
    // DSZLOG moves the log to another file, and descriptor 77 makes the send fail at once, so each
    // case gets its error entry without a transfer.
    opt.env = {{"TW_LINE_FD", "77"}, {"DSZLOG", d / "DRIVER.LOG"}};
    run_tool("DSZ", {"sz", "-m", d / "A,B/GOT.ZIP"}, d.path(), opt);
    std::string log = read_file(d / "DRIVER.LOG");
    // The old end mark has to go, because a reader stops there and would miss the entry behind it.
    EXPECT_EQ(log.find('\x1a'), std::string::npos) << c.what;
    // The old text must be followed by exactly the line end it needs, which is added in the first
    // case and already there in the others.
    EXPECT_TRUE(log.starts_with("Z   1000     1 sec    99 cps OLD\r\n")) << c.what;
    LogEntry e = last_entry(log);
    EXPECT_EQ(e.letter, 'E') << c.what;
    // A comma would split the entry for its reader, so the logged path has A_B where the directory
    // is A,B.
    EXPECT_TRUE(e.item.ends_with(upper_path(d / "A_B/GOT.ZIP"))) << e.item;
    EXPECT_TRUE(log.ends_with("\r\n") && !log.ends_with("\r\n\r\n")) << c.what;
  }
}

}  // namespace
}  // namespace tw::testing
