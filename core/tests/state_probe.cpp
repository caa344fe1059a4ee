// STATEPROBE: a board program for the hand-over tests and the benchmark.
// It takes over what the program before it passed on and, when asked
// through PROBE_OUT, writes down what it found: the state's bytes in
// PROBE_OUT, and in PROBE_OUT.REPORT its own name, whether the hand-over
// variable is still set, its open descriptors above 2 (the memfd that
// carries the state on, close-on-exec, apart), and whether the
// line's descriptor (PROBE_LINE_FD) is open, greeting the caller on it;
// through PROBE_HWM its peak resident memory; through PROBE_CHAIN it first
// hands over to itself that many times (started afresh with PROBE_FRESH).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/program.h"
#include "core/state_bytes.h"
#include "platform/board_files.h"

namespace {

// PROBE_HWM: the program's peak resident memory in KiB, from the kernel.
void report_peak_memory(const char* path) {
  auto status = tw::files::read_lines("/proc/self/status");
  if (!status) return;
  for (const auto& l : *status)
    if (l.rfind("VmHWM:", 0) == 0) tw::files::write_atomic(path, std::to_string(std::atol(l.c_str() + 6)));
}

void report(tw::Session& s) {
  // PROBE_CHAIN=n: hand the state on to STATEPROBE n more times first.
  if (const char* chain = std::getenv("PROBE_CHAIN")) {
    int left = std::atoi(chain);
    if (left > 0) {
      setenv("PROBE_CHAIN", std::to_string(left - 1).c_str(), 1);
      if (std::getenv("PROBE_FRESH")) tw::start_fresh(s, "STATEPROBE");
      tw::hand_over(s, "STATEPROBE");
    }
  }
  if (const char* hwm = std::getenv("PROBE_HWM")) report_peak_memory(hwm);
  const char* out = std::getenv("PROBE_OUT");
  if (!out) return;
  std::string text = "program " + s.program_name + "\n";
  text += std::string("handover variable ") + (std::getenv(tw::HANDOVER_ENV) ? "set" : "unset") + "\n";
  text += "descriptors";
  bool carried = false;
  if (DIR* d = opendir("/proc/self/fd")) {
    int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      int fd = std::atoi(e->d_name);
      if (e->d_name[0] == '.' || fd <= 2 || fd == own) continue;
      char target[256] = {};
      std::string link = "/proc/self/fd/" + std::to_string(fd);
      bool state = readlink(link.c_str(), target, sizeof target - 1) > 0 &&
                   std::string(target).rfind("/memfd:tarnwave-state", 0) == 0;
      if (state && (fcntl(fd, F_GETFD) & FD_CLOEXEC))
        carried = true;
      else
        text += " " + std::to_string(fd);
    }
    closedir(d);
  }
  text += "\n";
  if (carried) text += "state carried on\n";
  if (const char* l = std::getenv("PROBE_LINE_FD")) {
    int fd = std::atoi(l);
    bool open = fcntl(fd, F_GETFD) >= 0;
    text += std::string("line ") + (open ? "open" : "closed") + "\n";
    if (open) (void)!write(fd, "hello caller", 12);
  }
  tw::files::write_atomic(std::string(out) + ".REPORT", text);
  tw::files::write_atomic(out, tw::serialize_state(s.st));
}

}  // namespace

int main(int argc, char** argv) {
  tw::ProgramHooks hooks;
  hooks.body = report;
  return tw::run_board_program(argc, argv, "STATEPROBE", hooks);
}
