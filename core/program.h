// Program start, hand-over and program names.
//
// Every board program's main() hands its body to run_board_program() (the
// batch utilities and the outside tools have plain mains): it takes the
// session state over from the program before it (or starts empty), opens
// the console and takes up the caller's line, sets program_name, arms the
// error trap and runs the program's body. Control transfers thrown by the
// body end up here: a hand-over execs the next program in the same process,
// passing the whole state through an inherited memfd and keeping the line
// and the console open; a fresh start passes nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/session.h"

namespace tw {

struct ProgramHooks {
  // The program's code. May return (the program then ends, exit 0) or throw
  // a ControlTransfer.
  std::function<void(Session&)> body;
  // The program's main-menu point. The error trap throws
  // ResumeMenuTransfer; when the program's own loop top does not catch it,
  // run_board_program runs this (empty: the body again). May return (the
  // program ends) or throw a ControlTransfer.
  std::function<void(Session&)> main_menu_point;
};

int run_board_program(int argc, char** argv, const char* program_name, const ProgramHooks& hooks);

// The opening steps of every program: the local display in text mode, the
// program's name, the error trap armed with its main-menu point.
void start_program(Session& s, const char* program_name, const ProgramHooks& hooks);

// Replaces the process (returns only on failure, with the errno):
// proc::exec_program in the board, a stand-in in tests.
using ExecFunction = std::function<int(const std::string& path, const std::vector<std::string>& args,
                                       const std::vector<int>& keep_fds)>;

// The loop of run_board_program over a started session: runs the body and
// acts on every control transfer that leaves it. Returns the exit status.
// A hand-over that cannot exec is logged in ERROR.LOG and the program
// resumes at its main-menu point; in TARNWAVE, during the hang-up, or at
// the third failure in a row each within a second of the last, the call
// ends instead. A fresh start that cannot exec (logged too) starts TARNWAVE
// afresh; when the program to start or the one asking is TARNWAVE, the
// program ends with a non-zero status.
int run_program_loop(Session& s, const ProgramHooks& hooks, const ExecFunction& exec);

// The environment variable that names the inherited descriptor holding the
// state of a hand-over; the receiving program reads and removes it.
constexpr const char* HANDOVER_ENV = "TARNWAVE_HANDOVER_FD";

// Do not return: they throw HandOverTransfer.
[[noreturn]] void hand_over(Session& s, const Text& program);
// A fresh start passes no state; `args` follow the program's name.
[[noreturn]] void start_fresh(Session& s, const Text& program, std::vector<Text> args = {});

// "C:\BOARD\TARNWAVE.EXE" -> "TARNWAVE": the board names programs with or
// without a directory and ".EXE"; only the name counts, and the file is
// always looked for in the board directory.
Text program_stem(const Text& program);
// The program file in the board directory for a name as the board gives it
// ("MAIN", "MAIN.EXE", "C:\BOARD\TARNWAVE.EXE"), matched without regard to
// case and never through PATH. Empty when there is none.
std::string resolve_program(const Session& s, const Text& program);
// The existence test before a hand-over: the same resolved file can be
// opened for reading.
bool program_exists(const Session& s, const Text& program);

}  // namespace tw
