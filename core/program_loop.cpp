// The hand-over and the program's loop: the state and the line passed on
// through a memfd at every exec, taken over at the start, and the loop
// that acts on every control transfer.
#include "core/program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/control.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/state_bytes.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "platform/board_files.h"
#include "platform/memfd.h"
#include "platform/process.h"

namespace tw {

// ---- the hand-over --------------------------------------------------------
//
// The sender writes the line's descriptor and text and then the state into
// a memfd, names it in HANDOVER_ENV and execs; the receiver checks that the
// descriptor is such a memfd, maps it, takes the state out and removes the
// variable. The memfd then stays with the receiver (close-on-exec) and
// carries its state on at its own hand-over, so the memory for the state
// is found once a call, not at every hop.

namespace {

// The memfd the state came in, kept for the next hand-over; -1 if none.
int carrier_fd = -1;

// The memfd holding the state, ready for exec_program to keep; -1 with
// errno set on failure (the carrier is then given up).
int state_memfd(const SessionState& st, int line_fd, const std::string& line_info) {
  int fd = carrier_fd;
  carrier_fd = -1;
  return proc::fill_memfd(fd, handover_size(st, line_info),
                          [&](char* p) { write_handover(p, st, line_fd, line_info); });
}

// What the program before this one handed over.
class Handed {
 public:
  Handed() {
    const std::optional<std::string> value = proc::take_environment(HANDOVER_ENV);
    if (!value) return;
    const std::string& text = *value;
    int fd = -1;
    if (!text.empty() && text.size() < 8 && text.find_first_not_of("0123456789") == std::string::npos)
      fd = std::atoi(text.c_str());
    if (fd < 3 || !proc::is_carrier_memfd(fd)) {
      problem = "the hand-over names no state";
      return;
    }
    memfd_ = std::make_unique<proc::MemfdBytes>(fd);
    if (!memfd_->mapped()) {
      problem = "the state handed over cannot be read";
      return;
    }
    std::optional<HandoverHead> head = read_handover_head(memfd_->bytes());
    if (!head) {
      problem = "the state handed over is of another version of the board";
      return;
    }
    line_fd = head->line_fd;
    line_info = std::move(head->line_info);
    state_at_ = head->state_at;
  }

  // Fills st (an empty state) with the state handed over; on a refusal st
  // is empty again and the line is given up.
  void take_state(SessionState& st) {
    if (!readable()) return;
    if (!read_state(memfd_->bytes().substr(state_at_), st)) {
      st = SessionState{};
      problem = "the state handed over is of another version of the board";
    }
  }

  // The heap the state's texts will take.
  std::size_t text_heap() const { return readable() ? heap_for_texts(memfd_->bytes().substr(state_at_)) : 0; }

  // The memfd becomes the carrier of this program's own hand-over.
  void keep_memfd() {
    if (!memfd_ || !problem.empty()) return;
    int fd = memfd_->release();
    if (fd >= 0) carrier_fd = fd;
  }

  int line_fd = -1;
  std::string line_info;
  std::string problem;  // why a hand-over's state was refused

 private:
  bool readable() const { return memfd_ && memfd_->mapped() && problem.empty(); }
  std::unique_ptr<proc::MemfdBytes> memfd_;
  std::size_t state_at_ = 0;
};

// Execs the target of a hand-over; returns only when that failed, with
// the errno.
int perform_hand_over(Session& s, const HandOverTransfer& t, const ExecFunction& exec) {
  std::string path = resolve_program(s, t.program);
  if (path.empty()) return ENOENT;
  std::vector<int> keep;
  int memfd = -1;
  if (t.kind == HandoverKind::HANDOVER_KEEP_STATE) {
    // Paging set for this program's own screens stays here.
    end_forced_paging(s);
    int line_fd = s.line.handover_fd();
    memfd = state_memfd(s.st, line_fd, s.line.handover_info());
    if (memfd < 0) return errno;
    keep.push_back(memfd);
    if (line_fd >= 0) keep.push_back(line_fd);
    proc::set_environment(HANDOVER_ENV, std::to_string(memfd));
  } else {
    s.line.close();
    proc::unset_environment(HANDOVER_ENV);
  }
  // The console stays raw through the exec: the next program takes it as
  // it is (keys typed meanwhile wait for it; no echo, no Ctrl-C signal).
  std::fflush(nullptr);
  std::vector<std::string> argv{upper_case_text(program_stem(t.program))};
  argv.insert(argv.end(), t.args.begin(), t.args.end());
  int err = exec(path, argv, keep);
  proc::unset_environment(HANDOVER_ENV);
  // Still here: the memfd waits for the next try.
  if (memfd >= 0) carrier_fd = memfd;
  return err ? err : ENOEXEC;
}

bool is_tarnwave(const Text& program) { return upper_case_text(program_stem(program)) == "TARNWAVE"; }

}  // namespace

// ---- the program's start and its loop ----------------------------------

void start_program(Session& s, const char* program_name, const ProgramHooks&) {
  s.console.set_size(80, 25);  // text mode, page 0
  s.program_name = program_name;
  // The trap unwinds to the program's loop top, or to run_program_loop,
  // which runs the program's main-menu point there: never on top of the
  // routine that failed.
  s.main_menu_point = [](Session&) { throw ResumeMenuTransfer{}; };
  // The sysop's function keys work at every prompt of every program.
  s.sysop_key = handle_sysop_key;
}

int run_program_loop(Session& s, const ProgramHooks& hooks, const ExecFunction& exec) {
  auto menu_point = [&s, &hooks] {
    if (hooks.main_menu_point)
      hooks.main_menu_point(s);
    else
      hooks.body(s);
  };
  std::function<void()> next = [&s, &hooks] { hooks.body(s); };
  bool hanging_up = false;
  int quick_failures = 0;
  double last_failure = -1e9;

  for (;;) {
    try {
      next();
      return 0;
    } catch (const HandOverTransfer& t) {
      int err = perform_hand_over(s, t, exec);
      // Still here: the exec failed. It never falls back into the code
      // that asked for it.
      int number = files::board_error_from_errno(err);
      (void)append_error_log(s, number);
      if (t.kind == HandoverKind::HANDOVER_FRESH_START) {
        if (is_tarnwave(t.program) || s.program_name == "TARNWAVE") {
          // TARNWAVE itself, or a program it starts between calls: the
          // board cannot go on.
          s.console.write("\r\n" + upper_case_text(program_stem(t.program)) + " could not be started: " +
                          std::strerror(err) + "\r\n");
          s.console.restore();
          return 1;
        }
        next = [&s] { start_fresh(s, "TARNWAVE.EXE"); };  // the call is over anyway
        continue;
      }
      double now = s.clock.monotonic();
      quick_failures = now - last_failure < 1.0 ? quick_failures + 1 : 1;
      last_failure = now;
      // TARNWAVE's caller has no menu to go back to, and a menu point that
      // fails at once again would go round for ever: the call ends.
      if (s.program_name == "TARNWAVE" || hanging_up || quick_failures >= 3) {
        next = [] { throw HangUpTransfer(HangUpEntry::ModemHangUp); };
        continue;
      }
      next = menu_point;
    } catch (const HangUpTransfer& h) {
      if (hanging_up) {
        next = [&s] { start_fresh(s, "TARNWAVE.EXE"); };
        continue;
      }
      hanging_up = true;
      HangUpEntry entry = h.entry;
      next = [&s, entry] { run_hang_up_sequence(s, entry); };
    } catch (const ShutdownTransfer&) {
      s.line.close();
      s.console.restore();
      return 0;
    } catch (const ResumeMenuTransfer&) {
      next = menu_point;
    } catch (const BoardError& e) {
      int number = e.number;
      next = [&s, number, menu_point] {
        // The failed operation is gone: whatever the trap says, the
        // program goes on from its main-menu point.
        handle_system_error(s, number);
        menu_point();
      };
    } catch (const std::exception&) {
      // An unexpected failure of the run-time: the trap's fatal path.
      next = [&s] { handle_system_error(s, ERR_INTERNAL); };
    }
  }
}

int run_board_program(int, char**, const char* program_name, const ProgramHooks& hooks) {
  // The line is a socket or a device: a caller gone shows as an error.
  proc::ignore_broken_pipe();
  // A state's texts come into the top of the heap (prepare_heap), and stay
  // there for the program's short life.
  proc::keep_heap_for_the_program();
  auto handed = std::make_unique<Handed>();
  std::unique_ptr<SerialLine> line = take_up_line(handed->line_fd, handed->line_info);
  // The session and the texts of its state take a big block and a
  // thousand small ones at the top of the heap.
  proc::prepare_heap(sizeof(Session) + handed->text_heap() + 4096);
  auto s = std::make_unique<Session>(system_clock(), local_console(), *line);
  handed->take_state(s->st);
  handed->keep_memfd();
  std::string problem = handed->problem;
  // Without its state the line is no use to this program.
  if (!problem.empty() && handed->line_fd >= 0) line->close();
  handed.reset();
  start_program(*s, program_name, hooks);
  if (!problem.empty()) s->console.write(Text(program_name) + ": " + problem + "; starting without it.\r\n");
  return run_program_loop(*s, hooks, proc::exec_program);
}

}  // namespace tw
