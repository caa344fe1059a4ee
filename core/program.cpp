#include "core/program.h"

#include <fcntl.h>
#include <malloc.h>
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
#include <vector>

#include "core/config_items.h"
#include "core/control.h"
#include "core/display.h"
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

void start_fresh(Session&, const Text& program, std::vector<Text> args) {
  throw HandOverTransfer(program, HandoverKind::HANDOVER_FRESH_START, std::move(args));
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

}  // namespace

std::string resolve_program(const Session& s, const Text& program) {
  Text stem = program_stem(program);
  if (stem.empty() || stem == "." || stem == "..") return {};
  const Text& dir = board_dir(s.st);
  Text base = dir.empty() ? Text(".") : dir;
  for (const Text& name : {stem, stem + ".EXE"}) {
    std::string path = files::resolve(base + "\\" + name);
    if (files::file_status(path).kind == files::FileStatus::Regular) return path;
  }
  return {};
}

bool program_exists(const Session& s, const Text& program) {
  std::string path = resolve_program(s, program);
  return !path.empty() && files::open_error(path, ERR_PATH_ACCESS) == 0;
}

// ---- the state in bytes ---------------------------------------------------
//
// A header (magic, format version, a fingerprint of the field list), then
// the fixed part: every field in declaration order, integers as 4 bytes,
// reals as the 8 bytes of the double, texts as their 4-byte length, lists
// element by element; then the bytes of every text, in the same order; all
// little-endian. The fixed part has one size for a field list, so a
// receiver learns from it alone how much heap the texts will take.
// Programs built from another field list refuse the state instead of
// misreading it.

namespace {

constexpr char kStateMagic[8] = {'T', 'W', 'S', 'T', 'A', 'T', 'E', '2'};
constexpr std::uint32_t kStateVersion = 2;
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
// Per kind: its mark in the fingerprint and the bytes it takes in the
// fixed part.
template <class T> struct Kind;
template <> struct Kind<int> {
  static constexpr std::size_t fixed = 4;
  static constexpr std::uint64_t mix(std::uint64_t h) { return fnv(h, "i"); }
};
template <> struct Kind<double> {
  static constexpr std::size_t fixed = 8;
  static constexpr std::uint64_t mix(std::uint64_t h) { return fnv(h, "r"); }
};
template <> struct Kind<Text> {
  static constexpr std::size_t fixed = 4;
  static constexpr std::uint64_t mix(std::uint64_t h) { return fnv(h, "t"); }
};
template <class T, std::size_t N> struct Kind<std::array<T, N>> {
  static constexpr std::size_t fixed = N * Kind<T>::fixed;
  static constexpr std::uint64_t mix(std::uint64_t h) { return Kind<T>::mix(fnv(fnv(h, "["), N)); }
};

constexpr std::uint64_t kLayoutFingerprint = [] {
  std::uint64_t h = 1469598103934665603ULL;
#define TW_MIX_FIELD(type, name) h = Kind<type>::mix(fnv(h, #name ":"));
  SESSION_STATE_FIELDS(TW_MIX_FIELD)
#undef TW_MIX_FIELD
  return h;
}();

// The header and the fixed part together.
constexpr std::size_t kStateFixed = kStateHeader
#define TW_FIXED_SIZE(type, name) +Kind<type>::fixed
    SESSION_STATE_FIELDS(TW_FIXED_SIZE)
#undef TW_FIXED_SIZE
    ;

std::uint64_t layout_fingerprint() { return kLayoutFingerprint; }

std::size_t text_bytes(const Text& t) { return t.size(); }
std::size_t text_bytes(const int&) { return 0; }
std::size_t text_bytes(const double&) { return 0; }
template <class T, std::size_t N> std::size_t text_bytes(const std::array<T, N>& a) {
  std::size_t n = 0;
  for (const T& e : a) n += text_bytes(e);
  return n;
}

std::size_t state_size(const SessionState& st) {
  std::size_t n = kStateFixed;
  visit_fields(st, [&n](const char*, const auto& field) { n += text_bytes(field); });
  return n;
}

void put_u32(char*& p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u64(char*& p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) *p++ = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes every field in order: its fixed bytes at p, a text's own bytes
// at texts.
struct StateWriter {
  char* p;
  char* texts;
  void put(const int& v) { put_u32(p, static_cast<std::uint32_t>(v)); }
  void put(const double& v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_u64(p, bits);
  }
  void put(const Text& t) {
    put_u32(p, static_cast<std::uint32_t>(t.size()));
    std::memcpy(texts, t.data(), t.size());
    texts += t.size();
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
  bool magic(const char (&m)[8]) {
    if (!take(8) || in.substr(at, 8) != std::string_view(m, 8)) return ok = false;
    at += 8;
    return true;
  }
};

// The header: a state of this layout?
bool read_header(Reader& r) {
  return r.magic(kStateMagic) && r.u32() == kStateVersion && r.u64() == layout_fingerprint();
}

// Reads every field in order: its fixed bytes from r, a text's own bytes
// from texts.
struct StateReader {
  Reader r;
  std::string_view texts;
  void get(int& v) { v = static_cast<int>(r.u32()); }
  void get(double& v) {
    std::uint64_t bits = r.u64();
    std::memcpy(&v, &bits, sizeof v);
  }
  void get(Text& t) {
    std::uint32_t n = r.u32();
    if (!r.ok || n > texts.size()) {
      r.ok = false;
      return;
    }
    t.assign(texts.substr(0, n));
    texts.remove_prefix(n);
  }
  template <class T, std::size_t N> void get(std::array<T, N>& a) {
    for (T& e : a) get(e);
  }
};

// The heap a state's texts will take, from its fixed part alone: a block
// (with its header, in steps of 16) for each text longer than a string
// holds by itself. 0 for bytes that are not a state of this layout.
struct HeapCount {
  std::size_t heap = 0;
  std::size_t texts = 0;  // the texts' lengths added up
};
template <class T> struct TextHeap;
template <> struct TextHeap<int> {
  static void add(Reader& r, HeapCount&) { (void)r.u32(); }
};
template <> struct TextHeap<double> {
  static void add(Reader& r, HeapCount&) { (void)r.u64(); }
};
template <> struct TextHeap<Text> {
  static void add(Reader& r, HeapCount& c) {
    static const std::size_t held = Text().capacity();
    std::size_t n = r.u32();
    c.texts += n;
    if (n > held) c.heap += (n + 1 + 8 + 15) & ~std::size_t{15};
  }
};
template <class T, std::size_t N> struct TextHeap<std::array<T, N>> {
  static void add(Reader& r, HeapCount& c) {
    for (std::size_t i = 0; i < N; ++i) TextHeap<T>::add(r, c);
  }
};

std::size_t heap_for_texts(std::string_view state) {
  Reader r{state.substr(0, kStateFixed)};
  if (!read_header(r)) return 0;
  HeapCount c;
#define TW_TEXT_HEAP(type, name) TextHeap<type>::add(r, c);
  SESSION_STATE_FIELDS(TW_TEXT_HEAP)
#undef TW_TEXT_HEAP
  // Lengths that the bytes do not bear out make no heap (read_state then
  // refuses them).
  return r.ok && state.size() == kStateFixed + c.texts ? c.heap : 0;
}

// Writes the whole state (state_size bytes) at p.
void write_state(char* p, const SessionState& st) {
  StateWriter w{p, p + kStateFixed};
  std::memcpy(w.p, kStateMagic, 8);
  w.p += 8;
  put_u32(w.p, kStateVersion);
  put_u64(w.p, layout_fingerprint());
  visit_fields(st, [&w](const char*, const auto& field) { w.put(field); });
}

// Reads a whole state from its bytes into st (an empty state); false (st
// then holds part of it) when they are not exactly a state of this layout.
bool read_state(std::string_view bytes, SessionState& st) {
  if (bytes.size() < kStateFixed) return false;
  StateReader f{Reader{bytes.substr(0, kStateFixed)}, bytes.substr(kStateFixed)};
  if (!read_header(f.r)) return false;
  visit_fields(st, [&f](const char*, auto& field) { f.get(field); });
  return f.r.ok && f.texts.empty();
}

}  // namespace

std::string serialize_state(const SessionState& st) {
  std::string out(state_size(st), '\0');
  write_state(out.data(), st);
  return out;
}

bool deserialize_state(const std::string& bytes, SessionState& st) {
  auto fresh = std::make_unique<SessionState>();
  if (!read_state(bytes, *fresh)) return false;
  st = std::move(*fresh);
  return true;
}

// ---- the hand-over --------------------------------------------------------
//
// The sender writes the line's descriptor and text and then the state into
// a memfd, names it in HANDOVER_ENV and execs; the receiver checks that the
// descriptor is such a memfd, maps it, takes the state out and removes the
// variable. The memfd then stays with the receiver (close-on-exec) and
// carries its state on at its own hand-over, so the memory for the state
// is found once a call, not at every hop.

namespace {

constexpr char kHandoverMagic[8] = {'T', 'W', 'H', 'A', 'N', 'D', 'O', '2'};
constexpr std::size_t kHandoverHead = 8 + 4 + 4;
constexpr const char* kMemfdName = "tarnwave-state";

// The memfd the state came in, kept for the next hand-over; -1 if none.
int carrier_fd = -1;

// A memfd made for the state has sealing allowed and no seal set: no other
// kind of descriptor (a file, a pipe, a socket, a sealed memfd) looks so.
bool our_memfd(int fd) { return fcntl(fd, F_GET_SEALS) == 0; }

// The memfd holding the state, ready for exec_program to keep; -1 with
// errno set on failure (the carrier is then given up).
int state_memfd(const SessionState& st, int line_fd, const std::string& line_info) {
  int fd = carrier_fd;
  carrier_fd = -1;
  if (fd < 0) fd = memfd_create(kMemfdName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t size = kHandoverHead + line_info.size() + state_size(st);
  void* map = MAP_FAILED;
  // Cut or grown from what the last state took.
  if (ftruncate(fd, static_cast<off_t>(size)) == 0)
    map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  char* p = static_cast<char*>(map);
  std::memcpy(p, kHandoverMagic, 8);
  p += 8;
  put_u32(p, static_cast<std::uint32_t>(line_fd));
  put_u32(p, static_cast<std::uint32_t>(line_info.size()));
  std::memcpy(p, line_info.data(), line_info.size());
  write_state(p + line_info.size(), st);
  munmap(map, size);
  return fd;
}

// The session and the texts of its state take a big block and a thousand
// small ones at the top of the heap: their pages are made in one call, not
// in one page fault each.
// (run_board_program keeps blocks of this size off mmap and keeps the
// heap from shrinking back.)
void prepare_heap(std::size_t want) {
  auto* block = static_cast<char*>(std::malloc(want));
  if (!block) return;
  std::uintptr_t page = 4096, at = reinterpret_cast<std::uintptr_t>(block);
  std::uintptr_t from = (at + page - 1) & ~(page - 1), to = (at + want) & ~(page - 1);
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  std::free(block);
}

// What the program before this one handed over.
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
    fd_ = fd;
    struct stat st{};
    if (fstat(fd_, &st) == 0 && st.st_size > 0) {
      size_ = static_cast<std::size_t>(st.st_size);
      map_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
    }
    if (map_ == MAP_FAILED) {
      problem = "the state handed over cannot be read";
      return;
    }
    Reader r{bytes()};
    int fd_given = -1;
    std::uint32_t info_size = 0;
    if (r.magic(kHandoverMagic)) {
      fd_given = static_cast<int>(r.u32());
      info_size = r.u32();
    }
    if (!r.ok || !r.take(info_size)) {
      problem = "the state handed over is of another version of the board";
      return;
    }
    line_fd = fd_given;
    line_info.assign(bytes().substr(r.at, info_size));
    state_at_ = r.at + info_size;
  }
  ~Handed() {
    if (map_ != MAP_FAILED) munmap(map_, size_);
    if (fd_ >= 0) ::close(fd_);
  }
  Handed(const Handed&) = delete;
  Handed& operator=(const Handed&) = delete;

  // Fills st (an empty state) with the state handed over; on a refusal st
  // is empty again and the line is given up.
  void take_state(SessionState& st) {
    if (map_ == MAP_FAILED || !problem.empty()) return;
    if (!read_state(bytes().substr(state_at_), st)) {
      st = SessionState{};
      problem = "the state handed over is of another version of the board";
    }
  }

  // The heap the state's texts will take.
  std::size_t text_heap() const {
    return map_ == MAP_FAILED || !problem.empty() ? 0 : heap_for_texts(bytes().substr(state_at_));
  }

  // The memfd becomes the carrier of this program's own hand-over.
  void keep_memfd() {
    if (fd_ < 0 || !problem.empty()) return;
    (void)fcntl(fd_, F_SETFD, FD_CLOEXEC);
    carrier_fd = fd_;
    fd_ = -1;
  }

  int line_fd = -1;
  std::string line_info;
  std::string problem;  // why a hand-over's state was refused

 private:
  std::string_view bytes() const { return {static_cast<const char*>(map_), size_}; }
  int fd_ = -1;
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
    // Paging set for this program's own screens stays here.
    end_forced_paging(s);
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
  // The console stays raw through the exec: the next program takes it as
  // it is (keys typed meanwhile wait for it; no echo, no Ctrl-C signal).
  std::fflush(nullptr);
  std::vector<std::string> argv{upper_case_text(program_stem(t.program))};
  argv.insert(argv.end(), t.args.begin(), t.args.end());
  int err = exec(path, argv, keep);
  unsetenv(HANDOVER_ENV);
  // Still here: the memfd waits for the next try.
  if (memfd >= 0) carrier_fd = memfd;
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
  // A state's texts come into the top of the heap (prepare_heap), and stay
  // there for the program's short life.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
  auto handed = std::make_unique<Handed>();
  std::unique_ptr<SerialLine> line = take_up_line(handed->line_fd, handed->line_info);
  prepare_heap(sizeof(Session) + handed->text_heap() + 4096);
  auto s = std::make_unique<Session>(system_clock(), local_console(), *line);
  handed->take_state(s->st);
  handed->keep_memfd();
  std::string problem = handed->problem;
  // Without its state the line is no use to this program.
  if (!problem.empty() && handed->line_fd >= 0) line->close();
  handed.reset();
  start_program(*s, program_name, hooks);
  if (!problem.empty()) s->console.write(Text(program_name) + ": " + problem + "; starting without it.\r\n");
  return run_program_loop(*s, hooks, proc::exec_program);
}

}  // namespace tw
