// READROOM over fakes: the call fixture of the log-on tests (a scratch
// board directory, COM1 with carrier, answers typed one at a time as the
// program waits) with John Smith on line, a text directory TEXTS, MAIN
// there to go back to, and helpers for menu files and texts.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "logon/tests/call_fixture.h"
#include "texts/readroom.h"

namespace tw::testing {

class ReadroomTest : public CallTest {
 protected:
  TextMenu menu;

  ReadroomTest() {
    auto& st = s.st;
    s.program_name = "READROOM";
    std::filesystem::create_directories(dir + "/TEXTS");
    text_dir(st) = dir + "/TEXTS";
    UserRecord john = user("John Smith");
    john.line(9) = "1";
    john.line(19) = "0";  // no more-prompts unless a test asks for them
    caller_on_line(1, john);
    s.sysop_key = handle_sysop_key;
    put("MAIN.EXE", "");
  }

  // A menu line as the sysop writes it: the letter, the file column
  // (columns 4-11), a description.
  static std::string item(char letter, const std::string& file, const std::string& description = "A text") {
    std::string l = std::string(" ") + letter + " " + file;
    l.resize(19, ' ');
    return l + description;
  }
  static std::string sub_menu(char letter, const std::string& title) {
    std::string l = std::string(" ") + letter + " SUBMENU";
    l.resize(19, ' ');
    return l + title;
  }
  // A menu file of two heading lines and the items.
  void menu_file(const std::string& name, const std::vector<std::string>& items) const {
    std::string bytes = "Heading line one\r\nHeading line two\r\n";
    for (const auto& i : items) bytes += i + "\r\n";
    put(name, bytes);
  }
  void text(const std::string& name, const std::string& body = "Some text\r\n") const {
    put("TEXTS/" + name, body);
  }
  void colour_caller() {
    s.st.ansi_mode = 1;
    apply_ansi_setting(s);
  }

  // READROOM as MAIN starts it, run until it leaves.
  Outcome run_readroom() {
    return run_to_end([&] { start_text_section(s, menu); });
  }
  // The answers, each typed at the next prompt; "M" at the end goes back
  // to MAIN.
  Outcome keys(std::initializer_list<const char*> typed) {
    for (const char* k : typed) caller_types(k);
    return run_readroom();
  }

  std::string text_path(const std::string& name) const { return dir + "/TEXTS\\" + name; }
};

}  // namespace tw::testing
