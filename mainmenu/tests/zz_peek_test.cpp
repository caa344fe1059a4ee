/*
 * Sends the statistics form through a refused computer type and a No, then prints the screen
 * without checking it.
 */
#include <gtest/gtest.h>
#include "mainmenu/tests/main_fixture.h"
namespace tw::testing {
TEST_F(MainTest, Peek) {
  for (const char* a : {"Y", "newpass\r", "hello\r", "linux pc\r", "2\r", "N", "\r", "\r", "\r", "Y"}) caller_types(a);
  run([&] { edit_personal_stats(s); });
  std::string t = saw();
  for (auto& c : t) if (c == '\r') c = '|';
  std::cout << t << std::endl;
}
}
