// The fixture of the call scenarios: a fresh sample board, TARNWAVE on the
// local console once the scenario starts it, and the steps of a call that
// every scenario takes on its way to the part it tests.
//
//   class PosthallScenario : public BoardScenario {
//     void SetUp() override {
//       if (auto p = missing_program({"TARNWAVE", "MAIN", "POSTHALL"}); !p.empty())
//         GTEST_SKIP() << p << " is not built";
//       write_user_file(board, {{.name = "John Smith", .password = "SECRET"}});
//       start_board();
//     }
//   };
//   auto caller = at_main_menu("John Smith;secret");  // MAIN MENU > shown
//   caller->type("A");
//   answer(*caller, "General [1] > ", "P");
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "tests/harness/board_records.h"
#include "tests/harness/harness.h"

namespace tw::e2e {

inline constexpr char kColourQuestion[] = "Would you like ANSI Color/Graphics (Y/n)? ";
inline constexpr char kNamePrompt[] = "Please enter your first and last name: ";
inline constexpr char kStatsQuestion[] = "Display User and System Stat's (Y/n)? ";
inline constexpr char kMainMenu[] = "MAIN MENU > ";

class BoardScenario : public ::testing::Test {
 protected:
  // The first of `programs` that is not built, "" when all are.
  std::string missing_program(std::initializer_list<const char*> programs) const;
  // TARNWAVE on the local console, waiting for a call.
  void start_board(StartOptions options = {});

  // A caller answered, without colour, at the name prompt.
  std::unique_ptr<Caller> call();
  // The same caller with "name;password" typed.
  std::unique_ptr<Caller> log_on(const std::string& name_and_password);
  // The same caller past the arrival, without the statistics, at MAIN's menu.
  std::unique_ptr<Caller> at_main_menu(const std::string& name_and_password);

  // Waits for the prompt on either side (a Caller or the LocalConsole) and
  // types the keys. The time allowed covers a hand-over on a busy machine.
  template <class Side> static void answer(Side& side, const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(side.expect(prompt, 20)) << prompt;
    side.type(keys);
  }
  // On either side at the colour question: the log-on with "name;password"
  // and on past the arrival, without the statistics, to MAIN's menu.
  template <class Side> static void log_on_to_main_menu(Side& side, const std::string& name_and_password) {
    answer(side, kColourQuestion, "N");
    answer(side, kNamePrompt, name_and_password + "\r");
    to_main_menu(side);
  }
  // At MAIN's first question: no statistics, on to the menu.
  template <class Side> static void to_main_menu(Side& side) {
    answer(side, kStatsQuestion, "N");
    EXPECT_TRUE(side.expect(kMainMenu, 20));
  }

  // At the application's address, the rest of Jane Doe's: 12 Oak Lane,
  // Springfield IL 62701, 217-5551234, password secret99, born 01 Jan 90,
  // the second computer type.
  static void fill_in_jane_does_application(Caller& caller);
  // At "Wanna Sign Up": Jane Doe applies, name typed, up to her new record.
  static void apply_as_jane_doe(Caller& caller);

  BoardDir board;
  std::unique_ptr<LocalConsole> sysop;
};

}  // namespace tw::e2e
