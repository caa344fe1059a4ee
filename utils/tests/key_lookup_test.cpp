// The key file WAVESORT writes, read back by the session core's key look-up
// (the log-on's binary search): every user is found under its own number.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/records.h"
#include "core/session.h"
#include "core/text_util.h"
#include "utils/tests/scratch_board.h"
#include "utils/wavesort.h"

namespace tw::utils {
namespace {

using testing::ScratchBoard;
using testing::user_file;

// The user file of these names, and the key file WAVESORT writes for it.
bool sort_user_file(ScratchBoard& board, const std::vector<std::string>& names) {
  board.write("USERFILE.DAT", user_file(names));
  board.write("SORTUF.FLG", "");
  FakeConsole console;
  FakeClock clock;
  return run_wavesort(console, clock) == 0;
}

// A local session of the board in that directory.
struct BoardSession {
  explicit BoardSession(const ScratchBoard& board) {
    assign_first_values(s.st);
    board_dir(s.st) = board.dir();
    s.st.local_session = TRUE_FLAG;
  }
  FakeClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s{clock, console, line};
};

TEST(KeyLookup, EveryUserOfASortedFileIsFound) {
  ScratchBoard board;
  std::mt19937 random(1123);
  const char* first[] = {"anne", "Bob", "CARL", "dora", "Emil", "fay"};
  std::vector<std::string> names;
  std::vector<int> users;  // record numbers that hold a user
  for (int i = 1; i <= 1500; ++i) {
    if (random() % 10 == 0) {
      names.push_back(" ");  // deleted
      continue;
    }
    // Unique names of one length: none is a leading part of another.
    char name[32];
    std::snprintf(name, sizeof name, "%s Smith%04d", first[random() % 6], i);
    names.push_back(name);
    users.push_back(i);
  }
  names[9] = "ab";  // a short name among the rest: a free record
  std::erase(users, 10);
  ASSERT_TRUE(sort_user_file(board, names));
  BoardSession board_session(board);
  Session& s = board_session.s;
  for (int number : users) {
    std::string sought = names[static_cast<std::size_t>(number - 1)];
    for (char& c : sought) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    s.st.lookup_name = sought;
    look_up_user_key(s);
    EXPECT_EQ(s.st.loop_index, number) << sought;
  }
  // "ab" has a key, but a name line that short marks a free record.
  for (const char* absent : {"AAA", "ZZZ", "BOB SMITH9999", "ANNE SMITH0001X", "ab"}) {
    s.st.lookup_name = absent;
    look_up_user_key(s);
    EXPECT_EQ(s.st.loop_index, 0) << absent;
  }

  // Each key record is the one the session core would build for it.
  std::string key = board.read("USERFILE.KEY");
  ASSERT_EQ(key.size(), names.size() * KEY_RECORD_LENGTH);
  for (std::size_t at = 0; at < key.size(); at += KEY_RECORD_LENGTH) {
    std::string record = key.substr(at, KEY_RECORD_LENGTH), rebuilt;
    ASSERT_TRUE(build_key_record(parse_key_record(record), rebuilt));
    EXPECT_EQ(record, rebuilt) << at / KEY_RECORD_LENGTH;
  }
  EXPECT_EQ(key_file_fault(key, static_cast<std::int64_t>(names.size())), "");
}

// The start sorts again a key file that does not match the user file: it
// must never take one WAVESORT wrote for a fault, or the two would take
// turns for ever.
TEST(KeyLookup, TheStartFindsNoFaultInAKeyFileJustSorted) {
  ScratchBoard board;
  const std::string two = user_file({"ann lee", " "});
  for (const std::string& users : {std::string(), two, two + std::string(255, 'x'), two + std::string(256, 'x'),
                                   user_file({"A name far too long for its key record"})}) {
    board.write("USERFILE.DAT", users);
    board.write("SORTUF.FLG", "");
    FakeConsole console;
    FakeClock clock;
    ASSERT_EQ(run_wavesort(console, clock), 0);
    const auto records = sorted_user_records(static_cast<std::int64_t>(users.size()));
    EXPECT_EQ(key_file_fault(board.read("USERFILE.KEY"), records), "") << users.size();
  }
}

// From record 10000 a key holds 19 characters, and WAVESORT cuts longer
// names: the cut key stands for the whole name, and the record decides.
TEST(KeyLookup, NamesCutToFitTheirKeysAreFoundByTheWholeName) {
  ScratchBoard board;
  std::vector<std::string> names;
  for (int i = 1; i <= 10003; ++i) names.push_back("user " + std::to_string(100000 - i));
  names[10000 - 1] = "Twenty Characters Ok";
  names[10001 - 1] = "Twenty Characters Ox";
  names[10002 - 1] = "Twenty Characters O";  // 19: its key is its whole name
  names[10003 - 1] = "Twenty Characters Ab";
  ASSERT_TRUE(sort_user_file(board, names));
  BoardSession board_session(board);
  Session& s = board_session.s;
  const struct {
    const char* typed;
    int found;
  } cases[] = {
      {"twenty characters ok", 10000}, {"Twenty Characters Ox", 10001}, {"Twenty Characters O", 10002},
      {"TWENTY CHARACTERS AB", 10003}, {"Twenty Characters Oz", 0},      {"Twenty Characters Okay", 0},
      {"user 99999", 1},
  };
  for (const auto& c : cases) {
    UserRecord rec;
    EXPECT_EQ(find_user_by_name(s, c.typed, &rec), c.found) << c.typed;
    if (c.found) {
      EXPECT_EQ(upper_case_text(rec.line(1)), upper_case_text(c.typed));
    }
  }
  EXPECT_EQ(key_file_fault(board.read("USERFILE.KEY"), 10003), "");
  // A leading part finds one of those whose names begin with it.
  UserRecord rec;
  const int first = find_user_by_name(s, "Twenty Characters", &rec);
  EXPECT_TRUE(first >= 10000 && first <= 10003) << first;
  EXPECT_EQ(rec.line(1).rfind("Twenty Characters", 0), 0u);
}

}  // namespace
}  // namespace tw::utils
