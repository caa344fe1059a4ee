// The message-base files: INDEX.MSB, numbers given out, retention, reply
// entries and the values read back from a message.
#include "core/records.h"
#include "platform/board_files.h"
#include "messages/tests/message_fixture.h"

namespace tw::testing {
namespace {

class MessageFiles : public MessageBoard {};

TEST_F(MessageFiles, IndexIsTenNumericItemsAndReadsAnySpacing) {
  // A new board without INDEX.MSB gets ten 0 lines and no log line.
  ASSERT_TRUE(load_message_index(s));
  EXPECT_EQ(read(root / "INDEX.MSB"), [] {
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += " 0 \r\n";
    return ten;
  }());
  EXPECT_FALSE(fs::exists(root / "ERROR.LOG"));
  // Blanks and line ends only separate the numbers.
  write(root / "INDEX.MSB", "3 7\r\n\r\n  12   \r\n 4 0 0 0\r\n0 0 0");
  ASSERT_TRUE(load_message_index(s));
  EXPECT_EQ(s.st.high_numbers[1], 3);
  EXPECT_EQ(s.st.high_numbers[2], 7);
  EXPECT_EQ(s.st.high_numbers[3], 12);
  EXPECT_EQ(s.st.high_numbers[4], 4);
  EXPECT_EQ(s.st.high_numbers[5], 0);
  EXPECT_EQ(record_message_number(s, 10, 32767), 0);
  EXPECT_EQ(index(), (std::vector<int>{3, 7, 12, 4, 0, 0, 0, 0, 0, 32767}));
}

TEST_F(MessageFiles, DamagedIndexIsRebuiltFromTheMessageFiles) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no INDEX.MSB
    int base_1;         // a number still read stays when it is higher
  } cases[] = {
      {"missing", nullptr, 4},
      {"short", " 4 \r\n 2 \r\n", 4},
      {"short, above the files", " 6 \r\n", 6},
      {"garbage", " 4 \r\n\x01\xfe\x07garbage\r\n 9 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n", 4},
      {"no message number", " 4 \r\n 99999 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n", 4},
  };
  s.program_name = "POSTHALL";
  for (const auto& [what, bytes, base_1] : cases) {
    SCOPED_TRACE(what);
    fs::remove(root / "ERROR.LOG");
    fs::remove(root / "INDEX.MSB");
    fill(1, 1, 4);
    fill(2, 3, 4);
    fill(2, 7, 9);  // 5 and 6 deleted
    if (bytes) write(root / "INDEX.MSB", bytes);
    ASSERT_TRUE(load_message_index(s));
    EXPECT_EQ(index(), (std::vector<int>{base_1, 9, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The board's own line, what was found after it.
    const std::string fault = bytes ? "62" : "53";
    const std::string log = read(root / "ERROR.LOG");
    EXPECT_EQ(log.find("Error - " + fault + " at "), 0u) << log;
    EXPECT_TRUE(log.ends_with(" - John Smith - POSTHALL - INDEX.MSB " + std::string(bytes ? "damaged" : "missing") +
                              ", rebuilt from the message files: " + std::to_string(base_1) +
                              " 9 0 0 0 0 0 0 0 0\r\n"))
        << log;
    // The next post takes 10, so 7 to 9 stay in every read.
    EXPECT_EQ(give_out_message_number(s, 2), 10);
  }
}

TEST_F(MessageFiles, NumbersNeverRepeatAndNeverOverwrite) {
  EXPECT_EQ(give_out_message_number(s, 3), 1);
  EXPECT_EQ(index(), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(give_out_message_number(s, 3), 2);
  // An index of numbers that fall short of the files on disk: those
  // messages are stepped over instead of written over.
  fill(4, 1, 2);
  set_index({});
  EXPECT_EQ(give_out_message_number(s, 4), 3);
  set_index({0, 32767});
  EXPECT_EQ(give_out_message_number(s, 2), 0) << "a full base gives out nothing";
  EXPECT_EQ(index()[1], 32767);
}

TEST_F(MessageFiles, PathsUseFiveDigitsWithoutExtension) {
  message_root(s.st) = "C:\\BOARD\\MSGS";
  EXPECT_EQ(message_path(s, 4, 23), "C:\\BOARD\\MSGS\\MB4\\MSG00023");
  EXPECT_EQ(message_path(s, 10, 32767), "C:\\BOARD\\MSGS\\MB10\\MSG32767");
  EXPECT_EQ(message_path(s, 11, 1), "");
}

struct RetentionCase {
  int high;
  std::vector<int> gone;  // of messages 1, 49, 50, 51
};

TEST_F(MessageFiles, RetentionDeletesTheOneNumberThatLeftTheWindow) {
  const RetentionCase cases[] = {{100, {}}, {101, {1}}, {150, {50}}, {149, {49}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.high);
    for (int n : {1, 49, 50, 51}) put(2, n, "All", "Mary", "Old");
    s.st.high_numbers[2] = c.high;
    delete_expired_message(s, 2);
    std::vector<int> gone;
    for (int n : {1, 49, 50, 51})
      if (!has_msg(2, n)) gone.push_back(n);
    EXPECT_EQ(gone, c.gone);
  }
}

TEST_F(MessageFiles, ReplyEntriesGoOnTheOpenFooter) {
  put(1, 7, "All", "Mary Jones", "Question", {"Why?"}, "#12 ");
  append_reply_entry(s, message_path(s, 1, 7), 40);
  const std::string text = read(msg(1, 7));
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "Mary Jones from Here, XX - Replies: #12 #40 ");
  // The message answered has gone: nothing is written anywhere.
  append_reply_entry(s, message_path(s, 1, 8), 41);
  EXPECT_FALSE(has_msg(1, 8));
}

TEST_F(MessageFiles, MoveNotesEachOpenTheirOwnReplyLine) {
  put(1, 1, "All", "Mary Jones", "Moved about");
  const Text file = message_path(s, 1, 1);
  append_move_note(s, file, "First note.");
  append_reply_entry(s, file, 9);
  append_move_note(s, file, "Second note.");
  append_reply_entry(s, file, 12);
  const std::string text = read(msg(1, 1));
  EXPECT_NE(text.find(" - Replies: \r\n\r\nFirst note.\r\n\r\nAfter move replies: #9 \r\n\r\nSecond note.\r\n\r\n"
                      "After move replies: #12 "),
            std::string::npos)
      << text;
  const auto lines = files::read_lines(file);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->back(), "After move replies: #12 ");
  EXPECT_EQ(reply_list_position(*lines), 21);
}

TEST_F(MessageFiles, ReferenceNumberFromTheLastSixCharacters) {
  const std::pair<const char*, int> cases[] = {
      {"Subj: Re: Lunch (Reference is 00007)", 7},
      {"Subj: Game 42", 0},            // a word and a two-digit number
      {"Subj: Hi 12345", 0},           // the six begin with a blank
      {"Subj: 032767", 32767},
      {"Subj: 123456", 0},             // no message number
      {"Subj: 99999)", 0},
      {"Subj: ", 0},
      {"Subj", 0},
  };
  for (const auto& [subject, value] : cases) EXPECT_EQ(reference_number_of(subject), value) << subject;
}

}  // namespace
}  // namespace tw::testing
