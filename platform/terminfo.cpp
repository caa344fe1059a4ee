// The function keys of a terminal from its terminfo entry. Kept apart from
// console.cpp because <term.h> defines macros named like ordinary words.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace tw::detail {

// Terminfo capability names with the DOS scan codes of the same keys.
std::vector<std::pair<std::string, int>> terminfo_key_sequences(const char* term, bool& ok) {
  struct Cap {
    const char* name;
    int scan;
  };
  static const Cap caps[] = {
      {"kf1", 59},    {"kf2", 60},    {"kf3", 61},    {"kf4", 62},    {"kf5", 63},
      {"kf6", 64},    {"kf7", 65},    {"kf8", 66},    {"kf9", 67},    {"kf10", 68},
      {"kf11", 133},  {"kf12", 134},  {"kf13", 84},   {"kf14", 85},   {"kf15", 86},
      {"kf16", 87},   {"kf17", 88},   {"kf18", 89},   {"kf19", 90},   {"kf20", 91},
      {"kf21", 92},   {"kf22", 93},   {"kf25", 94},   {"kf26", 95},   {"kf27", 96},
      {"kf28", 97},   {"kf29", 98},   {"kf30", 99},   {"kf31", 100},  {"kf32", 101},
      {"kf33", 102},  {"kf34", 103},  {"kf49", 104},  {"kf50", 105},  {"kf51", 106},
      {"kf52", 107},  {"kf53", 108},  {"kf54", 109},  {"kf55", 110},  {"kf56", 111},
      {"kf57", 112},  {"kf58", 113},  {"kcuu1", 72},  {"kcud1", 80},  {"kcub1", 75},
      {"kcuf1", 77},  {"khome", 71},  {"kend", 79},   {"kpp", 73},    {"knp", 81},
      {"kich1", 82},  {"kdch1", 83},
  };
  std::vector<std::pair<std::string, int>> out;
  int err = 0;
  ok = setupterm(const_cast<char*>(term), STDOUT_FILENO, &err) == OK;
  if (!ok) return out;
  for (const Cap& c : caps) {
    const char* v = tigetstr(const_cast<char*>(c.name));
    if (v && v != reinterpret_cast<const char*>(-1) && *v) out.emplace_back(v, c.scan);
  }
  del_curterm(cur_term);
  return out;
}

}  // namespace tw::detail
