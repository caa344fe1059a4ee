/*
 * Takes a test caller from dialling in to the point where a scenario starts. The caller helpers
 * stack: at_main_menu() builds on log_on(), which builds on call(), and the returned caller
 * belongs to the scenario. start_board() goes first, so that a board is waiting when call() dials
 * its telnet port.
 */
#include "tests/harness/scenario.h"

#include <utility>

namespace tw::e2e {

std::string BoardScenario::missing_program(std::initializer_list<const char*> programs) const {
  for (const char* p : programs)
    if (!board.has_program(p)) return p;
  return "";
}

void BoardScenario::start_board(StartOptions options) {
  sysop = std::make_unique<LocalConsole>(board, "TARNWAVE", std::move(options));
  // A failed ASSERT leaves this function alone; the calling SetUp() or test runs on.
  ASSERT_TRUE(sysop->expect("Waiting for Call", 20));
}

std::unique_ptr<Caller> BoardScenario::call() {
  auto caller = Caller::dial(board.telnet_port());
  // EXPECT, since ASSERT needs a void function: a missed prompt is recorded and the key is still
  // typed.
  EXPECT_TRUE(caller->expect(kColourQuestion, 20));
  caller->type("N");
  EXPECT_TRUE(caller->expect(kNamePrompt));
  return caller;
}

std::unique_ptr<Caller> BoardScenario::log_on(const std::string& name_and_password) {
  auto caller = call();
  caller->type(name_and_password + "\r");
  return caller;
}

std::unique_ptr<Caller> BoardScenario::at_main_menu(const std::string& name_and_password) {
  auto caller = log_on(name_and_password);
  to_main_menu(*caller);
  return caller;
}

// Follows the order in which the board asks, since answer() types nothing until its prompt has
// come.
void BoardScenario::fill_in_jane_does_application(Caller& caller) {
  answer(caller, "Address   : ", "12 oak lane\r");
  answer(caller, "City      : ", "springfield\r");
  answer(caller, "State     : ", "il\r");
  answer(caller, "Zip Code  : ", "62701\r");
  answer(caller, "Area Code : ", "217\r");
  answer(caller, "Phone     : ", "5551234\r");
  answer(caller, "Password  : ", "secret99\r");
  answer(caller, "Birthday  : ", "010190\r");
  answer(caller, "Enter number that best describes your computer...", "2\r");
}

void BoardScenario::apply_as_jane_doe(Caller& caller) {
  answer(caller, "Wanna Sign Up (Y/n)? ", "Y");
  answer(caller, "Join Tarn Wave BBS (Y/n)? ", "Y");
  answer(caller, "Name      : ", "jane doe\r");
  fill_in_jane_does_application(caller);
  answer(caller, "Is this data correct (Y/n)? ", "Y");
  ASSERT_TRUE(caller.expect("Adding you to system userfiles."));
}

}  // namespace tw::e2e
