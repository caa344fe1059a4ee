// The menu prompt of the board's programs.
#include "core/menu_prompt.h"

#include "core/config_items.h"
#include "core/output.h"
#include "core/timekeeping.h"

namespace tw {

void prepare_menu_prompt(Session& s, TimeCheck check) {
  switch (check) {
    case TimeCheck::None:
      show_time_left_prefix(s);
      return;
    case TimeCheck::BeforeTag:
      end_call_if_time_is_up(s);
      show_time_left_prefix(s);
      return;
    case TimeCheck::AfterTag:
      show_time_left_prefix(s);
      end_call_if_time_is_up(s);
      return;
    case TimeCheck::AroundTag:
      show_time_left_prefix(s);
      end_call_if_time_is_up(s);
      // The tag is made anew, so the prompt printed next reflects the state after the check.
      show_time_left_prefix(s);
      return;
  }
}

void print_menu_prompt(Session& s, const MenuPrompt& p) {
  auto& st = s.st;
  // The name shows in whatever colour prompt_prefix leaves on, as bright cyan starts only after
  // it.
  print_text(s, (p.new_line ? st.crlf : Text()) + st.prompt_prefix + p.name + bright_cyan(s) + prompt_tail(st) + " ");
}

void show_menu_prompt(Session& s, const MenuPrompt& p) {
  // This must come first: print_menu_prompt only reads prompt_prefix and would otherwise show an
  // earlier prompt's tag.
  prepare_menu_prompt(s, p.time_check);
  print_menu_prompt(s, p);
}

}  // namespace tw
