// USERFILE.KEY from USERFILE.DAT: the first line of every 512-byte user
// record, upper-cased, sorted in byte order with the board's Shell sort
// (its order of equal names included), written as 30-byte key records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::utils {

constexpr int USER_RECORD_BYTES = 512;
constexpr int KEY_RECORD_BYTES = 30;
// The longest key name any key record can hold (a one-digit number).
constexpr std::size_t KEY_NAME_ROOM = KEY_RECORD_BYTES - 4 - 3;

// Room for the key name beside that record number in one key record.
std::size_t key_name_limit(std::uint32_t record_number);
// Line 1 of a user record as the board reads it: up to the first CR LF;
// empty when the record holds none (a hole in the file, a garbled record).
std::string_view first_line(std::string_view record);
void upper_case_letters(char* text, std::size_t length);

// Number of user records in a user file of `bytes` bytes (rounded).
std::uint32_t user_record_count(std::uint64_t bytes);

// A name that did not fit its key record and was cut.
struct CutName {
  std::uint32_t record_number = 0;
  std::string full_name;  // upper-cased, before the cut
};

// A key name held as three big-endian words of its zero-padded bytes and
// its length: ordered by the words and then the length, names order as
// their bytes do (zero is the smallest byte, and a name that is a leading
// part of another is the smaller).
struct KeyName {
  std::uint64_t word[3] = {0, 0, 0};
  std::uint32_t length = 0;
  std::uint32_t record_number = 0;
  bool same_name(const KeyName& o) const {
    return word[0] == o.word[0] && word[1] == o.word[1] && word[2] == o.word[2] &&
           length == o.length;
  }
  char byte(std::size_t i) const { return static_cast<char>(word[i / 8] >> (56 - 8 * (i % 8))); }
};
static_assert(KEY_NAME_ROOM <= sizeof(KeyName::word));

// The key names of records 1..N, each cut to fit its key record, in one
// flat table (no allocation per record).
class KeyTable {
 public:
  void reserve(std::uint32_t records) { names_.reserve(records); }
  // Adds the next record (number size()+1) from its bytes.
  void add_record(std::string_view record);
  std::uint32_t size() const { return static_cast<std::uint32_t>(names_.size()); }
  std::string name(std::uint32_t record_number) const;
  const std::vector<KeyName>& names() const { return names_; }
  const std::vector<CutName>& cut_names() const { return cut_; }

 private:
  std::vector<KeyName> names_;
  std::vector<CutName> cut_;
};

// Record numbers in key-file order: exactly the order the board's Shell
// sort leaves (gap = N \ 2, halved; per gap, passes of strict-less
// exchanges until a pass exchanges nothing).
std::vector<std::uint32_t> shell_sort_order(const KeyTable& table);

// The whole key file: the names in that order with their record numbers.
std::string key_file_bytes(const KeyTable& table);

}  // namespace tw::utils
