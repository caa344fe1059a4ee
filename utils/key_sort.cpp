#include "utils/key_sort.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "utils/text_screen.h"

namespace tw::utils {

std::string record_number_item(std::uint32_t record_number) {
  return number_as_printed(record_number) + " ";
}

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

void KeyTable::reserve(std::uint32_t records) {
  slots_.reserve(std::size_t{records} * SLOT);
  lengths_.reserve(records);
}

void KeyTable::add_record(std::string_view record) {
  std::uint32_t number = size() + 1;
  std::string_view line = first_line(record);
  std::size_t limit = key_name_limit(number);
  std::size_t kept = std::min(line.size(), limit);

  std::size_t at = slots_.size();
  slots_.resize(at + SLOT, '\0');
  std::memcpy(slots_.data() + at, line.data(), kept);
  upper_case_letters(slots_.data() + at, kept);
  lengths_.push_back(static_cast<std::uint8_t>(kept));

  if (line.size() > limit) {
    CutName cut{number, std::string(line)};
    upper_case_letters(cut.full_name.data(), cut.full_name.size());
    cut_.push_back(std::move(cut));
  }
}

std::string_view KeyTable::name(std::uint32_t record_number) const {
  std::size_t i = record_number - 1;
  return {slots_.data() + i * SLOT, lengths_[i]};
}

namespace {

// A name as three big-endian words of its zero-padded slot and its length:
// compared in that order they order names as bytes do (zero is the
// smallest byte, and a name that is a leading part of another is the
// smaller).
struct NameWords {
  std::uint64_t word[3];
  std::uint32_t length;
  std::uint32_t record_number;
  bool operator<(const NameWords& o) const {
    if (word[0] != o.word[0]) return word[0] < o.word[0];
    if (word[1] != o.word[1]) return word[1] < o.word[1];
    if (word[2] != o.word[2]) return word[2] < o.word[2];
    return length < o.length;
  }
  bool same_name(const NameWords& o) const {
    return word[0] == o.word[0] && word[1] == o.word[1] && word[2] == o.word[2] &&
           length == o.length;
  }
};

NameWords name_words(std::string_view name, std::uint32_t record_number) {
  NameWords w{{0, 0, 0}, static_cast<std::uint32_t>(name.size()), record_number};
  for (std::size_t i = 0; i < name.size(); ++i)
    w.word[i / 8] |= std::uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * (i % 8));
  return w;
}

}  // namespace

namespace {

struct SortedKeys {
  std::vector<NameWords> names;      // every name, in byte order
  std::vector<std::uint32_t> order;  // record numbers as the Shell sort leaves them
};

SortedKeys sort_keys(const KeyTable& table) {
  const std::uint32_t n = table.size();
  SortedKeys sorted;

  // Rank every name (equal names share a rank), so that the Shell sort
  // below compares integers.
  static_assert(KEY_NAME_ROOM <= sizeof(NameWords::word));
  sorted.names.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) sorted.names[i] = name_words(table.name(i + 1), i + 1);
  std::sort(sorted.names.begin(), sorted.names.end());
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
    const NameWords& name = sorted.names[k];
    char* p = at;
    for (std::uint32_t i = 0; i < name.length; ++i)
      *p++ = static_cast<char>(name.word[i / 8] >> (56 - 8 * (i % 8)));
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
