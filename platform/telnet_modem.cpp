#include "platform/telnet_modem.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tw {

namespace {

constexpr int RESULT_OK = 0, RESULT_CONNECT = 1, RESULT_RING = 2, RESULT_NO_CARRIER = 3,
              RESULT_ERROR = 4;
constexpr double RING_PERIOD = 6.0;       // seconds from ring to ring
constexpr std::size_t INPUT_LIMIT = 65536;  // bytes kept for the board
constexpr std::size_t READ_CHUNK = 8192;    // read from the caller in one pass
constexpr std::size_t OUTPUT_LIMIT = 1 << 20;  // bytes kept for a caller who reads slowly
constexpr double SEND_STALL_SECONDS = 30;  // a caller who reads nothing for this long is gone
constexpr int HANG_UP_DRAIN_WAITS = 20;  // of a tenth of a second
// What the caller's own modem shows: the result level of a modem that
// reports the speed.
constexpr int CALLER_RESULT_LEVEL = 4;

// What the modem will do for its caller's telnet client.
const telnet_telopt_t TELOPTS[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// The number sent when worded results are off. At 2400 it is 10 from level 1 up and 1 at level 0;
// a speed without its own code also gives 1.
int connect_code(int speed, int result_level) {
  if (result_level == 0) return RESULT_CONNECT;
  switch (speed) {
    case 1200: return 5;
    case 2400: return 10;
    case 4800: return 11;
    case 9600: return 12;
    default: return RESULT_CONNECT;
  }
}

// A code without a case here is a connect code, so 1 and 10 read the same and the speed makes the
// difference: "CONNECT 2400" at level 4, plain "CONNECT" at level 0.
std::string result_text(int code, int speed, int result_level) {
  switch (code) {
    case RESULT_OK: return "OK";
    case RESULT_RING: return "RING";
    case RESULT_NO_CARRIER: return "NO CARRIER";
    case RESULT_ERROR: return "ERROR";
    default:
      if (result_level == 0 || speed == 300) return "CONNECT";
      return "CONNECT " + std::to_string(speed);
  }
}

void set_nonblocking_cloexec(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

ModemProfile ModemProfile::factory() {
  ModemProfile p;
  p.echo = 1;
  p.verbose = 1;
  return p;
}

// decode reads these numbers back by position, six settings and then the S registers, so the order
// here and in its table must change together.
std::string ModemProfile::encode() const {
  std::string t = std::to_string(echo) + "," + std::to_string(verbose) + "," + std::to_string(quiet) +
                  "," + std::to_string(result_level) + "," + std::to_string(dcd_mode) + "," +
                  std::to_string(dtr_mode);
  for (int v : s) t += "," + std::to_string(v);
  return t;
}

ModemProfile ModemProfile::decode(const std::string& text) {
  ModemProfile p;
  int* fields[22] = {&p.echo, &p.verbose, &p.quiet, &p.result_level, &p.dcd_mode, &p.dtr_mode};
  for (int i = 0; i < 16; ++i) fields[6 + i] = &p.s[i];
  std::size_t pos = 0;
  for (int* f : fields) {
    if (pos > text.size()) break;
    std::size_t comma = text.find(',', pos);
    std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // An empty item keeps the field's default, as do fields after the end of a short text. "1,,0"
    // sets echo to 1 and quiet to 0 and leaves the rest alone.
    if (!item.empty()) *f = std::atoi(item.c_str());
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return p;
}

TelnetModemLine::TelnetModemLine(TelnetModemSettings settings, Clock* clock)
    : settings_(std::move(settings)), clock_(clock ? clock : &system_clock()) {
  // The event and timer descriptors join the sockets in one epoll set, so a single descriptor
  // becomes readable for buffered input, a due timer, a new caller or caller data.
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  event_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timer_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  watch(event_fd_, true);
  watch(timer_fd_, true);
}

TelnetModemLine::~TelnetModemLine() {
  if (telnet_) telnet_free(telnet_);
  for (int fd : {listen_fd_, sock_, epoll_fd_, event_fd_, timer_fd_})
    if (fd >= 0) ::close(fd);
}

std::unique_ptr<TelnetModemLine> TelnetModemLine::take_up(int fd, const std::string& info,
                                                          Clock* clock) {
  TelnetModemSettings s;
  s.host = info_value(info, "host");
  s.tcp_port = std::atoi(info_value(info, "port").c_str());
  s.speed = std::atoi(info_value(info, "connect").c_str());
  auto m = std::make_unique<TelnetModemLine>(s, clock);
  m->taken_up_ = true;
  m->speed_ = info_value(info, "speed");
  m->open_ = info_value(info, "open") == "1";
  m->dtr_ = info_value(info, "dtr") == "1";
  m->busy_ = info_value(info, "busy") == "1";
  m->profile_ = ModemProfile::decode(info_value(info, "profile"));
  m->stored_ = ModemProfile::decode(info_value(info, "stored"));
  m->caller_cr_ = info_value(info, "cr") == "1";
  m->in_ = info_value(info, "input");
  m->sent_before_write_ = m->in_.size();  // nothing of this program's written yet
  m->to_caller_ = info_value(info, "output");
  if (fd >= 0 && fcntl(fd, F_GETFD) != -1) {
    m->sock_ = fd;
    set_nonblocking_cloexec(fd);
    m->watch(fd, true);
    m->start_telnet(false);
    m->mode_ = info_value(info, "mode") == "command" ? Mode::OnlineCommand : Mode::Online;
    m->last_data_ = m->now();
    m->output_since_ = m->now();
    m->flush_to_caller();
  } else {
    m->to_caller_.clear();
  }
  m->sync_wakeups();
  return m;
}

double TelnetModemLine::now() const { return clock_->monotonic(); }

void TelnetModemLine::watch(int fd, bool on) {
  if (fd < 0 || epoll_fd_ < 0) return;
  if (on) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
  } else {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  }
}

// ---- the telephone side: listener, callers, rings ----

bool TelnetModemLine::want_listener() const {
  // The listener is closed during a call and while the line is off hook, so a second caller is
  // refused at once instead of waiting unanswered in the backlog.
  return listen_tried_ && !taken_up_ && sock_ < 0 && !busy_;
}

namespace {

// Works on a copy, so the looked-up addresses in the settings stay as they were.
ListenAddress on_port(ListenAddress a, int port) {
  auto p = htons(static_cast<std::uint16_t>(port));
  if (a.address.ss_family == AF_INET) reinterpret_cast<sockaddr_in*>(&a.address)->sin_port = p;
  if (a.address.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6*>(&a.address)->sin6_port = p;
  return a;
}

}  // namespace

void TelnetModemLine::update_listener() {
  if (!want_listener()) {
    if (listen_fd_ >= 0) {
      watch(listen_fd_, false);
      ::close(listen_fd_);
      listen_fd_ = -1;
    }
    return;
  }
  if (listen_fd_ >= 0 || now() < next_listen_try_) return;
  next_listen_try_ = now() + 1.0;  // after a failure, try again once a second

  std::string where = settings_.host + ":" + std::to_string(settings_.tcp_port);
  // The result of the lookup is kept, so listening again after a call does not wait for the name
  // to be resolved.
  if (settings_.addresses.empty()) {
    std::string why;
    settings_.addresses = look_up_listen_addresses(settings_.host, &why);
    if (settings_.addresses.empty()) {
      failure_ = "telnet line " + where + ": " + why;
      return;
    }
  }
  int err = 0;
  // The first address that takes both bind and listen is used; err keeps the latest failure for
  // the message.
  for (const ListenAddress& a : settings_.addresses) {
    ListenAddress at = on_port(a, settings_.tcp_port);
    int fd = socket(at.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      err = errno;
      continue;
    }
    int one = 1;
    // The listener is closed and bound again around each call, and without this the bind could
    // fail while old connections on the port linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&at.address), at.length) == 0 && listen(fd, 4) == 0) {
      listen_fd_ = fd;
      break;
    }
    err = errno;
    ::close(fd);
  }
  if (listen_fd_ < 0) {
    failure_ = "telnet line " + where + ": " + (err ? std::strerror(err) : "cannot listen");
    return;
  }
  failure_.clear();
  // Lets the next listen, after the call, start at once instead of sitting out the retry second.
  next_listen_try_ = 0;
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  if (getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &len) == 0) {
    // Listen again on the same port after a call, even when any was asked.
    if (bound.ss_family == AF_INET)
      settings_.tcp_port = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    else if (bound.ss_family == AF_INET6)
      settings_.tcp_port = ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  }
  watch(listen_fd_, true);
}

void TelnetModemLine::accept_callers() {
  while (listen_fd_ >= 0) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (sock_ >= 0 || busy_) {
      ::close(fd);  // one caller at a time
      continue;
    }
    int one = 1;
    // Without this, small pieces such as single echoed keys could be held back to be joined with
    // later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The socket and telnet state must stand before ring, which already sends text to the caller.
    sock_ = fd;
    watch(fd, true);
    start_telnet(true);
    mode_ = Mode::Ringing;
    ring_count_ = 0;
    update_listener();  // refuse the others while this one is here
    ring();
  }
}

// With S0 = 2 the first ring makes the count 1 and sets the next for six seconds later; that one
// makes it 2 and answers. S0 = 0 leaves the answer to the board's ATA.
void TelnetModemLine::ring() {
  ++ring_count_;
  profile_.s[1] = std::min(ring_count_, 255);
  next_ring_ = now() + RING_PERIOD;
  result(RESULT_RING);
  tell_caller("RINGING");
  if (profile_.s[0] > 0 && ring_count_ >= profile_.s[0]) answer();
}

// The board gets its result in the form its profile asks for, while the caller gets the worded
// line with the speed. During a call the result is ERROR, and with nobody ringing it is NO
// CARRIER.
void TelnetModemLine::answer() {
  if (mode_ == Mode::Ringing && sock_ >= 0) {
    mode_ = Mode::Online;
    last_data_ = now();
    plus_count_ = 0;
    result(connect_code(settings_.speed, profile_.result_level));
    tell_caller(result_text(RESULT_CONNECT, settings_.speed, CALLER_RESULT_LEVEL));
  } else if (mode_ == Mode::OnlineCommand || mode_ == Mode::Online) {
    result(RESULT_ERROR);
  } else {
    result(RESULT_NO_CARRIER);
  }
}

// The wait is at most 20 polls of 100 ms, about two seconds. It is skipped when nothing is queued,
// which caller_gone uses by emptying the queue first.
void TelnetModemLine::end_connection() {
  // The board hangs up: the last screen still goes out, if the caller
  // takes it within a moment.
  for (int waits = 0; sock_ >= 0 && !to_caller_.empty() && !lost_ && waits < HANG_UP_DRAIN_WAITS; ++waits) {
    pollfd p{sock_, POLLOUT, 0};
    if (poll(&p, 1, 100) > 0) flush_to_caller();
  }
  lost_ = false;
  if (telnet_) {
    telnet_free(telnet_);
    telnet_ = nullptr;
  }
  if (sock_ >= 0) {
    watch(sock_, false);
    ::close(sock_);
    sock_ = -1;
  }
  to_caller_.clear();
  output_watched_ = false;
  caller_cr_ = false;
  plus_count_ = 0;
  mode_ = Mode::Idle;
  // Comes last, since want_listener holds only once sock_ is cleared.
  update_listener();
}

// Offering ECHO and SGA makes a usual telnet client send each key as typed and leave the echo to
// this side; BINARY both ways lets eight-bit characters through.
void TelnetModemLine::start_telnet(bool negotiate) {
  telnet_ = telnet_init(TELOPTS, &TelnetModemLine::telnet_event, 0, this);
  if (!negotiate) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  flush_to_caller();
}

void TelnetModemLine::telnet_event(telnet_t*, telnet_event_t* ev, void* self) {
  auto* m = static_cast<TelnetModemLine*>(self);
  switch (ev->type) {
    case TELNET_EV_DATA: m->caller_data(ev->data.buffer, ev->data.size); break;
    case TELNET_EV_SEND: m->queue_for_caller(std::string_view(ev->data.buffer, ev->data.size)); break;
    case TELNET_EV_ERROR: m->lost_ = true; break;
    default: break;
  }
}

void TelnetModemLine::caller_data(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    char c = data[i];
    // CR NUL and CR LF are the telnet forms of the caller's CR.
    if (caller_cr_ && (c == '\0' || c == '\n')) {
      caller_cr_ = false;
      continue;
    }
    caller_cr_ = c == '\r';
    // Keys typed before the answer or in command mode are dropped, as are those beyond the input
    // limit.
    if (mode_ == Mode::Online && in_.size() - in_pos_ < INPUT_LIMIT) in_.push_back(c);
  }
}

void TelnetModemLine::read_caller() {
  // One buffer's worth a pass: a flooding caller never holds up the
  // board's console, clock and sysop keys.
  char buf[READ_CHUNK];
  while (sock_ >= 0 && !lost_) {
    ssize_t n = recv(sock_, buf, sizeof buf, 0);
    if (n > 0) {
      telnet_recv(telnet_, buf, static_cast<std::size_t>(n));
      flush_to_caller();
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    lost_ = true;  // the caller hung up
  }
  if (lost_) caller_gone();
}

void TelnetModemLine::caller_gone() {
  lost_ = false;
  // Nobody is left to read it, and end_connection would otherwise wait for it to drain.
  to_caller_.clear();
  bool in_command = mode_ == Mode::OnlineCommand;
  end_connection();
  // Only a board in command mode gets the result; in data mode NO CARRIER would mix with the
  // caller's own text.
  if (in_command) result(RESULT_NO_CARRIER);
}

void TelnetModemLine::flush_to_caller() {
  // Never waits: what the caller's side has no room for stays for the next
  // pass, like bytes in a UART's buffer.
  std::size_t done = 0;
  while (sock_ >= 0 && done < to_caller_.size()) {
    ssize_t n = send(sock_, to_caller_.data() + done, to_caller_.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      output_since_ = now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Only noted here: end_connection calls this method itself, so ending the call from here would
    // nest. Callers test lost_ afterwards.
    lost_ = true;
    break;
  }
  if (lost_ || sock_ < 0)
    to_caller_.clear();
  else
    to_caller_.erase(0, done);
  watch_output();
}

// The board wakes when the caller's side has room for what waits.
void TelnetModemLine::watch_output() {
  bool want = sock_ >= 0 && !to_caller_.empty();
  if (want == output_watched_) return;
  output_watched_ = want;
  epoll_event ev{};
  // EPOLLOUT is asked for only while something waits, because a socket with room is ready all the
  // time and would keep waking the board.
  ev.events = want ? (EPOLLIN | EPOLLOUT) : EPOLLIN;
  ev.data.fd = sock_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, sock_, &ev);
}

void TelnetModemLine::queue_for_caller(std::string_view bytes) {
  if (to_caller_.empty()) output_since_ = now();
  to_caller_.append(bytes);
}

void TelnetModemLine::send_data(const std::string& data) {
  if (data.empty() || !telnet_) return;
  // A caller this far behind loses the overflow, as on a line without
  // flow control. Without an IAC to double the text goes as it is (the
  // line offers no compression): a long listing is not walked byte by
  // byte.
  if (to_caller_.size() < OUTPUT_LIMIT) {
    if (data.find(static_cast<char>(TELNET_IAC)) == std::string::npos) queue_for_caller(data);
    else telnet_send(telnet_, data.data(), data.size());
  }
  flush_to_caller();
  if (lost_) caller_gone();
}

void TelnetModemLine::tell_caller(const std::string& result_line) {
  send_data("\r\n" + result_line + "\r\n");
}

// ---- housekeeping on every call from the board ----

void TelnetModemLine::run_timers() {
  if (armed_due_ > 0) {
    std::uint64_t ticks = 0;
    // Reading clears the expiry; left unread it would keep the epoll descriptor readable and the
    // board awake.
    while (::read(timer_fd_, &ticks, sizeof ticks) > 0) {
    }
    armed_due_ = -1;  // re-armed below when still wanted
  }
  resolve_escape();
  if (mode_ == Mode::Ringing && now() >= next_ring_) ring();
  if (sock_ >= 0 && !to_caller_.empty() && now() - output_since_ >= SEND_STALL_SECONDS) caller_gone();
}

// Output is tried before input, and a caller found lost is cleared away before the read.
// sync_wakeups has to come last, as each earlier step can change what there is to wait for.
void TelnetModemLine::pump() {
  update_listener();
  accept_callers();
  if (!to_caller_.empty()) flush_to_caller();
  if (lost_) caller_gone();
  read_caller();
  run_timers();
  sync_wakeups();
}

void TelnetModemLine::sync_wakeups() {
  bool want = in_pos_ < in_.size();
  // The event descriptor is readable exactly while in_ holds unread bytes. It is written or read
  // only when that changes, so its counter stays at 0 or 1.
  if (want != wake_signalled_) {
    std::uint64_t v = 1;
    if (want)
      (void)!::write(event_fd_, &v, sizeof v);
    else
      (void)!::read(event_fd_, &v, sizeof v);
    wake_signalled_ = want;
  }
  // Wake the board for the next ring and the end of an escape's guard time.
  double due = 0;
  if (mode_ == Mode::Ringing) due = next_ring_;
  if (mode_ == Mode::Online && plus_count_ > 0) {
    double guard_end = last_plus_ + profile_.s[12] / 50.0;
    due = due == 0 ? guard_end : std::min(due, guard_end);
  }
  if (sock_ >= 0 && !to_caller_.empty()) {
    double stall_end = output_since_ + SEND_STALL_SECONDS;
    due = due == 0 ? stall_end : std::min(due, stall_end);
  }
  if (due == armed_due_) return;
  armed_due_ = due;
  itimerspec its{};
  if (due > 0) {
    // A time of zero would disarm the timer, so a deadline already past still gets one
    // millisecond. 2.25 seconds become 2 s and 250000000 ns.
    double left = std::max(due - now(), 0.001);
    its.it_value.tv_sec = static_cast<time_t>(left);
    its.it_value.tv_nsec = static_cast<long>((left - std::floor(left)) * 1e9);
  }
  timerfd_settime(timer_fd_, 0, &its, nullptr);
}

// ---- the serial side, as the board sees it ----

void TelnetModemLine::open(const std::string& speed) {
  speed_ = speed;
  dtr_ = true;
  if (!taken_up_ && !listen_tried_) {
    // want_listener needs this set before update_listener can do anything.
    listen_tried_ = true;
    update_listener();
    if (listen_fd_ < 0) {
      listen_tried_ = false;  // try again at the next open
      return;
    }
  }
  open_ = true;
  sync_wakeups();
}

void TelnetModemLine::write(std::string_view bytes) { write_bytes(bytes, false); }

void TelnetModemLine::write_escape(std::string_view bytes) { write_bytes(bytes, true); }

void TelnetModemLine::write_bytes(std::string_view bytes, bool may_escape) {
  if (!open_) return;
  // What the caller has sent until now came before this output.
  if (sock_ >= 0) read_caller();
  sent_before_write_ = in_.size() - in_pos_;
  resolve_escape();
  double t = now();
  double guard = profile_.s[12] / 50.0;
  int esc = profile_.s[2];
  std::string data;  // for the caller, sent in one piece
  if (mode_ == Mode::Online && !skip_lf_ && plus_count_ == 0 &&
      (!may_escape || bytes.find(static_cast<char>(esc)) == std::string_view::npos)) {
    // The common case, text for the caller: only the LFs to add.
    data.reserve(bytes.size() + 8);
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t cr = bytes.find('\r', at);
      if (cr == std::string_view::npos) {
        data.append(bytes.substr(at));
        break;
      }
      data.append(bytes.substr(at, cr - at)).append("\r\n");
      at = cr + 1;
    }
    if (!data.empty()) last_data_ = t;
    send_data(data);
    sync_wakeups();
    return;
  }
  auto feed = [&](unsigned char b) {
    if (skip_lf_) {
      skip_lf_ = false;
      if (b == '\n') return;  // the LF the line adds after a command's CR
    }
    if (mode_ != Mode::Online) {
      command_byte(b);
      return;
    }
    bool plus_ok = plus_count_ == 0 ? t - last_data_ >= guard : t - last_plus_ < guard;
    if (may_escape && esc <= 127 && b == esc && plus_count_ < 3 && plus_ok) {
      // Possibly the escape: held back until the guard time tells.
      ++plus_count_;
      last_plus_ = t;
      return;
    }
    release_pluses(data);
    data.push_back(static_cast<char>(b));
    last_data_ = t;
  };
  for (char c : bytes) {
    feed(static_cast<unsigned char>(c));
    if (c == '\r') feed('\n');  // LF after every CR
  }
  send_data(data);
  sync_wakeups();
}

void TelnetModemLine::release_pluses(std::string& out) {
  if (plus_count_ == 0) return;
  out.append(static_cast<std::size_t>(plus_count_), static_cast<char>(profile_.s[2]));
  plus_count_ = 0;
  last_data_ = last_plus_;
}

void TelnetModemLine::resolve_escape() {
  if (mode_ != Mode::Online || plus_count_ == 0) return;
  if (now() - last_plus_ < profile_.s[12] / 50.0) return;
  // Three held characters and silence after them make the escape. One or two were only text and
  // are sent on late.
  if (plus_count_ == 3) {
    plus_count_ = 0;
    mode_ = Mode::OnlineCommand;
    cmd_state_ = 0;
    result(RESULT_OK);
  } else {
    std::string held;
    release_pluses(held);
    send_data(held);
  }
}

int TelnetModemLine::read_byte() {
  if (!open_) return -1;
  if (in_pos_ == in_.size()) {
    // A loop that reads until nothing waits ends here, at the end of what
    // one pass brought, however fast the caller keeps sending.
    if (batch_taken_) {
      batch_taken_ = false;
      return -1;
    }
    pump();
  }
  if (in_pos_ == in_.size()) return -1;
  int b = static_cast<unsigned char>(in_[in_pos_++]);
  if (sent_before_write_ > 0) --sent_before_write_;
  if (in_pos_ == in_.size()) {
    in_.clear();
    in_pos_ = 0;
    batch_taken_ = true;
  }
  sync_wakeups();
  return b;
}

int TelnetModemLine::bytes_waiting() {
  if (!open_) return 0;
  pump();
  return static_cast<int>(in_.size() - in_pos_);
}

void TelnetModemLine::flush_input() {
  pump();
  in_.clear();
  in_pos_ = 0;
  sent_before_write_ = 0;
  sync_wakeups();
}

void TelnetModemLine::flush_type_ahead() {
  in_pos_ += std::min(sent_before_write_, in_.size() - in_pos_);
  sent_before_write_ = 0;
  if (in_pos_ == in_.size()) {
    in_.clear();
    in_pos_ = 0;
  }
  sync_wakeups();
}

void TelnetModemLine::set_dtr(bool on) {
  pump();
  // Only a drop from on to off counts, so switching DTR off twice hangs up once.
  bool falling = dtr_ && !on;
  dtr_ = on;
  if (!falling) return;
  bool call = mode_ == Mode::Online || mode_ == Mode::OnlineCommand;
  switch (profile_.dtr_mode) {
    case 0: break;
    case 1:
      if (mode_ == Mode::Online) {
        mode_ = Mode::OnlineCommand;
        cmd_state_ = 0;
        result(RESULT_OK);
      }
      break;
    // Modes 2 and 3 both hang up; mode 3 also goes back to the stored profile, whether or not
    // there was a call.
    default:
      if (call) end_connection();
      if (profile_.dtr_mode == 3) profile_ = stored_;
      break;
  }
  sync_wakeups();
}

int TelnetModemLine::modem_status() {
  pump();
  int bits = MSR_DSR | MSR_CTS;
  bool call = mode_ == Mode::Online || mode_ == Mode::OnlineCommand;
  // With &C0 the carrier bit is on even without a call; with &C1 it follows the call, including
  // the time spent in command mode.
  if (call || profile_.dcd_mode == 0) bits |= MSR_DCD;
  if (mode_ == Mode::Ringing) bits |= MSR_RING;
  return bits;
}

std::string TelnetModemLine::tool_info() const {
  return "telnet host=" + encode_info_value(settings_.host) + " port=" + std::to_string(settings_.tcp_port) +
         " connect=" + std::to_string(settings_.speed) + " speed=" + encode_info_value(speed_) +
         " mode=" + (mode_ == Mode::OnlineCommand ? "command" : "online") + " open=" + (open_ ? "1" : "0") +
         " dtr=" + (dtr_ ? "1" : "0") + " busy=" + (busy_ ? "1" : "0");
}

std::string TelnetModemLine::handover_info() const {
  return tool_info() + " cr=" + (caller_cr_ ? "1" : "0") + " profile=" + encode_info_value(profile_.encode()) +
         " stored=" + encode_info_value(stored_.encode()) + " input=" + encode_info_value(in_.substr(in_pos_)) +
         " output=" + encode_info_value(to_caller_);
}

bool TelnetModemLine::send_held_output(double max_seconds) {
  const bool had_caller = sock_ >= 0;
  const double end = now() + max_seconds;
  while (sock_ >= 0 && !to_caller_.empty()) {
    flush_to_caller();
    if (lost_) caller_gone();
    if (sock_ < 0 || to_caller_.empty()) break;
    run_timers();  // a caller who takes nothing is gone, here as anywhere
    if (sock_ < 0) break;
    // A caller who cannot take one screen in this time cannot take a
    // transfer either: the line is dropped, as a modem drops a dead one.
    if (now() >= end) {
      caller_gone();
      break;
    }
    const double left = std::min(end, output_since_ + SEND_STALL_SECONDS) - now();
    pollfd p{sock_, POLLOUT, 0};
    (void)poll(&p, 1, static_cast<int>(std::clamp(left * 1000, 1.0, 100.0)));
  }
  sync_wakeups();
  return !had_caller || sock_ >= 0;
}

// ---- command mode ----

void TelnetModemLine::to_board(std::string_view bytes) {
  // A piece that does not fit is dropped whole, so the board never sees half a result line.
  if (in_.size() - in_pos_ + bytes.size() > INPUT_LIMIT) return;
  in_.append(bytes);
}

void TelnetModemLine::result(int code) {
  if (profile_.quiet) return;
  if (profile_.verbose) {
    to_board("\r\n" + result_text(code, settings_.speed, profile_.result_level) + "\r\n");
  } else {
    // A connect at 2400 with worded results off is sent as "10" and a CR, with no LF.
    to_board(std::to_string(code) + "\r");
  }
}

// Waits for "A" (state 0), then "T" or "/" (state 1), then collects the line up to the S3
// character (state 2). A repeated "A" stays in state 1, so "AAT" still starts a command.
void TelnetModemLine::command_byte(unsigned char b) {
  if (profile_.echo) to_board(std::string(1, static_cast<char>(b)));
  int cr = profile_.s[3], bs = profile_.s[5];
  switch (cmd_state_) {
    case 0:
      if (b == 'A' || b == 'a') cmd_state_ = 1;
      break;
    case 1:
      if (b == 'T' || b == 't') {
        cmd_state_ = 2;
        cmd_.clear();
      } else if (b == '/') {
        cmd_state_ = 0;
        // "A/" repeats the last line at once, without waiting for a CR.
        execute(last_cmd_);
      } else if (b != 'A' && b != 'a') {
        cmd_state_ = 0;
      }
      break;
    default:
      if (b == cr) {
        cmd_state_ = 0;
        // Set before the command runs: after ATA or ATO the line is online, and the added LF would
        // otherwise be sent to the caller.
        skip_lf_ = true;
        last_cmd_ = cmd_;
        execute(cmd_);
      } else if (b == bs) {
        if (!cmd_.empty()) cmd_.pop_back();
      } else if (b >= 32 && cmd_.size() < 255) {
        cmd_.push_back(static_cast<char>(b));
      }
      break;
  }
}

// Blanks are dropped and letters raised, then the commands run from left to right. An error stops
// the line but undoes nothing: "E0X9" turns the echo off and then gives ERROR. An empty line gives
// OK.
void TelnetModemLine::execute(const std::string& line) {
  std::string c;
  for (char ch : line)
    if (ch != ' ') c.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  std::size_t i = 0;
  auto number = [&](int fallback) {
    if (i >= c.size() || !std::isdigit(static_cast<unsigned char>(c[i]))) return fallback;
    int v = 0;
    // Stopping once the value reaches 1000 keeps a long row of digits from overflowing; such a
    // value is outside the ranges tested below anyway.
    while (i < c.size() && std::isdigit(static_cast<unsigned char>(c[i])) && v < 1000)
      v = v * 10 + (c[i++] - '0');
    return v;
  };
  auto in_range = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  bool call = mode_ == Mode::Online || mode_ == Mode::OnlineCommand;

  while (i < c.size()) {
    char op = c[i++];
    int n = 0;
    switch (op) {
      case 'A':
        answer();
        return;
      case 'D':
        result(call ? RESULT_ERROR : RESULT_NO_CARRIER);  // this modem only answers
        return;
      case 'E': case 'Q': case 'V':
        n = number(0);
        if (!in_range(n, 0, 1)) return result(RESULT_ERROR);
        (op == 'E' ? profile_.echo : op == 'Q' ? profile_.quiet : profile_.verbose) = n;
        break;
      case 'X':
        n = number(0);
        if (!in_range(n, 0, 4)) return result(RESULT_ERROR);
        profile_.result_level = n;
        break;
      case 'H':
        n = number(0);
        if (n == 0) {
          busy_ = false;
          if (call) end_connection();
          update_listener();
        } else if (n == 1) {
          // Off hook: a ringing caller is dropped, new ones are refused.
          busy_ = true;
          if (mode_ == Mode::Ringing) end_connection();
          update_listener();
        } else {
          return result(RESULT_ERROR);
        }
        // end_connection may have ended the call, and a later command on the same line must not
        // act on the old answer.
        call = mode_ == Mode::Online || mode_ == Mode::OnlineCommand;
        break;
      case 'O':
        number(0);
        if (!call) return result(RESULT_NO_CARRIER);
        // The socket stayed open during command mode, so going back is only a change of mode. The
        // fresh last_data_ makes a new escape wait out its guard time first.
        mode_ = Mode::Online;
        last_data_ = now();
        result(connect_code(settings_.speed, profile_.result_level));
        return;
      case 'Z':
        number(0);
        busy_ = false;
        // The call ends under the current profile, before the stored one replaces it.
        if (sock_ >= 0 && call) end_connection();
        profile_ = stored_;
        update_listener();
        result(RESULT_OK);
        return;
      case 'I':
        n = number(0);
        to_board(profile_.verbose ? "\r\nTARNWAVE TELNET MODEM\r\n" : "TARNWAVE TELNET MODEM\r\n");
        break;
      case 'S': {
        int reg = number(-1);
        // A register without a number comes as -1 and fails here, as does one with nothing after
        // it. "S0=1" reads register 0 and sets it to 1, "S0?" shows it as 001, and "S0=" sets it
        // to 0.
        if (!in_range(reg, 0, 15) || i >= c.size()) return result(RESULT_ERROR);
        if (c[i] == '?') {
          ++i;
          char text[8];
          std::snprintf(text, sizeof text, "%03d", profile_.s[reg]);
          to_board(profile_.verbose ? std::string("\r\n") + text + "\r\n" : std::string(text) + "\r\n");
        } else if (c[i] == '=') {
          ++i;
          n = number(0);
          if (!in_range(n, 0, 255)) return result(RESULT_ERROR);
          profile_.s[reg] = n;
        } else {
          return result(RESULT_ERROR);
        }
        break;
      }
      case 'B': case 'C': case 'L': case 'M': case 'N': case 'P': case 'T': case 'W': case 'Y':
        number(0);  // line, speaker and dialling settings: nothing to do on a telnet line
        break;
      case '&': {
        if (i >= c.size()) return result(RESULT_ERROR);
        char sub = c[i++];
        n = number(0);
        if (sub == 'C') {
          if (!in_range(n, 0, 1)) return result(RESULT_ERROR);
          profile_.dcd_mode = n;
        } else if (sub == 'D') {
          if (!in_range(n, 0, 3)) return result(RESULT_ERROR);
          profile_.dtr_mode = n;
        } else if (sub == 'F') {
          profile_ = ModemProfile::factory();
        } else if (sub == 'W') {
          stored_ = profile_;
        } else if (std::string_view("BGJKLMPQRSTXY").find(sub) == std::string_view::npos) {
          return result(RESULT_ERROR);
        }
        break;
      }
      case '\\': case '%':
        // Extended commands need a letter after the mark; the letter and its number are skipped
        // without effect.
        if (i >= c.size() || !std::isalpha(static_cast<unsigned char>(c[i]))) return result(RESULT_ERROR);
        ++i;
        number(0);
        break;
      default:
        return result(RESULT_ERROR);
    }
  }
  result(RESULT_OK);
}

}  // namespace tw
