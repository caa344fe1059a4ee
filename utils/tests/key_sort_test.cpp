// The key table and the Shell sort of the key-file sorter.
#include "utils/key_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "utils/tests/scratch_board.h"

namespace tw::utils {
namespace {

using testing::key_record;
using testing::user_record;

KeyTable table_of(const std::vector<std::string>& names) {
  KeyTable t;
  for (const auto& n : names) t.add_record(user_record(n));
  return t;
}

// The board's Shell sort, step by step, on the names themselves: the
// oracle for the order of equal names.
std::vector<std::uint32_t> board_shell_sort(const KeyTable& t) {
  const int n = static_cast<int>(t.size());
  std::vector<std::string> names(n + 1);
  std::vector<std::uint32_t> numbers(n + 1);
  for (int i = 1; i <= n; ++i) {
    names[i] = std::string(t.name(static_cast<std::uint32_t>(i)));
    numbers[i] = static_cast<std::uint32_t>(i);
  }
  for (int gap = n / 2; gap > 0; gap /= 2) {
    int limit = n - gap;
    int last = 0;
    do {
      last = 0;
      for (int row = 1; row <= limit; ++row) {
        if (names[row + gap] < names[row]) {
          std::swap(names[row], names[row + gap]);
          std::swap(numbers[row], numbers[row + gap]);
          last = row;
        }
      }
      limit = last - gap;
    } while (last != 0);
  }
  return {numbers.begin() + 1, numbers.end()};
}

TEST(KeySort, FirstLineOfARecord) {
  struct Case {
    std::string record;
    std::string line;
  } cases[] = {
      {"bob\r\nrest", "bob"},
      {" \r\n \r\n", " "},             // deleted record
      {std::string(512, '\0'), ""},    // a hole in the file
      {std::string("a\rb\0c\r\n", 7), std::string("a\rb\0c", 5)},
      {"Ann\nrest\r", ""},             // no CR LF: no line, as the board reads it
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(first_line(c.record), c.line) << c.record;
}

TEST(KeySort, RecordCountRoundsToTheNearestRecord) {
  std::pair<std::uint64_t, std::uint32_t> cases[] = {{0, 0},   {255, 0},   {256, 1},  {512, 1},
                                                     {767, 1}, {768, 2},   {1024, 2}, {51200000, 100000}};
  for (auto [bytes, n] : cases) EXPECT_EQ(user_record_count(bytes), n) << bytes;
}

TEST(KeySort, NamesAreUpperCasedAndCutToTheirKeyRecord) {
  EXPECT_EQ(key_name_limit(1), 23U);
  EXPECT_EQ(key_name_limit(1234), 20U);
  EXPECT_EQ(key_name_limit(12345), 19U);

  KeyTable t = table_of({"mcDonald \x82mile", std::string(30, 'x'), "Al"});
  EXPECT_EQ(t.name(1), "MCDONALD \x82MILE");  // bytes above 127 kept
  EXPECT_EQ(t.name(2), std::string(23, 'X'));
  EXPECT_EQ(t.name(3), "AL");
  ASSERT_EQ(t.cut_names().size(), 1U);
  EXPECT_EQ(t.cut_names()[0].record_number, 2U);
  EXPECT_EQ(t.cut_names()[0].full_name, std::string(30, 'X'));
  // Every key record fits its 30 bytes, the longest name included.
  std::string bytes = key_file_bytes(t);
  ASSERT_EQ(bytes.size(), 90U);
  EXPECT_EQ(bytes.substr(60), key_record(std::string(23, 'X'), 2));
}

TEST(KeySort, OrderIsTheBoardShellSortsOrderEqualNamesIncluded) {
  std::mt19937 random(8);
  // Pools with many equal names (deleted records, holes, duplicates),
  // names that are leading parts of others, and bytes above 127.
  const std::vector<std::vector<std::string>> pools = {
      {" ", "AL", "al", "ANN", "BOB"},
      {" ", "", "A", std::string("A\0", 2), "AB", "ABC", "ABCDEFGHI", "ABCDEFGHIJ",
       "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQRSTUVW", "ABCDEFGHIJKLMNOPQRSTUVV", "\x82", "Z"},
      {"SMITH JOHN", "SMITH JO", "smith john", " "},
  };
  for (std::size_t n : {0U, 1U, 2U, 3U, 4U, 5U, 9U, 37U, 64U, 500U, 2001U}) {
    for (const auto& pool : pools) {
      std::vector<std::string> names;
      for (std::size_t i = 0; i < n; ++i) names.push_back(pool[random() % pool.size()]);
      KeyTable t = table_of(names);
      EXPECT_EQ(shell_sort_order(t), board_shell_sort(t)) << n << " names from " << pool[1];
    }
  }
  // All names different: plain byte order.
  std::vector<std::string> distinct;
  for (int i = 0; i < 3000; ++i) distinct.push_back("USER " + std::to_string(random()));
  KeyTable t = table_of(distinct);
  EXPECT_EQ(shell_sort_order(t), board_shell_sort(t));
}

TEST(KeySort, ThreeUsersAndOneUser) {
  KeyTable three = table_of({"bob", "Al", "ann"});
  EXPECT_EQ(key_file_bytes(three),
            key_record("AL", 2) + key_record("ANN", 3) + key_record("BOB", 1));
  KeyTable one = table_of({"Zed"});  // gap 0: nothing sorted
  EXPECT_EQ(key_file_bytes(one), key_record("ZED", 1));
}

}  // namespace
}  // namespace tw::utils
