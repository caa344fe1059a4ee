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
#include "core/sysop_keys.h"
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
constexpr std::size_t kStateHeader = 8 + 4 + 8;

// A fingerprint of the field list (names, kinds and list lengths), worked
// out by the compiler.
constexpr std::uint64_t fnv(std::uint64_t h, const char* text) {
  for (; *text; ++text) {
    h ^= static_cast<unsigned char>(*text);
    h *= 1099511628211ULL;
  }
  return h;
}
constexpr std::uint64_t fnv(std::uint64_t h, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) {
    h ^= (n >> (8 * i)) & 0xFF;
    h *= 1099511628211ULL;
  }
  return h;
}
template <class T> struct Kind;
template <> struct Kind<int> {
  static constexpr std::uint64_t mix(std::uint64_t h) { return fnv(h, "i"); }
};
template <> struct Kind<double> {
  static constexpr std::uint64_t mix(std::uint64_t h) { return fnv(h, "r"); }
};
template <> struct Kind<Text> {
  static constexpr std::uint64_t mix(std::uint64_t h) { return fnv(h, "t"); }
};
template <class T, std::size_t N> struct Kind<std::array<T, N>> {
  static constexpr std::uint64_t mix(std::uint64_t h) { return Kind<T>::mix(fnv(fnv(h, "["), N)); }
};

constexpr std::uint64_t kLayoutFingerprint = [] {
  std::uint64_t h = 1469598103934665603ULL;
#define TW_MIX_FIELD(type, name) h = Kind<type>::mix(fnv(h, #name ":"));
  SESSION_STATE_FIELDS(TW_MIX_FIELD)
#undef TW_MIX_FIELD
  return h;
}();

std::uint64_t layout_fingerprint() { return kLayoutFingerprint; }

// The bytes a field takes.
std::size_t size_of(const int&) { return 4; }
std::size_t size_of(const double&) { return 8; }
std::size_t size_of(const Text& t) { return 4 + t.size(); }
template <class T, std::size_t N> std::size_t size_of(const std::array<T, N>& a) {
  std::size_t n = 0;
  for (const T& e : a) n += size_of(e);
  return n;
}

std::size_t state_size(const SessionState& st) {
  std::size_t n = kStateHeader;
  visit_fields(st, [&n](const char*, const auto& field) { n += size_of(field); });
  return n;
}

// Writes into memory already sized for it (state_size).
struct Writer {
  char* p;
  void bytes(const void* b, std::size_t n) {
    std::memcpy(p, b, n);
    p += n;
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) *p++ = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  void put(const int& v) { u32(static_cast<std::uint32_t>(v)); }
  void put(const double& v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
  }
  void put(const Text& t) {
    u32(static_cast<std::uint32_t>(t.size()));
    bytes(t.data(), t.size());
  }
  template <class T, std::size_t N> void put(const std::array<T, N>& a) {
    for (const T& e : a) put(e);
  }
};

void write_state(Writer& w, const SessionState& st) {
  w.bytes(kStateMagic, 8);
  w.u32(kStateVersion);
  w.u64(layout_fingerprint());
  visit_fields(st, [&w](const char*, const auto& field) { w.put(field); });
}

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

// Reads the state's bytes into st, field by field; false (st then holds
// part of them) when they are not a whole state of this layout.
bool read_state_into(std::string_view bytes, SessionState& st) {
  Reader r{bytes};
  if (!r.magic(kStateMagic) || r.u32() != kStateVersion || r.u64() != layout_fingerprint()) return false;
  visit_fields(st, [&r](const char*, auto& field) { r.get(field); });
  return r.ok && r.at == bytes.size();
}

}  // namespace

std::string serialize_state(const SessionState& st) {
  std::string out(state_size(st), '\0');
  Writer w{out.data()};
  write_state(w, st);
  return out;
}

bool deserialize_state(const std::string& bytes, SessionState& st) {
  auto fresh = std::make_unique<SessionState>();
  if (!read_state_into(bytes, *fresh)) return false;
  st = std::move(*fresh);
  return true;
}

// ---- the hand-over --------------------------------------------------------
//
// The sender writes the line's descriptor and text and then the state into
// a sealed memfd, names it in HANDOVER_ENV and execs; the receiver checks
// that the descriptor is such a memfd, maps it, closes it and removes the
// variable. Both sides map the memfd whole, so the state's bytes are
// written and read in place, without copies or page faults one by one.

namespace {

constexpr char kHandoverMagic[8] = {'T', 'W', 'H', 'A', 'N', 'D', 'O', '1'};
constexpr const char* kMemfdName = "tarnwave-state";

// -1 with errno set on failure. Close-on-exec until exec_program keeps it.
int state_memfd(const SessionState& st, int line_fd, const std::string& line_info) {
  std::size_t size = 8 + 4 + 4 + line_info.size() + state_size(st);
  int fd = memfd_create(kMemfdName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  void* map = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(size)) == 0)
    map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  Writer w{static_cast<char*>(map)};
  w.bytes(kHandoverMagic, 8);
  w.put(line_fd);
  w.put(line_info);
  write_state(w, st);
  munmap(map, size);
  (void)fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

// Only a memfd has seals: one sealed against writing is what a sender
// leaves, and nobody can change it afterwards.
bool our_memfd(int fd) {
  int seals = fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & F_SEAL_WRITE) && (seals & F_SEAL_SEAL);
}

// What the program before this one handed over, mapped.
class Handed {
 public:
  Handed() {
    const char* value = std::getenv(HANDOVER_ENV);
    if (!value) return;
    std::string text = value;
    unsetenv(HANDOVER_ENV);
    int fd = -1;
    if (!text.empty() && text.size() < 8 && text.find_first_not_of("0123456789") == std::string::npos)
      fd = std::atoi(text.c_str());
    if (fd < 3 || !our_memfd(fd)) {
      problem = "the hand-over names no state";
      return;
    }
    struct stat st{};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      size_ = static_cast<std::size_t>(st.st_size);
      map_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    ::close(fd);
    if (map_ == MAP_FAILED) {
      problem = "the state handed over cannot be read";
      return;
    }
    Reader r{bytes()};
    if (r.magic(kHandoverMagic)) {
      r.get(line_fd);
      r.get(line_info);
    }
    if (!r.ok) {
      problem = "the state handed over is of another version of the board";
      line_fd = -1;
      return;
    }
    state_at_ = r.at;
  }
  ~Handed() {
    if (map_ != MAP_FAILED) munmap(map_, size_);
  }
  Handed(const Handed&) = delete;
  Handed& operator=(const Handed&) = delete;

  // Fills st (an empty state) with the state handed over; on a refusal st
  // is empty again and the line is given up.
  void take_state(SessionState& st) {
    if (map_ == MAP_FAILED || !problem.empty()) return;
    if (!read_state_into(bytes().substr(state_at_), st)) {
      st = SessionState{};
      problem = "the state handed over is of another version of the board";
    }
  }

  int line_fd = -1;
  std::string line_info;
  std::string problem;  // why a hand-over's state was refused

 private:
  std::string_view bytes() const { return {static_cast<const char*>(map_), size_}; }
  void* map_ = MAP_FAILED;
  std::size_t size_ = 0;
  std::size_t state_at_ = 0;
};

// Execs the target of a hand-over; returns only when that failed, with
// the errno.
int perform_hand_over(Session& s, const HandOverTransfer& t, const ExecFunction& exec) {
  std::string path = resolve_program(s, t.program);
  if (path.empty()) return ENOENT;
  std::vector<int> keep;
  int memfd = -1;
  if (t.kind == HandoverKind::HANDOVER_KEEP_STATE) {
    int line_fd = s.line.handover_fd();
    memfd = state_memfd(s.st, line_fd, s.line.handover_info());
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
  // The sysop's function keys work at every prompt of every program.
  s.sysop_key = handle_sysop_key;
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
  auto handed = std::make_unique<Handed>();
  std::unique_ptr<SerialLine> line = take_up_line(handed->line_fd, handed->line_info);
  auto s = std::make_unique<Session>(system_clock(), local_console(), *line);
  handed->take_state(s->st);
  std::string problem = handed->problem;
  // Without its state the line is no use to this program.
  if (!problem.empty() && handed->line_fd >= 0) line->close();
  handed.reset();
  start_program(*s, program_name, hooks);
  if (!problem.empty()) s->console.write(Text(program_name) + ": " + problem + "; starting without it.\r\n");
  return run_program_loop(*s, hooks, proc::exec_program);
}

}  // namespace tw
