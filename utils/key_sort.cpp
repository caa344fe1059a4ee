#include "utils/key_sort.h"

#include <algorithm>
#include <charconv>

namespace tw::utils {

namespace {

std::size_t digit_count(std::uint32_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

std::size_t key_name_limit(std::uint32_t record_number) {
  // name CR LF, blank digits blank CR LF
  return KEY_RECORD_BYTES - 4 - (digit_count(record_number) + 2);
}

std::string_view first_line(std::string_view record) {
  // As the board reads a record: a line ends at CR LF; text without one is
  // no line.
  for (std::size_t i = 0; i + 1 < record.size(); ++i)
    if (record[i] == '\r' && record[i + 1] == '\n') return record.substr(0, i);
  return {};
}

void upper_case_letters(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

std::uint32_t user_record_count(std::uint64_t bytes) {
  return static_cast<std::uint32_t>((bytes + USER_RECORD_BYTES / 2) / USER_RECORD_BYTES);
}

void KeyTable::add_record(std::string_view record) {
  KeyName key;
  key.record_number = size() + 1;
  std::string_view line = first_line(record);
  std::size_t limit = key_name_limit(key.record_number);
  key.length = static_cast<std::uint32_t>(std::min(line.size(), limit));
  for (std::size_t i = 0; i < key.length; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    key.word[i / 8] |= std::uint64_t{c} << (56 - 8 * (i % 8));
  }
  names_.push_back(key);

  if (line.size() > limit) {
    CutName cut{key.record_number, std::string(line)};
    upper_case_letters(cut.full_name.data(), cut.full_name.size());
    cut_.push_back(std::move(cut));
  }
}

std::string KeyTable::name(std::uint32_t record_number) const {
  const KeyName& key = names_[record_number - 1];
  std::string text(key.length, '\0');
  for (std::size_t i = 0; i < key.length; ++i) text[i] = key.byte(i);
  return text;
}

namespace {

// Stable LSD radix sort on 16-bit digits, least significant first (the
// length, then the words from the last); digits that every name shares are
// skipped, so short names cost only the words they fill.
void sort_by_name(std::vector<KeyName>& names) {
  constexpr int DIGITS = 1 + 3 * 4;
  auto digit = [](const KeyName& k, int d) -> std::uint32_t {
    if (d == 0) return k.length;
    int word = 2 - (d - 1) / 4;
    int shift = 16 * ((d - 1) % 4);
    return static_cast<std::uint32_t>(k.word[word] >> shift) & 0xFFFFU;
  };
  if (names.size() < 2) return;
  std::vector<KeyName> spare(names.size());
  std::vector<std::uint32_t> start(1U << 16);
  for (int d = 0; d < DIGITS; ++d) {
    std::fill(start.begin(), start.end(), 0U);
    for (const KeyName& k : names) ++start[digit(k, d)];
    if (start[digit(names[0], d)] == names.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& s : start) {
      std::uint32_t count = s;
      s = sum;
      sum += count;
    }
    for (const KeyName& k : names) spare[start[digit(k, d)]++] = k;
    names.swap(spare);
  }
}

struct SortedKeys {
  std::vector<KeyName> names;        // every name, in byte order
  std::vector<std::uint32_t> order;  // record numbers as the Shell sort leaves them
};

SortedKeys sort_keys(const KeyTable& table) {
  const std::uint32_t n = table.size();
  SortedKeys sorted;

  // Rank every name (equal names share a rank), so that the Shell sort
  // below compares integers.
  sorted.names = table.names();
  sort_by_name(sorted.names);
  std::vector<std::uint32_t> rank(std::size_t{n} + 1, 0);
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i > 0 && !sorted.names[i - 1].same_name(sorted.names[i])) ++r;
    rank[sorted.names[i].record_number] = r;
  }
  // The Shell sort. Each pass of a gap compares only places a gap apart, so
  // every chain of places (k, k + gap, k + 2 gap ...) is bubble-sorted on its
  // own, and the shrinking limit never stops a chain before it is in order.
  // Exchanging only on strictly less leaves each chain in its one stable
  // order, which a gapped insertion with strict-less shifts reaches too, in
  // time proportional to the moves instead of the passes.
  std::vector<std::uint64_t> place(std::size_t{n} + 1);  // rank << 32 | record number
  for (std::uint32_t i = 1; i <= n; ++i) place[i] = (std::uint64_t{rank[i]} << 32) | i;
  rank = {};
  for (std::uint32_t gap = n / 2; gap > 0; gap /= 2) {
    for (std::uint32_t i = gap + 1; i <= n; ++i) {
      const std::uint64_t moving = place[i];
      const std::uint64_t moving_rank = moving >> 32;
      std::uint32_t j = i;
      while (j > gap && moving_rank < (place[j - gap] >> 32)) {
        place[j] = place[j - gap];
        j -= gap;
      }
      place[j] = moving;
    }
  }

  sorted.order.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) sorted.order[i] = static_cast<std::uint32_t>(place[i + 1]);
  return sorted;
}

}  // namespace

std::vector<std::uint32_t> shell_sort_order(const KeyTable& table) {
  return sort_keys(table).order;
}

std::string key_file_bytes(const KeyTable& table) {
  SortedKeys sorted = sort_keys(table);
  std::string out(sorted.order.size() * KEY_RECORD_BYTES, ' ');
  char* at = out.data();
  for (std::size_t k = 0; k < sorted.order.size(); ++k) {
    // The Shell sort leaves the names in byte order too: the name of place
    // k is the k-th name of the sorted list, whichever equal one it is.
    const KeyName& name = sorted.names[k];
    char* p = at;
    for (std::uint32_t i = 0; i < name.length; ++i) *p++ = name.byte(i);
    *p++ = '\r';
    *p++ = '\n';
    *p++ = ' ';
    p = std::to_chars(p, at + KEY_RECORD_BYTES, sorted.order[k]).ptr;
    *p++ = ' ';
    *p++ = '\r';
    *p++ = '\n';
    at += KEY_RECORD_BYTES;
  }
  return out;
}

}  // namespace tw::utils
