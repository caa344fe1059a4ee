/*
 * Turns raw text into comparable or numeric values, and numbers into the spacing the board prints.
 * The functions share no state and hand back a new result, so they can be called in any order. A
 * configuration line passes through extract_config_value into trim_and_squeeze, both numeric
 * readers start from skip_blanks, and number_item builds on number_as_printed, which in turn
 * builds on plain_number.
 */
#include "core/text_util.h"

#include <climits>
#include <cstdlib>

namespace tw {

Text upper_case_text(const Text& t) {
  Text out = t;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

Text trim_and_squeeze(const Text& t) {
  Text out;
  out.reserve(t.size());
  for (char c : t) {
    // A blank is dropped at the start and after another blank, so at most one is left for the pop
    // at the end: "  A   B " becomes "A B".
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Text extract_config_value(const Text& line) {
  auto eq = line.find('=');
  return trim_and_squeeze(eq == Text::npos ? line : line.substr(eq + 1));
}

Text plain_number(long long n) { return std::to_string(n); }

Text number_as_printed(long long n) { return n < 0 ? plain_number(n) : " " + plain_number(n); }

Text number_item(long long n) { return number_as_printed(n) + " "; }

namespace {

// Leading blanks (and tabs) are skipped, as the board's numeric reading does.
std::size_t skip_blanks(const Text& t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  return i;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

long long text_value(const Text& t) {
  std::size_t i = skip_blanks(t);
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long v = 0;
  for (; i < t.size() && is_digit(t[i]); ++i) {
    int d = t[i] - '0';
    // The test comes before the multiplication because signed overflow is undefined; a number too
    // large stops at the limit on its own side of zero.
    if (v > (LLONG_MAX - d) / 10) return negative ? LLONG_MIN : LLONG_MAX;
    v = v * 10 + d;
  }
  return negative ? -v : v;
}

double text_real_value(const Text& t) {
  // Only sign, digits, one point and an exponent are taken, so texts like
  // "inf" or "0x1" read as the board would read them (0).
  std::size_t i = skip_blanks(t);
  Text num;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) num.push_back(t[i++]);
  bool digits = false;
  for (; i < t.size() && is_digit(t[i]); ++i, digits = true) num.push_back(t[i]);
  if (i < t.size() && t[i] == '.') {
    num.push_back(t[i++]);
    for (; i < t.size() && is_digit(t[i]); ++i, digits = true) num.push_back(t[i]);
  }
  if (!digits) return 0.0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    std::size_t j = i + 1;
    Text exp = "e";
    if (j < t.size() && (t[j] == '-' || t[j] == '+')) exp.push_back(t[j++]);
    std::size_t start = j;
    for (; j < t.size() && is_digit(t[j]); ++j) exp.push_back(t[j]);
    // An exponent without digits is dropped, so "5E+" reads as 5. The letter D is replaced by e
    // for strtod, so "1.5D2" gives 150.
    if (j > start) num += exp;
  }
  return std::strtod(num.c_str(), nullptr);
}

bool item_contains(const Text& item, const Text& what) {
  return upper_case_text(item).find(upper_case_text(what)) != Text::npos;
}

}  // namespace tw
