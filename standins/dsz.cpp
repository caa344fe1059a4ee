// DSZ / GSZ: sends one file to the caller with Debian's lrzsz and appends
// the outcome to DSZ.LOG.
//
// The board's command lines: "DSZ CON port 1 handshake both sz -m FILE",
// and "sx -c", "sx -k", "sb -k" for Xmodem CRC, Xmodem 1k and Ymodem.
// The words before the protocol only describe the port; the line itself
// is the descriptor the board inherits to us: TW_LINE_FD (standard input
// when unset). TW_LINE_KIND, the line's kind word ("telnet", "tty") and
// its settings (connect=, speed=), says what it is; unset, a socket is
// the telnet line and anything else a serial device. On the telnet line
// lrzsz talks through a relay that doubles 0xFF going out and takes the
// telnet commands out of what comes in. The log is DSZ.LOG in the
// current directory (the board directory), or the file DSZLOG names.
#include <fcntl.h>
#include <libtelnet.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/board_files.h"
#include "standins/driver_command.h"
#include "standins/driver_log.h"
#include "standins/tool_common.h"
#include "standins/tools.h"

namespace tw::tools {
namespace {

std::string lower(std::string t) {
  for (char& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return t;
}

}  // namespace

SendCommand parse(const std::vector<std::string>& args) {
  SendCommand cmd;
  std::size_t i = 0;
  for (; i < args.size() && cmd.program.empty(); ++i) {
    std::string w = lower(args[i]);
    if (w == "port" || w == "handshake" || w == "speed") {
      ++i;  // the value that follows
    } else if (w == "sz" || w == "sx" || w == "sb") {
      cmd.program = w;
    } else if (w == "rz" || w == "rx" || w == "rb" || w == "rc") {
      cmd.error = "receiving is not offered";
      return cmd;
    }
  }
  if (cmd.program.empty()) {
    cmd.error = "no protocol named";
    return cmd;
  }
  std::vector<std::string> names;
  for (; i < args.size(); ++i) {
    if (names.empty() && args[i].size() > 1 && args[i][0] == '-') {
      // The driver's own options are never passed on: lrzsz reads some of
      // the same letters as other things ("-c" runs a command there).
      if (lower(args[i]).find('k') != std::string::npos) cmd.one_k = true;
    } else {
      names.push_back(args[i]);
    }
  }
  if (names.size() != 1) {
    cmd.error = names.empty() ? "no file named" : "one file at a time";
    if (!names.empty()) cmd.file = names.front();
    return cmd;
  }
  cmd.file = names.front();
  return cmd;
}

char protocol_letter(const SendCommand& cmd) {
  if (cmd.program == "sz") return 'Z';
  if (cmd.program == "sb") return 'Y';
  return cmd.one_k ? 'K' : 'X';
}

std::vector<std::string> lrzsz_argv(const SendCommand& cmd, const std::string& path) {
  std::vector<std::string> argv{"/usr/bin/" + cmd.program, "-q"};
  if (cmd.program == "sx" && cmd.one_k) argv.push_back("-k");
  argv.push_back("--");
  argv.push_back(path);
  return argv;
}

namespace {

pid_t spawn(const std::vector<std::string>& argv, int in_fd, int out_fd) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::signal(SIGPIPE, SIG_DFL);
  int null_fd = ::open("/dev/null", O_WRONLY);
  // Move the line out of the way before it becomes 0 and 1.
  int in = ::fcntl(in_fd, F_DUPFD, 10);
  int out = ::fcntl(out_fd, F_DUPFD, 10);
  if (in < 0 || out < 0 || null_fd < 0) ::_exit(127);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(null_fd, STDERR_FILENO);
  ::close_range(3, ~0U, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

bool exited_well(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Waits for the child; after `grace` seconds (none when negative) it is
// told to stop, and two seconds later made to.
int reap(pid_t pid, double grace) {
  if (grace >= 0) {
    int pfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pfd, POLLIN, 0};
    if (pfd >= 0 && ::poll(&p, 1, static_cast<int>(grace * 1000)) == 0) {
      ::kill(pid, SIGTERM);
      if (::poll(&p, 1, 2000) == 0) ::kill(pid, SIGKILL);
    }
    if (pfd >= 0) ::close(pfd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

struct Outcome {
  bool sent = false;
  bool lost = false;
  long long line_bytes = 0;  // what lrzsz put on the line; 0 when not seen
};

// A serial line: lrzsz talks on it directly.
Outcome send_raw(const std::vector<std::string>& argv, int line) {
  Outcome o;
  pid_t pid = spawn(argv, line, line);
  if (pid < 0) return o;
  o.sent = exited_well(reap(pid, -1));
  if (!o.sent) {
    pollfd p{line, 0, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR))) o.lost = true;
    int bits = 0;
    if (::isatty(line) && ::ioctl(line, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CD)) o.lost = true;
  }
  return o;
}

class TelnetRelay {
 public:
  explicit TelnetRelay(int line) : line_(line) {
    struct stat st{};
    socket_ = ::fstat(line, &st) == 0 && S_ISSOCK(st.st_mode);
    // What the emulated modem agreed with the caller; asked again, the
    // relay agrees the same way.
    static const telnet_telopt_t options[] = {
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
        {-1, 0, 0}};
    telnet_ = telnet_init(options, &TelnetRelay::event, 0, this);
  }
  TelnetRelay(const TelnetRelay&) = delete;
  TelnetRelay& operator=(const TelnetRelay&) = delete;
  ~TelnetRelay() {
    if (telnet_) telnet_free(telnet_);
  }

  Outcome send(const std::vector<std::string>& argv);

 private:
  static void event(telnet_t*, telnet_event_t* ev, void* self) {
    auto* r = static_cast<TelnetRelay*>(self);
    if (ev->type == TELNET_EV_DATA) r->for_child_.append(ev->data.buffer, ev->data.size);
    if (ev->type == TELNET_EV_SEND) r->for_line_.append(ev->data.buffer, ev->data.size);
  }
  ssize_t line_read(char* buf, std::size_t n) {
    return socket_ ? ::recv(line_, buf, n, MSG_DONTWAIT) : ::read(line_, buf, n);
  }
  ssize_t line_write(const char* buf, std::size_t n) {
    return socket_ ? ::send(line_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(line_, buf, n);
  }

  int line_;
  bool socket_ = false;
  telnet_t* telnet_ = nullptr;
  std::string for_child_, for_line_;
};

bool again(ssize_t n) { return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR); }

Outcome TelnetRelay::send(const std::vector<std::string>& argv) {
  Outcome o;
  int to_child[2], from_child[2];
  if (!telnet_ || ::pipe2(to_child, O_CLOEXEC) != 0) return o;
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return o;
  }
  pid_t pid = spawn(argv, to_child[0], from_child[1]);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (pid < 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    return o;
  }
  int child_in = to_child[1], child_out = from_child[0];
  ::fcntl(child_in, F_SETFL, O_NONBLOCK);
  ::fcntl(child_out, F_SETFL, O_NONBLOCK);

  constexpr std::size_t LIMIT = 1 << 16;
  char buf[8192];
  for (;;) {
    if (child_out < 0 && for_line_.empty()) break;
    pollfd p[3] = {{line_, 0, 0}, {child_out, 0, 0}, {child_in, 0, 0}};
    if (for_child_.size() < LIMIT) p[0].events |= POLLIN;
    if (!for_line_.empty()) p[0].events |= POLLOUT;
    if (child_out >= 0 && for_line_.size() < LIMIT) p[1].events = POLLIN;
    if (child_in >= 0 && !for_child_.empty()) p[2].events = POLLOUT;
    // Once lrzsz is done, what it left is given a bounded time to go out.
    int r = ::poll(p, 3, child_out >= 0 ? -1 : 10000);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = line_read(buf, sizeof buf);
      if (n > 0) {
        telnet_recv(telnet_, buf, static_cast<std::size_t>(n));
      } else if (!again(n)) {
        o.lost = true;
        break;
      }
    }
    if ((p[0].revents & POLLOUT) && !for_line_.empty()) {
      ssize_t n = line_write(for_line_.data(), for_line_.size());
      if (n > 0) {
        for_line_.erase(0, static_cast<std::size_t>(n));
      } else if (!again(n)) {
        o.lost = true;
        break;
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(child_out, buf, sizeof buf);
      if (n > 0) {
        o.line_bytes += n;
        telnet_send(telnet_, buf, static_cast<std::size_t>(n));
      } else if (!again(n)) {
        ::close(child_out);
        child_out = -1;
      }
    }
    if (p[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
      ssize_t n = ::write(child_in, for_child_.data(), for_child_.size());
      if (n > 0) {
        for_child_.erase(0, static_cast<std::size_t>(n));
      } else if (!again(n)) {
        ::close(child_in);
        child_in = -1;
        for_child_.clear();
      }
    }
    if (child_in < 0) for_child_.clear();
  }
  if (child_in >= 0) ::close(child_in);
  if (child_out >= 0) ::close(child_out);
  // lrzsz ends well only once the caller has taken the whole file.
  o.sent = exited_well(reap(pid, o.lost ? 0 : 10));
  return o;
}

// The words of the line's hand-over text, as TW_LINE_KIND gives it.
std::vector<std::string> line_kind_words() {
  std::vector<std::string> words;
  const char* kind = std::getenv("TW_LINE_KIND");
  std::string w;
  for (const char* p = kind ? kind : ""; ; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!w.empty()) words.push_back(lower(w));
      w.clear();
      if (*p == '\0') break;
    } else {
      w += *p;
    }
  }
  return words;
}

bool line_kind_is_telnet(int fd) {
  // The kind word leads the line's hand-over text ("telnet host=...",
  // "tty path=..."), which may be passed whole.
  if (std::vector<std::string> words = line_kind_words(); !words.empty()) {
    const std::string& word = words.front();
    if (word == "telnet") return true;
    if (word == "tty" || word == "raw" || word == "serial") return false;
  }
  struct stat st{};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

long connect_speed() {
  long speed = 0;
  for (const std::string& w : line_kind_words()) {
    for (const char* key : {"connect=", "speed="}) {
      if (!w.starts_with(key)) continue;
      std::string digits = w.substr(std::strlen(key));
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 7) continue;
      // The modem's connect speed wins over the port's.
      if (speed == 0 || std::strcmp(key, "connect=") == 0) speed = std::stol(digits);
    }
  }
  return speed;
}

void account_rate(DriverResult& r, double elapsed, long long line_bytes, long bps) {
  double seconds = elapsed;
  if (bps > 0) {
    // A character takes ten bits on the line (start, eight data, stop), and
    // the protocol's own bytes (headers, escapes, checks) go with the file's.
    long long on_line = std::max(line_bytes, r.bytes + 1);
    seconds = std::max(seconds, static_cast<double>(on_line) * 10.0 / static_cast<double>(bps));
  }
  r.seconds = std::llround(seconds);
  r.cps = seconds > 0.001 ? static_cast<long long>(static_cast<double>(r.bytes) / seconds) : r.bytes;
}

int line_fd(std::string* why) {
  int fd = STDIN_FILENO;
  if (const char* v = std::getenv("TW_LINE_FD"); v && *v) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (*end != '\0' || n < 0 || n > 65535) {
      *why = "TW_LINE_FD is not a descriptor";
      return -1;
    }
    fd = static_cast<int>(n);
  }
  if (::fcntl(fd, F_GETFL) < 0) {
    *why = "no line on descriptor " + std::to_string(fd);
    return -1;
  }
  return fd;
}

std::string full_path(const std::string& given) {
  if (given.empty() || given[0] == '/' || given[0] == '\\' || (given.size() > 1 && given[1] == ':')) return given;
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + given : given;
}

}  // namespace

int dsz_main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args = arguments(argc, argv);
  SendCommand cmd = parse(args);
  DriverResult result;
  result.path = full_path(cmd.file);
  std::string why = cmd.error;
  std::string path;
  if (why.empty()) {
    path = files::resolve(cmd.file);
    if (!files::exists(cmd.file)) why = upper(cmd.file) + " not found";
  }
  int fd = -1;
  if (why.empty()) fd = line_fd(&why);
  if (why.empty()) {
    struct stat st{};
    ::stat(path.c_str(), &st);
    auto start = std::chrono::steady_clock::now();
    Outcome o;
    if (line_kind_is_telnet(fd)) {
      TelnetRelay relay(fd);
      o = relay.send(lrzsz_argv(cmd, path));
    } else {
      o = send_raw(lrzsz_argv(cmd, path), fd);
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (o.sent) {
      result.letter = protocol_letter(cmd);
      result.bytes = st.st_size;
      account_rate(result, elapsed, o.line_bytes, connect_speed());
    } else {
      result.letter = o.lost ? 'L' : 'E';
      result.seconds = std::llround(elapsed);
      why = o.lost ? "carrier lost" : "transfer failed";
    }
  }
  const char* log = std::getenv("DSZLOG");
  std::string entry = driver_log_entry(result);
  int err = append_driver_log(log && *log ? log : "DSZ.LOG", entry);
  if (!why.empty()) std::printf("DSZ: %s\r\n", why.c_str());
  std::printf("%s\r\n", entry.c_str());
  std::fflush(stdout);
  if (err != 0) return 2;
  return result.letter == 'E' || result.letter == 'L' ? 1 : 0;
}

}  // namespace tw::tools
