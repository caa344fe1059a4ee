/*
 * Checks the session state at three stages: freshly constructed, after the first values are
 * assigned, and after a trip through its byte form. The first-value tests each build their own
 * state through one helper and compare texts, numbers and a sample of fields that must stay empty.
 * The byte tests fill every field with the shared filler, serialize, and then either read the
 * bytes back and compare field by field, or damage them and expect a refusal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/program.h"
#include "core/state_bytes.h"
#include "core/session_state.h"
#include "core/tests/state_fill.h"

namespace tw {
namespace {

std::unique_ptr<SessionState> first_values() {
  auto st = std::make_unique<SessionState>();
  assign_first_values(*st);
  return st;
}

TEST(FirstValues, TextsOfTheTable) {
  auto st = first_values();
  struct Case {
    const char* what;
    Text actual;
    Text expected;
  };
  // The shutdown key is built with an explicit length of 2, because a plain literal would end at
  // its leading NUL and compare as empty. Blanks inside the quotes count: the protocol names are
  // padded to ten characters.
  const Case cases[] = {
      {"crlf", st->crlf, "\r\n"},
      {"crlf_twice", st->crlf_twice, "\r\n\r\n"},
      {"yes_word", st->yes_word, "Yes"},
      {"no_word", st->no_word, "No"},
      {"too_short_tail", st->too_short_tail, "short. (Minimum Length ="},
      {"esc_bracket", st->esc_bracket, "\x1b["},
      {"shutdown_key", st->shutdown_key, Text("\0q", 2)},
      {"one_blank", st->one_blank, " "},
      {"quote_char", st->quote_char, "\""},
      {"caller_lines 7", st->caller_lines[UserLine::PhoneNumber], "Keyboard"},
      {"message_word", st->message_word, " Message"},
      {"auto_pause_texts 0", st->auto_pause_texts[0], "Auto Pause off."},
      {"auto_pause_texts 1", st->auto_pause_texts[1], "Auto pause on."},
      {"protocol 1", st->protocol_names[1], "Xmodem CRC"},
      {"protocol 2", st->protocol_names[2], "Xmodem 1k "},
      {"protocol 3", st->protocol_names[3], "Ymodem Bat"},
      {"protocol 4", st->protocol_names[4], "Zmodem    "},
      {"send 1", st->protocol_send_options[1], " sx -c "},
      {"send 2", st->protocol_send_options[2], " sx -k "},
      {"send 3", st->protocol_send_options[3], " sb -k "},
      {"send 4", st->protocol_send_options[4], " sz -m "},
      {"receive 1", st->protocol_receive_options[1], " rc "},
      {"receive 2", st->protocol_receive_options[2], " rc "},
      {"receive 3", st->protocol_receive_options[3], " rb "},
      {"receive 4", st->protocol_receive_options[4], " rz -m "},
      {"access_text", st->access_text, "Access"},
      {"section_names 0", st->section_names[0], "All"},
      {"access_letters", st->access_letters, "ABCDEFGHIJKLMNO"},
      {"month_names", st->month_names, "JanFebMarAprMayJunJulAugSepOctNovDec"},
      {"editor_line_limit", st->editor_line_limit, "60"},
      {"refused name set", st->refused_chars[1], "\"\\/,?*!@$%^&()_+={}[]:;'<>|`~"},
      {"refused file-name set", st->refused_chars[2], "\"\\/,?*!@$%^&()_+={}[]:;'<>|`~ #"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  EXPECT_FALSE(st->initial_last_caller.empty());
}

TEST(FirstValues, NumbersAndEdgeCases) {
  auto st = first_values();
  // Entry i holds bit i - 1, so entry 1 is 1, entry 5 is 16 and entry 15 is 16384. Entry 0 has no
  // bit.
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(st->access_bits[static_cast<std::size_t>(i)], 1 << (i - 1)) << i;
  EXPECT_EQ(st->access_bits[0], 0);
  EXPECT_EQ(st->access_bits[15], 16384);
  EXPECT_EQ(st->access_bits[16], 32767);  // all fifteen bits, not -1
  EXPECT_EQ(st->true_value, -1);
  EXPECT_EQ(st->false_value, 0);
  EXPECT_EQ(st->key_timeout, 360);
  EXPECT_EQ(st->log_keep_lines, 100);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(st->protocol_names[static_cast<std::size_t>(p)].size(), 10u) << p;
  EXPECT_EQ(st->refused_chars[0], "");
  EXPECT_EQ(st->refused_chars[1].size(), 29u);
  EXPECT_EQ(st->refused_chars[1].front(), '"');
  EXPECT_EQ(st->refused_chars[2].size(), 31u);
  // The file-name set is the 29 characters of the name set followed by a blank and #, so position
  // 29 is where the two extra ones begin.
  EXPECT_EQ(st->refused_chars[2].substr(29), " #");
}

TEST(FirstValues, LeaveEverythingElseAsItWas) {
  auto st = first_values();
  EXPECT_EQ(st->caller_name, "");
  EXPECT_EQ(st->entry_code, 0);
  // Arrays may be set in part: the PhoneNumber line has a first value while City stays empty, and
  // section 0 is named while section 1 is not.
  EXPECT_EQ(st->caller_lines[UserLine::City], "");
  EXPECT_EQ(colour(*st, Colour::BrightRed), "");
  EXPECT_EQ(st->board_paths[1], "");
  EXPECT_EQ(st->section_names[1], "");
}

TEST(FreshState, IsEmptyUntilTarnwaveStarts) {
  SessionState st;
  EXPECT_EQ(st.entry_code, 0);
  EXPECT_EQ(st.caller_name, "");
  EXPECT_EQ(st.true_value, 0);
  EXPECT_EQ(st.crlf, "");
  EXPECT_EQ(st.access_bits[16], 0);
}

TEST(StateBytes, RoundTripKeepsEveryField) {
  auto filled = std::make_unique<SessionState>();
  testing::fill_every_field(*filled);
  // The filler gives the first text it meets all 256 byte values, so this makes sure that NUL, CR
  // and LF really take part in the round trip.
  ASSERT_EQ(filled->editor_lines[0].size(), 256u);
  auto back = std::make_unique<SessionState>();
  ASSERT_TRUE(deserialize_state(serialize_state(*filled), *back));
  EXPECT_EQ(testing::differing_fields(*filled, *back), "");
  // The filler really sets every field: none is left as in a fresh state.
  auto empty = std::make_unique<SessionState>();
  // Counts visited fields, an array being one field however many elements it has.
  int fields = 0;
  visit_fields(*empty, [&fields](const char*, const auto&) { ++fields; });
  std::string differ = testing::differing_fields(*back, *empty);
  // Names are joined by commas, so three differing fields give two commas, hence the + 1.
  EXPECT_EQ(std::count(differ.begin(), differ.end(), ',') + 1, fields);
}

TEST(StateBytes, DamagedBytesAreRefusedAndLeaveTheStateAlone) {
  auto filled = std::make_unique<SessionState>();
  testing::fill_every_field(*filled);
  const std::string good = serialize_state(*filled);
  std::string wrong_magic = good;
  wrong_magic[0] = 'X';
  std::string wrong_version = good;
  // XOR with a nonzero mask changes the byte whatever it held, so the case stays damaged if the
  // stored value changes.
  wrong_version[8] ^= 0x7F;
  std::string wrong_layout = good;
  wrong_layout[12] ^= 0x01;
  const std::string cases[] = {
      "", good.substr(0, 10), good.substr(0, good.size() - 1), good + "x", wrong_magic, wrong_version,
      wrong_layout,
  };
  for (const auto& bytes : cases) {
    // A new target for each case keeps one case from affecting the next.
    auto target = std::make_unique<SessionState>();
    // The filler writes runs of consecutive byte values, so it can't produce this text; a name
    // copied before the refusal would show.
    target->caller_name = "KEPT";
    EXPECT_FALSE(deserialize_state(bytes, *target)) << bytes.size();
    EXPECT_EQ(target->caller_name, "KEPT");
  }
}

}  // namespace
}  // namespace tw
