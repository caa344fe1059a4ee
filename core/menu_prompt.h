// The menu prompt of the board's programs: the time-left tag, the menu's
// name, bright cyan, the configured prompt tail and a blank. Which menus run
// the daily time check there, and where against the tag, is each menu's
// own; the check and the tag are made here, so a change to either reaches
// every menu at once.
#pragma once

#include "core/session.h"

namespace tw {

// Where a menu runs the daily time check against its time-left tag. The
// line editor and the sysop tools run none; a check that finds the time
// up ends the call.
enum class TimeCheck {
  None,
  BeforeTag,   // the check, then the tag
  AfterTag,    // the tag, then the check
  AroundTag,   // the tag, the check, the tag again
};

struct MenuPrompt {
  Text name;                          // the menu's name, its blank included
  TimeCheck time_check = TimeCheck::None;
  bool new_line = true;               // CR LF before the tag
};

// The time check as the menu has it and the time-left tag (prompt_prefix,
// with the pickup of an access change and the new-mail notice).
void prepare_menu_prompt(Session& s, TimeCheck check);
// The prompt itself, without line end, from the tag prepared last.
void print_menu_prompt(Session& s, const MenuPrompt& p);
// Both in turn: for a menu that does nothing between them.
void show_menu_prompt(Session& s, const MenuPrompt& p);

}  // namespace tw
