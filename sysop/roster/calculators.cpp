// The access-level calculators of fields 9 and 10: "C" builds the level
// bit by bit from yes/no questions, "?" lists the bits the present level
// holds.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/config_items.h"
#include "core/input.h"
#include "core/output.h"
#include "core/questions.h"
#include "core/text_util.h"
#include "sysop/roster/roster.h"

namespace tw {

namespace {

constexpr int kBases = 10;
constexpr int kRights = 5;
constexpr int kSections = 15;

std::size_t at(int n) { return static_cast<std::size_t>(n); }

// The level of line 9 or 10 of the work copy, rounded, in 16 bits.
int present_level(const Session& s, int line) {
  const double value = std::clamp(text_real_value(s.st.work_record[at(line)]), -32768.0, 65535.0);
  return static_cast<std::int16_t>(std::lround(value));
}

// A negative level holds no bit: -1 marks an application awaiting
// validation, whose calculator starts from no access at all (never from
// the sysop's right).
bool holds_bit(const Session& s, int level, int i) { return level >= 0 && (level & s.st.access_bits[at(i)]) != 0; }

// One question of a calculator, its default from the present level; true
// for Yes.
bool granted(Session& s, const Text& question, bool present) {
  return ask_yes_no(s, question + (present ? s.st.yes_no_suffix : s.st.no_yes_suffix), present);
}

void show_bit(Session& s, const Text& name, bool set, const Text& yes, const Text& no) {
  print_text(s, name);
  print_line(s, set ? yes : no);
}

int section_questions(const Session& s) { return std::clamp(s.st.section_count, 0, kSections); }

}  // namespace

bool run_level_calculator(Session& s, int field, Text& answer) {
  if (answer == "C") {
    if (field == 9) calculate_message_level(s, answer);
    if (field == 10) calculate_transfer_level(s, answer);
    return false;
  }
  if (answer == "?" && (field == 9 || field == 10)) {
    if (field == 9) list_message_level(s);
    if (field == 10) list_transfer_level(s);
    return true;
  }
  return false;
}

void calculate_message_level(Session& s, Text& answer) {
  auto& st = s.st;
  const int present = present_level(s, 9);
  int level = 0;
  print_line(s, "MB/Misc Level Calculator");
  for (int i = 1; i <= kBases; ++i) {
    if (granted(s, st.base_names[at(i)] + st.message_word + " Base " + st.access_text, holds_bit(s, present, i)))
      level += st.access_bits[at(i)];
  }
  for (int i = kBases + 1; i <= kBases + kRights; ++i) {
    if (granted(s, st.right_names[at(i - kBases)], holds_bit(s, present, i))) level += st.access_bits[at(i)];
  }
  answer = plain_number(level);
  print_line(s, st.user_field_labels[UserLine::MessageLevel] + answer);
}

void calculate_transfer_level(Session& s, Text& answer) {
  auto& st = s.st;
  const int present = present_level(s, 10);
  int level = 0;
  print_line(s, "Xfer Level Calculator");
  for (int sec = 1; sec <= section_questions(s); ++sec) {
    if (granted(s, st.section_names[at(sec)] + " Xfer " + st.access_text, holds_bit(s, present, sec)))
      level += st.access_bits[at(sec)];
  }
  answer = plain_number(level);
  print_line(s, st.user_field_labels[UserLine::TransferLevel] + answer);
}

void list_message_level(Session& s) {
  auto& st = s.st;
  const int present = present_level(s, 9);
  print_line(s, "MB/Misc Level" + number_as_printed(present) + " " + st.access_text + ": ");
  for (int i = 1; i <= kBases; ++i)
    show_bit(s, st.base_names[at(i)] + " Msg Base - ", holds_bit(s, present, i), st.yes_word, st.no_word);
  for (int i = kBases + 1; i <= kBases + kRights; ++i)
    show_bit(s, st.right_names[at(i - kBases)] + " - ", holds_bit(s, present, i), st.yes_word, st.no_word);
}

void list_transfer_level(Session& s) {
  auto& st = s.st;
  const int present = present_level(s, 10);
  print_line(s, "Xfer Section Level" + number_as_printed(present) + " " + st.access_text + ": ");
  // Every section is listed, those beyond the configured ones unnamed.
  for (int sec = 1; sec <= kSections; ++sec)
    show_bit(s, st.section_names[at(sec)] + " Xfer " + st.access_text + " - ", holds_bit(s, present, sec), "Yes", "No");
}

}  // namespace tw
