// Processes: the exec of the next program of the board, and the running of
// outside tools by argv (never through a shell), with standard output
// redirected to a named file. Only sysop-configured command lines (the
// start-up command, the event file, the message programs) go to /bin/sh.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tw::proc {

// Replaces the running program. keep_fds stay open across the exec; every
// other descriptor but 0, 1 and 2 is closed. Returns only on failure, with
// the errno.
int exec_program(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<int>& keep_fds);

// Runs argv[0] (a path; never looked up on PATH unless it has no "/" and
// search_path is set), waits for it, and returns its exit status (128 + the
// signal when one ended it, -1 when it could not start). Its standard input
// is empty; stdout_path (a Linux path) empty: output goes to /dev/null.
int run_tool(const std::vector<std::string>& argv, const std::string& stdout_path = {},
             bool append = false, bool search_path = false);

// Runs argv[0] (a path) with this program's own standard input, output
// and error, the local console as they stand, and waits: as run_tool.
int run_on_console(const std::vector<std::string>& argv);

// A tool run by argv (as run_tool) with its standard output read a line
// at a time as it comes, so that only what is read is ever made: a tool
// still running when the reader is done is stopped.
class ToolLines {
 public:
  explicit ToolLines(const std::vector<std::string>& argv);
  ~ToolLines();
  ToolLines(const ToolLines&) = delete;
  ToolLines& operator=(const ToolLines&) = delete;

  bool started() const { return pid_ > 0; }
  // The next line without its CR LF (or LF); a line longer than max_length
  // comes in pieces of max_length. false at the end of the output.
  bool next_line(std::string& line, std::size_t max_length);

 private:
  int fd_ = -1;
  int pid_ = 0;
  std::string pending_;
  bool ended_ = false;
};

// Runs a sysop-configured command line through /bin/sh -c.
int run_shell(const std::string& command_line, const std::string& stdout_path = {},
              bool append = false);

// ---- what a program passes on -------------------------------------------

// The environment of this program and of every program it starts.
void set_environment(const std::string& name, const std::string& value);
void unset_environment(const std::string& name);
// A variable's value, removed from the environment; nullopt when unset.
std::optional<std::string> take_environment(const std::string& name);

// A variable set for the length of a scope, then as it was before.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::string& name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

// Lets one descriptor (-1: none) through to the programs started for the
// length of a scope.
class InheritedFd {
 public:
  explicit InheritedFd(int fd);
  ~InheritedFd();
  InheritedFd(const InheritedFd&) = delete;
  InheritedFd& operator=(const InheritedFd&) = delete;

 private:
  int fd_;
  int flags_ = -1;
};

// ---- this program's own process -----------------------------------------

// A write to a line whose far end is gone fails instead of ending the
// program.
void ignore_broken_pipe();
// For a short-lived program that takes a big block at its start: blocks
// of up to a megabyte come from the heap, not from mmap, and the heap is
// not given back to the system while its free top is under two.
void keep_heap_for_the_program();
// The heap's pages for a block of `bytes` at its top made in one call,
// not in one page fault each.
void prepare_heap(std::size_t bytes);

}  // namespace tw::proc
