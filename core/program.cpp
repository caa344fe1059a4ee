#include "core/program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "core/config_items.h"
#include "core/control.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/text_util.h"
#include "platform/board_files.h"
#include "platform/process.h"

namespace tw {

void hand_over(Session&, const Text& program) {
  throw HandOverTransfer(program, HandoverKind::HANDOVER_KEEP_STATE);
}

void start_fresh(Session&, const Text& program) {
  throw HandOverTransfer(program, HandoverKind::HANDOVER_FRESH_START);
}

// ---- program names --------------------------------------------------------

namespace {

// "C:\BOARD\TARNWAVE.EXE" -> "TARNWAVE": the board names programs with or
// without a directory and ".EXE"; only the name counts, and the file is
// always looked for in the board directory.
Text program_stem(const Text& program) {
  Text name = program;
  auto cut = name.find_last_of("\\/");
  if (cut != Text::npos) name.erase(0, cut + 1);
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  Text upper = upper_case_text(name);
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) name.resize(name.size() - 4);
  return name;
}

bool regular_file(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string resolve_program(const Session& s, const Text& program) {
  Text stem = program_stem(program);
  if (stem.empty() || stem == "." || stem == "..") return {};
  const Text& dir = board_dir(s.st);
  Text base = dir.empty() ? Text(".") : dir;
  for (const Text& name : {stem, stem + ".EXE"}) {
    std::string path = files::resolve(base + "\\" + name);
    if (regular_file(path)) return path;
  }
  return {};
}

bool program_exists(const Session& s, const Text& program) {
  std::string path = resolve_program(s, program);
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// ---- the state in bytes ---------------------------------------------------
//
// A header (magic, format version, a fingerprint of the field list) and
// then every field in declaration order: integers as 4 bytes, reals as the
// 8 bytes of the double, texts as a 4-byte length and the bytes, lists
// element by element; all little-endian. Programs built from another field
// list refuse the state instead of misreading it.

namespace {

constexpr char kStateMagic[8] = {'T', 'W', 'S', 'T', 'A', 'T', 'E', '1'};
constexpr std::uint32_t kStateVersion = 1;

void describe(std::string& d, const int&) { d += 'i'; }
void describe(std::string& d, const double&) { d += 'r'; }
void describe(std::string& d, const Text&) { d += 't'; }
template <class T, std::size_t N> void describe(std::string& d, const std::array<T, N>&) {
  d += '[' + std::to_string(N);
  describe(d, T{});
  d += ']';
}

std::uint64_t layout_fingerprint() {
  static const std::uint64_t value = [] {
    SessionState probe;
    std::string d;
    visit_fields(probe, [&d](const char* name, const auto& field) {
      d += name;
      d += ':';
      describe(d, field);
      d += ';';
    });
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (unsigned char c : d) {
      h ^= c;
      h *= 1099511628211ULL;
    }
    return h;
  }();
  return value;
}

struct Writer {
  std::string out;
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void put(const int& v) { u32(static_cast<std::uint32_t>(v)); }
  void put(const double& v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
  }
  void put(const Text& t) {
    u32(static_cast<std::uint32_t>(t.size()));
    out += t;
  }
  template <class T, std::size_t N> void put(const std::array<T, N>& a) {
    for (const T& e : a) put(e);
  }
};

struct Reader {
  std::string_view in;
  std::size_t at = 0;
  bool ok = true;
  bool take(std::size_t n) {
    if (!ok || in.size() - at < n) return ok = false;
    return true;
  }
  std::uint32_t u32() {
    if (!take(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at++])) << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    if (!take(8)) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at++])) << (8 * i);
    return v;
  }
  void get(int& v) { v = static_cast<int>(u32()); }
  void get(double& v) {
    std::uint64_t bits = u64();
    std::memcpy(&v, &bits, sizeof v);
  }
  void get(Text& t) {
    std::uint32_t n = u32();
    if (!take(n)) return;
    t.assign(in.substr(at, n));
    at += n;
  }
  template <class T, std::size_t N> void get(std::array<T, N>& a) {
    for (T& e : a) get(e);
  }
  bool magic(const char (&m)[8]) {
    if (!take(8) || in.substr(at, 8) != std::string_view(m, 8)) return ok = false;
    at += 8;
    return true;
  }
};

}  // namespace

std::string serialize_state(const SessionState& st) {
  Writer w;
  w.out.append(kStateMagic, 8);
  w.u32(kStateVersion);
  w.u64(layout_fingerprint());
  visit_fields(st, [&w](const char*, const auto& field) { w.put(field); });
  return std::move(w.out);
}

namespace {

bool read_state(std::string_view bytes, SessionState& st) {
  Reader r{bytes};
  if (!r.magic(kStateMagic) || r.u32() != kStateVersion || r.u64() != layout_fingerprint()) return false;
  auto fresh = std::make_unique<SessionState>();
  visit_fields(*fresh, [&r](const char*, auto& field) { r.get(field); });
  if (!r.ok || r.at != bytes.size()) return false;
  st = std::move(*fresh);
  return true;
}

}  // namespace

bool deserialize_state(const std::string& bytes, SessionState& st) { return read_state(bytes, st); }

// ---- the hand-over --------------------------------------------------------
//
// The sender writes the state and what the line needs into a sealed memfd,
// names it in HANDOVER_ENV and execs; the receiver checks that the
// descriptor is such a memfd, reads it, closes it and removes the variable.

namespace {

constexpr char kHandoverMagic[8] = {'T', 'W', 'H', 'A', 'N', 'D', 'O', '1'};
constexpr const char* kMemfdName = "tarnwave-state";

// The line's descriptor and text, then the state's bytes to the end.
std::string handover_payload(const SessionState& st, int line_fd, const std::string& line_info) {
  Writer w;
  w.out.append(kHandoverMagic, 8);
  w.put(line_fd);
  w.put(line_info);
  w.out += serialize_state(st);
  return std::move(w.out);
}

int write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// -1 with errno set on failure. Close-on-exec until exec_program keeps it.
int state_memfd(const std::string& payload) {
  int fd = memfd_create(kMemfdName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (int err = write_all(fd, payload)) {
    ::close(fd);
    errno = err;
    return -1;
  }
  (void)fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

struct Handed {
  std::unique_ptr<SessionState> state;  // null: nothing handed over
  int line_fd = -1;
  std::string line_info;
  std::string problem;  // why a hand-over's state was refused
};

bool our_memfd(int fd) {
  char link[128] = {};
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
  std::string want = std::string("/memfd:") + kMemfdName;
  if (n < 0 || std::string(link, static_cast<std::size_t>(n)).compare(0, want.size(), want) != 0) return false;
  int seals = fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & F_SEAL_WRITE);
}

Handed take_handed_state() {
  Handed h;
  const char* value = std::getenv(HANDOVER_ENV);
  if (!value) return h;
  std::string text = value;
  unsetenv(HANDOVER_ENV);
  int fd = -1;
  if (!text.empty() && text.size() < 8 && text.find_first_not_of("0123456789") == std::string::npos)
    fd = std::atoi(text.c_str());
  if (fd < 3 || !our_memfd(fd)) {
    h.problem = "the hand-over names no state";
    return h;
  }
  // The memfd is sealed: its size is the payload's.
  struct stat st_fd{};
  std::string payload;
  if (fstat(fd, &st_fd) == 0 && st_fd.st_size > 0) payload.resize(static_cast<std::size_t>(st_fd.st_size));
  std::size_t got = 0;
  while (got < payload.size()) {
    ssize_t n = ::pread(fd, payload.data() + got, payload.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  payload.resize(got);
  ::close(fd);
  Reader r{payload};
  int line_fd = -1;
  std::string info;
  if (r.magic(kHandoverMagic)) {
    r.get(line_fd);
    r.get(info);
  }
  auto st = std::make_unique<SessionState>();
  if (!r.ok || !read_state(std::string_view(payload).substr(r.at), *st)) {
    h.problem = "the state handed over is of another version of the board";
    // Without its state the line is no use to this program.
    if (r.ok && line_fd > 2) ::close(line_fd);
    return h;
  }
  h.state = std::move(st);
  h.line_fd = line_fd;
  h.line_info = std::move(info);
  return h;
}

// Execs the target of a hand-over; returns only when that failed, with
// the errno.
int perform_hand_over(Session& s, const HandOverTransfer& t, const ExecFunction& exec) {
  std::string path = resolve_program(s, t.program);
  if (path.empty()) return ENOENT;
  std::vector<int> keep;
  int memfd = -1;
  if (t.kind == HandoverKind::HANDOVER_KEEP_STATE) {
    int line_fd = s.line.handover_fd();
    memfd = state_memfd(handover_payload(s.st, line_fd, s.line.handover_info()));
    if (memfd < 0) return errno;
    keep.push_back(memfd);
    if (line_fd >= 0) keep.push_back(line_fd);
    setenv(HANDOVER_ENV, std::to_string(memfd).c_str(), 1);
  } else {
    s.line.close();
    unsetenv(HANDOVER_ENV);
  }
  std::fflush(nullptr);
  s.console.restore();
  int err = exec(path, {upper_case_text(program_stem(t.program))}, keep);
  unsetenv(HANDOVER_ENV);
  if (memfd >= 0) ::close(memfd);
  return err ? err : ENOEXEC;
}

bool is_tarnwave(const Text& program) { return upper_case_text(program_stem(program)) == "TARNWAVE"; }

}  // namespace

// ---- the program's start and its loop ----------------------------------

void start_program(Session& s, const char* program_name, const ProgramHooks&) {
  s.console.set_size(80, 25);  // text mode, page 0
  s.program_name = program_name;
  // The trap unwinds to the program's loop top, or to run_program_loop,
  // which runs the program's main-menu point there: never on top of the
  // routine that failed.
  s.main_menu_point = [](Session&) { throw ResumeMenuTransfer{}; };
}

int run_program_loop(Session& s, const ProgramHooks& hooks, const ExecFunction& exec) {
  auto menu_point = [&s, &hooks] {
    if (hooks.main_menu_point)
      hooks.main_menu_point(s);
    else
      hooks.body(s);
  };
  std::function<void()> next = [&s, &hooks] { hooks.body(s); };
  bool hanging_up = false;
  int quick_failures = 0;
  double last_failure = -1e9;

  for (;;) {
    try {
      next();
      return 0;
    } catch (const HandOverTransfer& t) {
      int err = perform_hand_over(s, t, exec);
      // Still here: the exec failed. It never falls back into the code
      // that asked for it.
      int number = files::board_error_from_errno(err);
      (void)append_error_log(s, number);
      if (t.kind == HandoverKind::HANDOVER_FRESH_START) {
        if (is_tarnwave(t.program) || s.program_name == "TARNWAVE") {
          // TARNWAVE itself, or a program it starts between calls: the
          // board cannot go on.
          s.console.write("\r\n" + upper_case_text(program_stem(t.program)) + " could not be started: " +
                          std::strerror(err) + "\r\n");
          s.console.restore();
          return 1;
        }
        next = [&s] { start_fresh(s, "TARNWAVE.EXE"); };  // the call is over anyway
        continue;
      }
      double now = s.clock.monotonic();
      quick_failures = now - last_failure < 1.0 ? quick_failures + 1 : 1;
      last_failure = now;
      // TARNWAVE's caller has no menu to go back to, and a menu point that
      // fails at once again would go round for ever: the call ends.
      if (s.program_name == "TARNWAVE" || hanging_up || quick_failures >= 3) {
        next = [] { throw HangUpTransfer(HangUpEntry::ModemHangUp); };
        continue;
      }
      next = menu_point;
    } catch (const HangUpTransfer& h) {
      if (hanging_up) {
        next = [&s] { start_fresh(s, "TARNWAVE.EXE"); };
        continue;
      }
      hanging_up = true;
      HangUpEntry entry = h.entry;
      next = [&s, entry] { run_hang_up_sequence(s, entry); };
    } catch (const ShutdownTransfer&) {
      s.line.close();
      s.console.restore();
      return 0;
    } catch (const ResumeMenuTransfer&) {
      next = menu_point;
    } catch (const BoardError& e) {
      int number = e.number;
      next = [&s, number, menu_point] {
        // The failed operation is gone: whatever the trap says, the
        // program goes on from its main-menu point.
        handle_system_error(s, number);
        menu_point();
      };
    } catch (const std::exception&) {
      // An unexpected failure of the run-time: the trap's fatal path.
      next = [&s] { handle_system_error(s, ERR_INTERNAL); };
    }
  }
}

int run_board_program(int, char**, const char* program_name, const ProgramHooks& hooks) {
  // The line is a socket or a device: a caller gone shows as an error.
  signal(SIGPIPE, SIG_IGN);
  Handed handed = take_handed_state();
  std::unique_ptr<SerialLine> line = take_up_line(handed.line_fd, handed.line_info);
  Session s(system_clock(), local_console(), *line);
  if (handed.state) s.st = std::move(*handed.state);
  start_program(s, program_name, hooks);
  if (!handed.problem.empty())
    s.console.write(Text(program_name) + ": " + handed.problem + "; starting without it.\r\n");
  return run_program_loop(s, hooks, proc::exec_program);
}

}  // namespace tw
