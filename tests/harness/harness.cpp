/*
 * Runs a board in a directory of its own and drives it from both ends: LocalConsole gives its
 * programs a pseudo-terminal and types the sysop's keys, while Caller talks to its COM1 line over
 * telnet on the loopback address. BoardDir comes first, since it builds the directory and picks
 * the port that the callers dial. LocalConsole and Caller each run a reader thread that feeds what
 * the board shows into out_, and typed keys first wait for that output to settle. A Caller can
 * also hand its incoming bytes to an rz child, whose replies go back over the same telnet
 * connection.
 */
#include "tests/harness/harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#ifndef BOARD_BIN_DIR
// The fallback paths are relative, so they resolve only when the tests run from the directory that
// holds build/ and scripts/.
#define BOARD_BIN_DIR "build/bin"
#endif
#ifndef BOARD_SOURCE_DIR
#define BOARD_SOURCE_DIR "."
#endif
#ifndef TW_E2E_HELPER_DIR
#define TW_E2E_HELPER_DIR "build/tests"
#endif

// The console's own table of terminal key sequences (platform/terminfo.cpp),
// so the harness types exactly what the board decodes.
namespace tw::detail {
// Declared by hand, so it has to be kept in step with the definition; no shared header checks the
// two against each other.
std::vector<std::pair<std::string, int>> terminfo_key_sequences(const char* term, bool& ok);
}

namespace tw::e2e {

namespace fs = std::filesystem;

namespace {

// Binding to port 0 lets the kernel choose a free port. The socket is closed again so that the
// board can listen there itself. 0 means that no port was found.
int free_tcp_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return 0;
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

// execv searches no PATH, so argv[0] must be a path. The result is the exit code, 127 when the
// program could not be started, and -1 when a signal ended it.
int run_command(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit keeps the child from running the test program's exit handlers and from flushing its
    // copied output buffers a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first pattern with a match wins; an empty string means the library is not installed.
std::string faketime_library() {
  glob_t g{};
  std::string found;
  for (const char* pattern : {"/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
                              "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (glob(pattern, 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
    globfree(&g);
    if (!found.empty()) break;
  }
  return found;
}

// libfaketime carries the board's fast clock across its hand-overs in a
// semaphore and a shared memory object named after the process it first
// ran in, and leaves both behind. A pair left by an earlier process of the
// same number makes each program start its clock afresh (the board's time
// falls back at every hand-over) or stops the board at once; the number is
// ours, so whatever holds those names is stale.
void remove_faketime_objects(pid_t pid) {
  char name[64];
  std::snprintf(name, sizeof name, "/faketime_sem_%ld", static_cast<long>(pid));
  sem_unlink(name);
  std::snprintf(name, sizeof name, "/faketime_shm_%ld", static_cast<long>(pid));
  shm_unlink(name);
}

// The seconds from now to `start_at` (local time), 0 for none.
long long clock_offset(const StartOptions& o) {
  if (o.start_at.empty()) return 0;
  std::tm tm{};
  // -1 lets mktime work out whether daylight saving applies on that date. With start_at one minute
  // ahead of the real clock the result is 60; a date that does not parse counts as none.
  tm.tm_isdst = -1;
  if (!strptime(o.start_at.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return 0;
  return static_cast<long long>(std::mktime(&tm)) - static_cast<long long>(std::time(nullptr));
}

// FAKETIME for a clock `speed` times faster, shifted by `offset` seconds.
// A relative offset keeps the time running on across the board's
// hand-overs.
std::string faketime_value(long long offset, double speed) {
  // An offset of 3600 at speed 20 gives "+3600 x20"; a negative offset brings its own sign.
  std::ostringstream value;
  value << (offset >= 0 ? "+" : "") << offset << " x" << speed;
  return value.str();
}

// Built once, on first use. Scan codes 59 to 68 are F1 to F10, so 61 becomes the FKey of value 3;
// when two sequences share a code, the later one stays.
const std::map<FKey, std::string>& key_sequences() {
  static const std::map<FKey, std::string> keys = [] {
    std::map<FKey, std::string> m;
    bool ok = false;
    for (const auto& [seq, scan] : tw::detail::terminfo_key_sequences("xterm", ok)) {
      if (scan >= 59 && scan <= 68) m[static_cast<FKey>(scan - 58)] = seq;
      if (scan == 113) m[FKey::AltF10] = seq;
    }
    return m;
  }();
  return keys;
}

// Carries on after short writes and interrupts. Any other error ends it silently, so a test
// notices lost keys only by the output that fails to come.
void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

// The helper directory is tried first; the fallback path is returned without a check that it
// exists.
std::string helper_path(const std::string& name) {
  std::string helper = std::string(TW_E2E_HELPER_DIR) + "/" + name;
  return fs::exists(helper) ? helper : std::string(BOARD_BIN_DIR) + "/" + name;
}

// ---- BoardDir ----

BoardDir::BoardDir() {
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char pattern[] = "/tmp/tw-e2e-XXXXXX";
  path_ = mkdtemp(pattern);
  int rc = run_command({"/bin/bash", std::string(BOARD_SOURCE_DIR) + "/scripts/make-board.sh", BOARD_BIN_DIR, path_});
  EXPECT_EQ(rc, 0) << "make-board.sh failed for " << path_;
  port_ = free_tcp_port();
  // The sample's COM1 goes to a port of this test's own, so scenarios run
  // side by side.
  std::string settings = read_file("LINES.CFG"), out, line;
  std::istringstream in(settings);
  bool replaced = false;
  while (std::getline(in, line)) {
    // The key is compared without its blanks: "COM1 = telnet ..." gives "COM1", while "; COM1 =
    // ..." gives ";COM1" and is left alone. A line without '=' is compared whole.
    std::string head = line.substr(0, line.find('='));
    head.erase(std::remove(head.begin(), head.end(), ' '), head.end());
    if (head == "COM1" || head == "com1") {
      line = "COM1 = telnet 127.0.0.1:" + std::to_string(port_) + " 2400";
      replaced = true;
    }
    out += line + "\n";
  }
  if (!replaced) out += "COM1 = telnet 127.0.0.1:" + std::to_string(port_) + " 2400\n";
  write_file("LINES.CFG", out);
}

// After a failed test, or with TW_KEEP_BOARD set, the directory stays for inspection.
BoardDir::~BoardDir() {
  if (::testing::Test::HasFailure() || std::getenv("TW_KEEP_BOARD")) {
    std::cerr << "board directory kept: " << path_ << "\n";
    return;
  }
  // The error_code form reports a failed removal without throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void BoardDir::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream(file(name), std::ios::binary) << bytes;
}

// A missing file reads as "", so a test that expects an empty ERROR.LOG also passes when none was
// written.
std::string BoardDir::read_file(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool BoardDir::has_program(const std::string& name) const { return access(file(name).c_str(), X_OK) == 0; }

// ---- LocalConsole ----

LocalConsole::LocalConsole(const BoardDir& board, const std::string& program, StartOptions options) {
  start(board.path(), board.file(program), options);
}

LocalConsole::LocalConsole(const std::string& dir, const std::string& executable, StartOptions options) {
  start(dir, executable, options);
}

// Builds the environment, starts the program on a new 25 by 80 terminal and then starts the
// reader. The program's input, output and errors are all that terminal.
void LocalConsole::start(const std::string& dir, const std::string& executable, const StartOptions& options) {
  std::vector<std::string> env = {"TERM=xterm", "LANG=C.UTF-8"};
  long long offset = clock_offset(options);
  // libfaketime is loaded only when the scenario changes the speed or the start time.
  if (options.speed != 1 || offset != 0) {
    std::string lib = faketime_library();
    EXPECT_FALSE(lib.empty()) << "libfaketime is not installed";
    env.push_back("LD_PRELOAD=" + lib);
    env.push_back("FAKETIME=" + faketime_value(offset, options.speed));
    env.push_back("FAKETIME_DONT_RESET=1");
    faked_clock_ = true;
  }
  // The scenario's own variables come last, so they replace a default of the same name when the
  // child sets them in order.
  env.insert(env.end(), options.env.begin(), options.env.end());

  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // Done in the child because exec keeps the process number, and before exec because the library
    // looks for these names as the program loads.
    if (faked_clock_) remove_faketime_objects(getpid());
    // putenv keeps the pointer and makes no copy; env lives on until execv takes over.
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::string name = fs::path(executable).filename();
    std::vector<char*> args{const_cast<char*>(name.c_str())};
    for (const auto& a : options.args) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(executable.c_str(), args.data());
    // This goes to the new terminal, so a failed start can be read in the console's output.
    std::fprintf(stderr, "cannot start %s: %s\r\n", executable.c_str(), std::strerror(errno));
    _exit(127);
  }
  ASSERT_GT(pid_, 0) << "forkpty: " << std::strerror(errno);
  reader_ = std::thread([this] { read_loop(); });
}

void LocalConsole::read_loop() {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      out_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO: every program on the console has ended
  }
  out_.close();
}

// The program gets one second to end after SIGTERM, then SIGKILL.
LocalConsole::~LocalConsole() {
  if (pid_ > 0 && !wait_exit(0)) {
    kill(pid_, SIGTERM);
    if (!wait_exit(1)) {
      kill(pid_, SIGKILL);
      wait_exit(5);
    }
  }
  // Only once the process has been reaped is nothing left that could still use its clock objects.
  if (faked_clock_ && exit_status_ >= 0) remove_faketime_objects(pid_);
  // The reader is joined before master_ is closed, or it could read from a descriptor number
  // already reused elsewhere.
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) ::close(master_);
}

void LocalConsole::type(const std::string& keys) {
  out_.settle();
  write_all(master_, keys.data(), keys.size());
}

void LocalConsole::press(FKey key) {
  out_.settle();
  auto it = key_sequences().find(key);
  ASSERT_NE(it, key_sequences().end()) << "no terminfo sequence for the key";
  write_all(master_, it->second.data(), it->second.size());
}

// Polls every 10 ms; 0 seconds means a single look. waitpid can collect a process only once, so
// the result is kept in exit_status_ for later calls. A signal counts as 128 plus its number, so
// SIGKILL gives 137. On false, *status is left as it was.
bool LocalConsole::wait_exit(double seconds, int* status) {
  if (exit_status_ < 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int st = 0;
      pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        exit_status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (r < 0 || std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (status) *status = exit_status_;
  return true;
}

// ---- Caller ----

namespace {
// In each row the second column is what this client does and the third what it asks of the board:
// binary and suppressed go-ahead both ways, echo from the board alone. The -1 row ends the table.
const telnet_telopt_t CLIENT_TELOPTS[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};
}  // namespace

namespace {
// Close-on-exec keeps the connection out of the programs started later, which would otherwise hold
// the line open after drop().
int connect_local(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}
}  // namespace

// Retries every 50 ms, as the board may not be listening yet. On timeout it records a test failure
// and still returns a Caller, one without a line, so the result is not null; try_dial() makes one
// attempt and returns null instead.
std::unique_ptr<Caller> Caller::dial(int port, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int fd;
  while ((fd = connect_local(port)) < 0) {
    if (std::chrono::steady_clock::now() >= end) {
      ADD_FAILURE() << "no telnet line on 127.0.0.1:" << port;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::unique_ptr<Caller>(new Caller(fd));
}

std::unique_ptr<Caller> Caller::try_dial(int port) {
  int fd = connect_local(port);
  return fd < 0 ? nullptr : std::unique_ptr<Caller>(new Caller(fd));
}

Caller::Caller(int fd) : fd_(fd) {
  if (fd_ < 0) {
    out_.close();
    return;
  }
  // The pipe must exist before the thread starts, since read_loop() polls it from its first round.
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  telnet_ = telnet_init(CLIENT_TELOPTS, &Caller::telnet_event, 0, this);
  reader_ = std::thread([this] { read_loop(); });
}

// drop() joins the reader first; telnet_ may be freed only when that thread can no longer use it.
Caller::~Caller() {
  drop();
  if (telnet_) telnet_free(telnet_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

// libtelnet calls this from inside telnet_recv and telnet_send, with telnet_lock_ held. A match
// therefore only sets answer_due_, and read_loop() sends the keys once telnet_recv has returned.
// seen_since_ gathers the text, so a prompt split over two reads is still found.
void Caller::telnet_event(telnet_t*, telnet_event_t* ev, void* self) {
  auto* c = static_cast<Caller*>(self);
  if (ev->type == TELNET_EV_DATA) {
    if (!c->answer_shown_.empty()) {
      c->seen_since_.append(ev->data.buffer, ev->data.size);
      if (c->seen_since_.find(c->answer_shown_) != std::string::npos) c->answer_due_ = true;
    }
    c->board_data(std::string_view(ev->data.buffer, ev->data.size));
  }
  if (ev->type == TELNET_EV_SEND) c->send_raw(ev->data.buffer, ev->data.size);
}

namespace {
// What begins every Zmodem send: ZPAD ZPAD ZDLE and the hex header's mark.
const std::string ZMODEM_START = "**\x18" "B";
}  // namespace

// The reader thread, with telnet_lock_ held: what the board sent, decoded.
void Caller::board_data(std::string_view bytes) {
  // While rz runs, all the board's data belongs to it and none reaches the screen.
  if (rz_in_ >= 0) {
    to_rz_.append(bytes);
    return;
  }
  {
    // zmodem_lock_ may be taken while telnet_lock_ is held; the reverse order occurs nowhere and
    // would risk a deadlock.
    std::lock_guard<std::mutex> lock(zmodem_lock_);
    if (zmodem_dir_.empty()) {
      out_.feed(bytes);
      return;
    }
  }
  scanned_.append(bytes);
  const std::size_t at = scanned_.find(ZMODEM_START);
  if (at == std::string::npos) {
    // A tail that may begin the header waits for the next bytes.
    std::size_t keep = std::min(scanned_.size(), ZMODEM_START.size() - 1);
    while (keep > 0 && scanned_.compare(scanned_.size() - keep, keep, ZMODEM_START, 0, keep) != 0) --keep;
    // With "done**" waiting, the last three bytes do not match the start of the header but the
    // last two do: "done" is shown and "**" is kept.
    out_.feed(std::string_view(scanned_).substr(0, scanned_.size() - keep));
    scanned_.erase(0, scanned_.size() - keep);
    return;
  }
  out_.feed(std::string_view(scanned_).substr(0, at));
  {
    std::lock_guard<std::mutex> lock(zmodem_lock_);
    seen_before_ = out_.raw();
  }
  // The header goes to rz as well, since rz has to read it to begin the transfer.
  to_rz_ = scanned_.substr(at);
  scanned_.clear();
  start_rz();
}

void Caller::start_rz() {
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(zmodem_lock_);
    dir = zmodem_dir_;
  }
  int in[2], out[2];
  // dup2 clears close-on-exec on its copies, so rz keeps just its three standard descriptors. If
  // it also inherited the write end of its own input, closing rz_in_ would never give it an end of
  // file.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes for rz";
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_WRONLY);
    // rz stores the files it receives in its current directory.
    if (chdir(dir.c_str()) != 0 || null_fd < 0) _exit(126);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(null_fd, 2);
    execl("/usr/bin/rz", "rz", "-q", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  rz_pid_ = pid;
  rz_in_ = in[1];
  rz_out_ = out[0];
  // Non-blocking, so that the reader thread cannot hang writing to an rz that is itself waiting
  // for its output to be read.
  fcntl(rz_in_, F_SETFL, O_NONBLOCK);
  fcntl(rz_out_, F_SETFL, O_NONBLOCK);
}

// Runs on the reader thread without telnet_lock_, which it takes itself to send. A short write
// leaves the rest in to_rz_ for the next round.
void Caller::rz_io(short in_events, short out_events) {
  char buf[4096];
  if ((in_events & (POLLOUT | POLLERR | POLLHUP)) && rz_in_ >= 0 && !to_rz_.empty()) {
    ssize_t n = ::write(rz_in_, to_rz_.data(), to_rz_.size());
    if (n > 0) to_rz_.erase(0, static_cast<std::size_t>(n));
  }
  if (out_events & (POLLIN | POLLHUP | POLLERR)) {
    ssize_t n = ::read(rz_out_, buf, sizeof buf);
    if (n > 0) {
      std::lock_guard<std::mutex> lock(telnet_lock_);
      // telnet_send doubles each 255 byte in the binary data, which the board would otherwise take
      // for the start of a telnet command.
      telnet_send(telnet_, buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      end_rz();
    }
  }
}

// Called by the reader thread when rz closes its output, or by drop() after that thread has been
// joined, so the rz_ descriptors and rz_pid_ need no lock.
void Caller::end_rz() {
  if (rz_in_ >= 0) ::close(rz_in_);
  if (rz_out_ >= 0) ::close(rz_out_);
  rz_in_ = rz_out_ = -1;
  to_rz_.clear();
  int status = 0;
  if (rz_pid_ > 0 && waitpid(rz_pid_, &status, 0) == rz_pid_) {
    std::lock_guard<std::mutex> lock(zmodem_lock_);
    rz_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  rz_pid_ = -1;
  std::lock_guard<std::mutex> lock(zmodem_lock_);
  // An empty directory sends later data to the screen again; another transfer needs a new
  // receive_zmodem_into().
  zmodem_dir_.clear();
  rz_done_ = true;
  zmodem_cv_.notify_all();
}

// Call this before the board begins to send: the header is looked for only while a directory is
// set.
void Caller::receive_zmodem_into(const std::string& dir) {
  std::lock_guard<std::mutex> lock(zmodem_lock_);
  zmodem_dir_ = dir;
  rz_done_ = false;
  rz_status_ = -1;
}

// Returns at once when the transfer is already over. On timeout it returns false and leaves
// *status alone; a status of -1 means that no exit code of rz was collected.
bool Caller::zmodem_done(double seconds, int* status) {
  std::unique_lock<std::mutex> lock(zmodem_lock_);
  bool done = zmodem_cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return rz_done_; });
  if (done && status) *status = rz_status_;
  return done;
}

std::string Caller::seen_before_zmodem() const {
  std::lock_guard<std::mutex> lock(zmodem_lock_);
  return seen_before_;
}

// Adds the bytes waiting unread on this side to those still queued on the board's side. The second
// figure can be had because both ends are on this machine.
std::size_t Caller::bytes_on_the_way() const {
  sockaddr_in mine{}, board{};
  socklen_t len = sizeof mine;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&mine), &len) != 0) return 0;
  len = sizeof board;
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&board), &len) != 0) return 0;
  int unread = 0;
  if (ioctl(fd_, FIONREAD, &unread) != 0) unread = 0;
  // The board's end of the connection in the kernel's table: its send queue.
  char local[32], remote[32];
  std::snprintf(local, sizeof local, "%08X:%04X", board.sin_addr.s_addr, ntohs(board.sin_port));
  std::snprintf(remote, sizeof remote, "%08X:%04X", mine.sin_addr.s_addr, ntohs(mine.sin_port));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string number, from, to, state, queues;
    // The fifth word is the send and receive queue in hex: "00000400:00000000" means 1024 bytes
    // still to be sent.
    words >> number >> from >> to >> state >> queues;
    if (from == local && to == remote)
      return static_cast<std::size_t>(unread) + std::stoul(queues.substr(0, queues.find(':')), nullptr, 16);
  }
  return static_cast<std::size_t>(unread);
}

// The flag is set before the wake-up, so the reader sees it when it next builds its poll list.
// From then on the board's output backs up in the socket buffers.
void Caller::hold_reading() {
  held_ = true;
  wake_reader('h');
}

void Caller::resume_reading() {
  held_ = false;
  wake_reader('r');
}

void Caller::wake_reader(char why) {
  if (wake_[1] >= 0) (void)!::write(wake_[1], &why, 1);
}

void Caller::send_raw(const char* data, std::size_t size) {
  while (fd_ >= 0 && size > 0) {
    // MSG_NOSIGNAL turns a write to a closed line into an error; a SIGPIPE would end the whole
    // test program.
    ssize_t n = send(fd_, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Caller::read_loop() {
  char buf[4096];
  for (;;) {
    // Rebuilt each round because the hold flag and the rz descriptors change. poll skips negative
    // descriptors, and rz_in_ is listed only while bytes wait for it, or a writable pipe would
    // keep the loop spinning.
    pollfd p[4] = {{held_ ? -1 : fd_, POLLIN, 0},
                   {wake_[0], POLLIN, 0},
                   {rz_out_, POLLIN, 0},
                   {to_rz_.empty() ? -1 : rz_in_, POLLOUT, 0}};
    if (poll(p, 4, -1) < 0 && errno != EINTR) break;
    if (p[1].revents) {
      char why = 'x';
      if (::read(wake_[0], &why, 1) != 1 || why == 'x') break;
      // Goes round again before touching the socket, so that a hold takes effect before anything
      // more is read.
      continue;
    }
    if (p[2].revents || p[3].revents) rz_io(p[3].revents, p[2].revents);
    if (!p[0].revents) continue;
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the board hung up
    std::lock_guard<std::mutex> lock(telnet_lock_);
    telnet_recv(telnet_, buf, static_cast<std::size_t>(n));
    // Sent straight from the reader, without waiting for quiet output, and only once for each
    // answer_when().
    if (answer_due_) {
      telnet_send(telnet_, answer_keys_.data(), answer_keys_.size());
      answer_due_ = false;
      answer_shown_.clear();
      seen_since_.clear();
    }
  }
  out_.close();
}

void Caller::send_now(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(telnet_lock_);
  if (telnet_ && fd_ >= 0) telnet_send(telnet_, bytes.data(), bytes.size());
}

// Only data that arrives after this call counts, not text already on the screen. The match is on
// the bytes as sent, so a colour sequence inside the text prevents it. An empty `shown` turns the
// answer off.
void Caller::answer_when(const std::string& shown, const std::string& keys) {
  std::lock_guard<std::mutex> lock(telnet_lock_);
  answer_shown_ = shown;
  answer_keys_ = keys;
  seen_since_.clear();
  answer_due_ = false;
}

void Caller::type(const std::string& keys) {
  // Waits without telnet_lock_, which the reader needs to deliver the very output being waited
  // for.
  out_.settle();
  send_now(keys);
}

// The reader is stopped before anything it uses is taken away: first the thread, then a running
// rz, then the socket. A second call returns at once because fd_ is -1.
void Caller::drop() {
  if (fd_ < 0) return;
  wake_reader('x');
  if (reader_.joinable()) reader_.join();
  if (rz_pid_ > 0) {
    ::kill(rz_pid_, SIGKILL);
    end_rz();
  }
  std::lock_guard<std::mutex> lock(telnet_lock_);
  ::close(fd_);
  fd_ = -1;
  out_.close();
}

}  // namespace tw::e2e
