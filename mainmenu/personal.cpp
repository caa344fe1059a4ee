// The caller's own changes to his record (command P): password, the free
// application field of line 23 and the computer type of line 24. The
// changes stay in the session's copy of the record until the call ends.
#include <algorithm>
#include <utility>

#include "core/computer_types.h"
#include "core/config_items.h"
#include "core/input.h"
#include "core/output.h"
#include "core/records.h"
#include "core/text_util.h"
#include "mainmenu/main_menu.h"

namespace tw {

namespace {

constexpr int kPasswordLine = UserLine::Password;
constexpr int kFreeLine = UserLine::ApplicationField23;
constexpr int kComputerLine = UserLine::ComputerType;
constexpr int kFormLines = UserLine::LastHeadLine;
const Text kCtrlC = "\x03";
// A password kept in stored form has no length to show.
constexpr std::size_t kStoredPasswordMask = 8;

enum class Field { Taken, Unchanged, Cancelled, Menu };

// What a masked answer leaves in the shared work texts is not kept.
void forget_typed_text(Session& s) {
  s.st.reply.clear();
  s.st.scratch_text.clear();
  s.st.work_text.clear();
}

Text ask(Session& s, int k, bool masked, const Text& offered) {
  auto& st = s.st;
  const auto K = static_cast<std::size_t>(k);
  print_text(s, bright_yellow(s) + st.user_field_labels[K]);
  LineOptions input{
      .max = st.user_field_max[K], .capitalise = true, .quote_to_apostrophe = true, .refused = REFUSE_NAME_CHARS};
  if (masked) {
    input.mode = INPUT_MASKED;
  } else {
    input.preset = offered;
  }
  return ask_line(s, input);
}

bool too_short(Session& s, int k, const Text& reply) {
  const int minimum = s.st.user_field_min[static_cast<std::size_t>(k)];
  if (static_cast<int>(reply.size()) >= minimum) return false;
  print_line(s, s.st.too_short_text + s.st.too_short_tail + number_as_printed(minimum) + ")");
  return true;
}

// The password: ENTER keeps it; a new one goes into the work copy in its
// stored form at once, and only its length is remembered.
Field ask_password(Session& s, std::size_t& typed_length) {
  for (;;) {
    const Text reply = ask(s, kPasswordLine, true, {});
    forget_typed_text(s);
    if (reply.empty()) return Field::Unchanged;
    if (reply == kCtrlC) return Field::Menu;
    if (too_short(s, kPasswordLine, reply)) continue;
    Text stored = make_stored_password(reply);
    if (stored.empty()) {
      // A blank line 8 would match nothing: the caller keeps the old one.
      print_line(s, s.st.crlf + bright_red(s) + "Your password could not be changed; the old one stays.");
      return Field::Unchanged;
    }
    s.st.work_lines[kPasswordLine] = std::move(stored);
    typed_length = reply.size();
    return Field::Taken;
  }
}

Field ask_free_field(Session& s) {
  for (;;) {
    const Text reply = ask(s, kFreeLine, false, s.st.work_lines[kFreeLine]);
    if (reply.empty()) return Field::Menu;
    if (reply == kCtrlC) return Field::Cancelled;
    if (too_short(s, kFreeLine, reply)) continue;
    s.st.work_lines[kFreeLine] = reply;
    return Field::Taken;
  }
}

Field ask_computer_type(Session& s) {
  auto& st = s.st;
  for (;;) {
    show_computer_type_list(s);
    const Text reply = ask(s, kComputerLine, false, st.work_lines[kComputerLine]);
    if (reply.empty()) return Field::Menu;
    if (reply == kCtrlC) return Field::Cancelled;
    if (too_short(s, kComputerLine, reply)) continue;
    const int count = computer_type_total(s);
    const auto named = std::find(st.computer_types.begin() + 1, st.computer_types.begin() + 1 + count, reply);
    if (named != st.computer_types.begin() + 1 + count) {
      st.work_lines[kComputerLine] = reply;
      return Field::Taken;
    }
    const int choice = computer_type_choice(s, reply);
    if (choice < 0) continue;  // neither a listed name nor a number
    if (choice == 0) {
      show_invalid_command(s);
      continue;
    }
    st.work_lines[kComputerLine] = st.computer_types[static_cast<std::size_t>(choice)];
    return Field::Taken;
  }
}

std::size_t password_mask_length(const Text& line8, std::size_t typed_length) {
  if (typed_length > 0) return typed_length;
  return is_stored_password(line8) ? kStoredPasswordMask : line8.size();
}

void show_summary(Session& s, std::size_t typed_length) {
  auto& st = s.st;
  clear_screen(s);
  print_line(s, st.crlf_twice + bright_cyan(s) + "Here's what you've entered:" + st.crlf);
  const Text mask(password_mask_length(st.work_lines[kPasswordLine], typed_length), '_');
  print_line(s, bright_yellow(s) + st.user_field_labels[kPasswordLine] + bright_white(s) + mask);
  for (int k : {kFreeLine, kComputerLine})
    print_line(s, bright_yellow(s) + st.user_field_labels[static_cast<std::size_t>(k)] + bright_white(s) +
                      st.work_lines[static_cast<std::size_t>(k)]);
  print_line(s, "");
}

}  // namespace

void edit_personal_stats(Session& s) {
  auto& st = s.st;
  print_text(s, st.crlf + bright_green(s) + "Change Personal Stats? [N/y/abort] ");
  st.default_yes = FALSE_FLAG;
  read_yes_no_abort(s);
  if (!st.answer_yes) return;
  for (;;) {
    print_line(s, st.crlf + "ENTER leaves the field unchanged. Ctrl-C will exit.");
    std::copy_n(st.caller_lines.begin() + 1, kFormLines, st.work_lines.begin() + 1);
    print_line(s, st.crlf + bright_yellow(s) + st.user_field_labels[UserLine::UserName] + bright_white(s) + st.caller_name);

    std::size_t typed_length = 0;
    if (ask_password(s, typed_length) == Field::Menu) return;
    Field f = ask_free_field(s);
    if (f == Field::Menu) return;
    if (f != Field::Cancelled && ask_computer_type(s) == Field::Menu) return;

    show_summary(s, typed_length);
    print_text(s, st.correct_prompt);
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_no) continue;
    if (st.answer_yes) std::copy_n(st.work_lines.begin() + 1, kFormLines, st.caller_lines.begin() + 1);
    return;
  }
}

}  // namespace tw
