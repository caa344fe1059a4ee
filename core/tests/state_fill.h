// A session state with every field set to a value of its own: texts of
// 1 to 256 bytes (the first one every byte 0-255, NUL and CR LF
// included), negative and extreme integers, reals with fractions. Shared
// by the state tests, the hand-over round trip and the benchmark.
#pragma once

#include <climits>
#include <string>

#include "core/session_state.h"

namespace tw::testing {

class StateFiller {
 public:
  void fill(int& v) {
    v = n_ == 0 ? INT_MIN : n_ == 1 ? INT_MAX : (n_ % 2 ? -1 : 1) * static_cast<int>(n_ * 7919u % 100000u);
    ++n_;
  }
  void fill(double& v) {
    v = (n_ % 2 ? -1.0 : 1.0) * (static_cast<double>(n_) + 0.1) / 3.0;
    ++n_;
  }
  void fill(Text& t) {
    t.clear();
    std::size_t len = texts_ == 0 ? 256 : 1 + n_ % 256;
    for (std::size_t i = 0; i < len; ++i)
      t.push_back(static_cast<char>(texts_ == 0 ? i : (n_ * 31 + i) & 0xFF));
    ++texts_;
    ++n_;
  }
  template <class T, std::size_t N> void fill(std::array<T, N>& a) {
    for (T& e : a) fill(e);
  }

 private:
  unsigned n_ = 0;
  unsigned texts_ = 0;
};

inline void fill_every_field(SessionState& st) {
  StateFiller f;
  visit_fields(st, [&f](const char*, auto& field) { f.fill(field); });
}

// The names of the fields in which two states differ.
inline std::string differing_fields(const SessionState& a, const SessionState& b) {
  std::string out;
#define TW_COMPARE_FIELD(type, name) \
  if (!(a.name == b.name)) out += std::string(out.empty() ? "" : ", ") + #name;
  SESSION_STATE_FIELDS(TW_COMPARE_FIELD)
#undef TW_COMPARE_FIELD
  return out;
}

}  // namespace tw::testing
