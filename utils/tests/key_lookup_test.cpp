// The key file WAVESORT writes, read back by the session core's key look-up
// (the log-on's binary search): every user is found under its own number.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/records.h"
#include "core/session.h"
#include "utils/tests/scratch_board.h"
#include "utils/wavesort.h"

namespace tw::utils {
namespace {

using testing::ScratchBoard;
using testing::user_file;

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
  names[9] = "ab";  // a short name among the rest
  board.write("USERFILE.DAT", user_file(names));
  board.write("SORTUF.FLG", "");
  {
    FakeConsole console;
    FakeClock clock;
    ASSERT_EQ(run_wavesort(console, clock), 0);
  }

  FakeClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s(clock, console, line);
  assign_first_values(s.st);
  board_dir(s.st) = board.dir();
  s.st.local_session = TRUE_FLAG;
  users.push_back(10);
  for (int number : users) {
    std::string sought = names[static_cast<std::size_t>(number - 1)];
    for (char& c : sought) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    s.st.lookup_name = sought;
    look_up_user_key(s);
    EXPECT_EQ(s.st.loop_index, number) << sought;
  }
  for (const char* absent : {"AAA", "ZZZ", "BOB SMITH9999", "ANNE SMITH0001X"}) {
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
}

}  // namespace
}  // namespace tw::utils
