/*
 * Turns a SessionState into bytes and back, so that one program can pass it to the next. The bytes
 * are a header, a fixed part with every number and every text's length, and then the texts
 * themselves, run together. The sender gets the room needed from state_size or handover_size
 * before write_state or write_handover fills it; the receiver uses read_handover_head to find the
 * state and read_state to load it. Both sides walk the same field list, and its fingerprint in the
 * header makes a state of another layout fail to read.
 */
#include "core/state_bytes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tw {

namespace {

constexpr char kStateMagic[8] = {'T', 'W', 'S', 'T', 'A', 'T', 'E', '2'};
constexpr std::uint32_t kStateVersion = 2;
constexpr std::size_t kStateHeader = 8 + 4 + 8;

// A fingerprint of the field list (names, kinds and list lengths), worked
// out by the compiler.
constexpr std::uint64_t fnv(std::uint64_t h, const char* text) {
  // The closing zero is not mixed in, so "ab" then "c" would give the same as "a" then "bc". The
  // ":" that TW_MIX_FIELD adds marks where a name ends.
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
  // A list of 17 numbers mixes in "[", then 17, then "i", so a change of length alone changes the
  // fingerprint.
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

}  // namespace

std::size_t state_size(const SessionState& st) {
  std::size_t n = kStateFixed;
  visit_fields(st, [&n](const char*, const auto& field) { n += text_bytes(field); });
  return n;
}

namespace {

// p is the caller's own pointer and ends up just past the bytes written. The shifts put the low
// byte first on any machine: 360 becomes 68 01 00 00.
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
    // Compares with what is left, because at + n could overflow. A failure sticks: later reads
    // return 0 and do not move, so a caller can read many fields and test ok once at the end.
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
  // The parameter takes exactly 8 characters, which is why the marks are lists of characters: a
  // literal of that length has a ninth, the closing zero.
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
    // n comes from the bytes, so it is checked against the texts still left before anything is
    // copied.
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
    // The block is the text, its closing zero and 8 bytes of header, rounded up to 16: for n = 20,
    // 29 becomes 32. For n = 24, 33 becomes 48.
    if (n > held) c.heap += (n + 1 + 8 + 15) & ~std::size_t{15};
  }
};
template <class T, std::size_t N> struct TextHeap<std::array<T, N>> {
  static void add(Reader& r, HeapCount& c) {
    for (std::size_t i = 0; i < N; ++i) TextHeap<T>::add(r, c);
  }
};

}  // namespace

std::size_t heap_for_texts(std::string_view state) {
  // substr cuts short input without an error; the reads then run out, and the result is 0.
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

void write_state(char* p, const SessionState& st) {
  // The buffer must hold state_size(st) bytes. Lengths and texts are written in one pass because
  // the second pointer starts where the fixed part ends.
  StateWriter w{p, p + kStateFixed};
  std::memcpy(w.p, kStateMagic, 8);
  w.p += 8;
  put_u32(w.p, kStateVersion);
  put_u64(w.p, layout_fingerprint());
  visit_fields(st, [&w](const char*, const auto& field) { w.put(field); });
}

bool read_state(std::string_view bytes, SessionState& st) {
  if (bytes.size() < kStateFixed) return false;
  StateReader f{Reader{bytes.substr(0, kStateFixed)}, bytes.substr(kStateFixed)};
  if (!read_header(f.r)) return false;
  // Fields are overwritten as the walk goes, so after a false result st may be half filled.
  // Success also needs every text byte to be used up.
  visit_fields(st, [&f](const char*, auto& field) { f.get(field); });
  return f.r.ok && f.texts.empty();
}

std::string serialize_state(const SessionState& st) {
  std::string out(state_size(st), '\0');
  write_state(out.data(), st);
  return out;
}

bool deserialize_state(const std::string& bytes, SessionState& st) {
  // Reads into a separate state first, so st stays as it was when the bytes are refused.
  auto fresh = std::make_unique<SessionState>();
  if (!read_state(bytes, *fresh)) return false;
  st = std::move(*fresh);
  return true;
}
// ---- the hand-over's bytes -------------------------------------------------

namespace {

constexpr char kHandoverMagic[8] = {'T', 'W', 'H', 'A', 'N', 'D', 'O', '2'};
constexpr std::size_t kHandoverHead = 8 + 4 + 4;

}  // namespace

std::size_t handover_size(const SessionState& st, const std::string& line_info) {
  return kHandoverHead + line_info.size() + state_size(st);
}

void write_handover(char* p, const SessionState& st, int line_fd, const std::string& line_info) {
  // The head is 16 bytes; with a line_info of 10 bytes the state starts at 26, which is what
  // read_handover_head returns in state_at.
  std::memcpy(p, kHandoverMagic, 8);
  p += 8;
  put_u32(p, static_cast<std::uint32_t>(line_fd));
  put_u32(p, static_cast<std::uint32_t>(line_info.size()));
  std::memcpy(p, line_info.data(), line_info.size());
  write_state(p + line_info.size(), st);
}

std::optional<HandoverHead> read_handover_head(std::string_view bytes) {
  Reader r{bytes};
  HandoverHead head;
  std::uint32_t info_size = 0;
  if (r.magic(kHandoverMagic)) {
    head.line_fd = static_cast<int>(r.u32());
    info_size = r.u32();
  }
  // Confirms that the whole line_info is present before it is copied. The state behind it is not
  // looked at here; that is left to read_state.
  if (!r.ok || !r.take(info_size)) return std::nullopt;
  head.line_info.assign(bytes.substr(r.at, info_size));
  head.state_at = r.at + info_size;
  return head;
}

}  // namespace tw
