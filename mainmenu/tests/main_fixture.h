// MAIN over fakes: the call fixture of the log-on tests (a scratch board
// directory, COM1 with carrier, answers typed one at a time as the program
// waits) with John Smith on line in MAIN, the sample board's labels and
// the paging, graffiti and validation settings MAIN reads.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "core/config_items.h"
#include "core/stats.h"
#include "logon/tests/call_fixture.h"
#include "mainmenu/main_menu.h"

namespace tw::testing {

class MainTest : public CallTest {
 protected:
  MainMenu menu;

  MainTest() {
    auto& st = s.st;
    s.program_name = "MAIN";
    menu.random.seed(7);
    const char* stats[] = {"",          "Date",        "Last Caller", "Logoff Time", "LC Minutes",
                           "Total Calls", "Calls Today", "Posts Today", "Reads Today", "Uploads",
                           "Downloads", "Minutes",     "New Users"};
    for (int k = 1; k <= 12; ++k) {
      Text l = stats[k];
      l.resize(11, ' ');
      st.stat_labels[static_cast<std::size_t>(k)] = l + ": ";
    }
    st.right_names[5] = "Sysop";
    auto_validate(st) = "NO";
    auto_validate_level(st) = "511";
    graffiti_level(st) = "1";
    page_limit(st) = "NO";
    st.page_window_start = "0800";
    st.page_window_end = "2200";
    st.page_sound = FALSE_FLAG;
    st.time_limit = 60;
    UserRecord john = user("John Smith");
    john.line(9) = "1";
    caller_on_line(1, john);
    s.sysop_key = handle_sysop_key;
  }

  // Where a routine left to, with the answers given so far.
  Outcome run(const std::function<void()>& f) { return run_to_end(f); }
  Outcome once() {
    return run([&] { run_main_menu_once(s, menu); });
  }
  // A command as typed at the MAIN MENU prompt, with the answers after it.
  Outcome command(const std::string& key, std::initializer_list<const char*> then = {}) {
    caller_types(key);
    for (const char* a : then) caller_types(a);
    return once();
  }


  // Empty program files in the board directory, for the existence tests.
  void install(std::initializer_list<const char*> programs) const {
    for (const char* p : programs) put(p, "");
  }

  void be_guest() {
    UserRecord g = user("Guest User");
    g.line(9) = "1";
    caller_on_line(2, g);
  }
};

}  // namespace tw::testing
