/*
 * Checks the text helpers with tables and single values: squeezing blanks, taking the value of a
 * setting, upper case, and numbers written as text and read back. The tests share no state, so
 * rows can be added in any order. Most tables print a failing input between quotes, which makes
 * blanks at its ends visible.
 */
#include "core/text_util.h"

#include <gtest/gtest.h>

#include <climits>

namespace tw {
namespace {

struct TextCase {
  const char* in;
  const char* out;
};

TEST(TrimAndSqueeze, Table) {
  const TextCase cases[] = {
      {"  two   words  ", "two words"},
      {"", ""},
      {"     ", ""},
      {"a", "a"},
      {" a  b  c ", "a b c"},
      {"tab\there", "tab\there"},  // only blanks are squeezed
      {"x\xC4\xC4  y", "x\xC4\xC4 y"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_and_squeeze(c.in), c.out) << '"' << c.in << '"';
}

TEST(ExtractConfigValue, Table) {
  const TextCase cases[] = {
      {"Board name =   The  Tarn   Wave  ", "The Tarn Wave"},
      {"Formula = a = b", "a = b"},  // everything after the first "=", the second kept
      {"  no equals   sign here ", "no equals sign here"},
      {"Empty =", ""},
      {"=value", "value"},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_config_value(c.in), c.out) << '"' << c.in << '"';
}

// Bytes from 128 up must pass unchanged, whatever the locale would call a letter. The cast to
// unsigned char is needed where char is signed.
TEST(UpperCaseText, OnlyLettersAToZChange) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string up = upper_case_text(all);
  ASSERT_EQ(up.size(), all.size());
  for (int c = 1; c < 256; ++c) {
    int expect = c >= 'a' && c <= 'z' ? c - 32 : c;
    EXPECT_EQ(static_cast<unsigned char>(up[static_cast<std::size_t>(c - 1)]), expect) << c;
  }
}

// The printed form keeps a column for the sign, so 12 gives a leading blank and -3 none. An item
// adds one blank after it.
TEST(NumbersAsText, PrintedItemAndPlain) {
  EXPECT_EQ(number_as_printed(12), " 12");
  EXPECT_EQ(number_as_printed(0), " 0");
  EXPECT_EQ(number_as_printed(-3), "-3");
  EXPECT_EQ(number_item(7), " 7 ");
  EXPECT_EQ(number_item(-7), "-7 ");
  EXPECT_EQ(plain_number(-45), "-45");
  EXPECT_EQ(plain_number(2400), "2400");
}

// Reading stops at the first character that does not fit: 12abc is 12, and no digits at all is 0.
// Too large a number stays at LLONG_MAX instead of wrapping.
TEST(TextValue, ReadsLikeTheBoard) {
  struct Case {
    const char* in;
    long long value;
  };
  const Case cases[] = {
      {" 12 ", 12},  {"12abc", 12}, {"-5", -5}, {"+5", 5},       {"", 0},
      {"abc", 0},    {"  -", 0},    {"0300", 300}, {"99999999999999999999", LLONG_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(text_value(c.in), c.value) << '"' << c.in << '"';
}

// An exponent without digits is ignored, so 7e is 7. The words and hexadecimal forms that strtod
// accepts must read as 0.
TEST(TextRealValue, SignPointAndExponentOnly) {
  EXPECT_DOUBLE_EQ(text_real_value(" 1.5"), 1.5);
  EXPECT_DOUBLE_EQ(text_real_value("-.25x"), -0.25);
  EXPECT_DOUBLE_EQ(text_real_value("2E3"), 2000.0);
  EXPECT_DOUBLE_EQ(text_real_value("7e"), 7.0);
  EXPECT_DOUBLE_EQ(text_real_value("inf"), 0.0);
  EXPECT_DOUBLE_EQ(text_real_value("0x10"), 0.0);
  EXPECT_DOUBLE_EQ(text_real_value("N/A"), 0.0);
}

TEST(ItemContains, BlindToCase) {
  EXPECT_TRUE(item_contains("ansi on", "ON"));
  EXPECT_TRUE(item_contains("LNT", "n"));
  EXPECT_FALSE(item_contains("OFF", "ON"));
}

}  // namespace
}  // namespace tw
