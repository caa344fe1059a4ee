#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern char** environ;

namespace tw::proc {

namespace {

void set_cloexec(int fd, bool on) {
  int flags = fcntl(fd, F_GETFD);
  if (flags < 0) return;
  int want = on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC);
  if (want != flags) fcntl(fd, F_SETFD, want);
}

// Every descriptor above standard error gets close-on-exec.
void mark_all_cloexec() {
  // One call does the whole job where the kernel has it; otherwise the open descriptors are listed
  // from /proc, and without /proc the possible numbers are tried in turn.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* d = opendir("/proc/self/fd");
  if (!d) {
    long max = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd) set_cloexec(fd, true);
    return;
  }
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    // atoi turns "." and ".." into 0, which the test below skips along with the standard
    // descriptors.
    int fd = std::atoi(e->d_name);
    if (fd > 2 && fd != own) set_cloexec(fd, true);
  }
  closedir(d);
}

// The pointers lead into the strings of args, so args must outlive the result unchanged; exec and
// spawn stop at the closing null.
std::vector<char*> c_args(const std::vector<std::string>& args) {
  std::vector<char*> v;
  v.reserve(args.size() + 1);
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

// The board ignores SIGPIPE for its line; a tool gets the usual default.
void tool_spawn_attributes(posix_spawnattr_t& attr) {
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // A child inherits the signal mask, so without an empty one a signal blocked in the parent would
  // stay blocked in the tool.
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

}  // namespace

int exec_program(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<int>& keep_fds) {
  mark_all_cloexec();
  // This has to follow the bulk marking, which would set the flag again.
  for (int fd : keep_fds)
    if (fd > 2) set_cloexec(fd, false);
  std::vector<std::string> argv = args;
  if (argv.empty()) argv.push_back(path);
  auto cargs = c_args(argv);
  execv(path.c_str(), cargs.data());
  // Saved at once, since the fcntl calls below may change errno.
  int err = errno;
  // Still here: the kept descriptors must not leak into later tools.
  for (int fd : keep_fds)
    if (fd > 2) set_cloexec(fd, true);
  return err;
}

namespace {

// Spawns argv with the given file actions and waits: as run_tool returns.
int spawn_and_wait(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions,
                   bool search_path) {
  posix_spawnattr_t attr;
  tool_spawn_attributes(attr);
  auto cargs = c_args(argv);
  pid_t pid = 0;
  bool by_path = search_path && argv[0].find('/') == std::string::npos;
  int rc = by_path ? posix_spawnp(&pid, argv[0].c_str(), actions, &attr, cargs.data(), environ)
                   : posix_spawn(&pid, argv[0].c_str(), actions, &attr, cargs.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int run_tool(const std::vector<std::string>& argv, const std::string& stdout_path, bool append,
             bool search_path) {
  if (argv.empty() || argv[0].empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A tool never reads the board's keyboard.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int out_flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.empty() ? "/dev/null" : stdout_path.c_str(),
                                   stdout_path.empty() ? O_WRONLY : out_flags, 0666);
  int status = spawn_and_wait(argv, &actions, search_path);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

int run_on_console(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -1;
  return spawn_and_wait(argv, nullptr, false);
}

// On any failure fd_ and pid_ keep their defaults and started() is false. The parent closes its
// write end after the spawn; while that stayed open, read would never report the end of the
// output.
ToolLines::ToolLines(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawnattr_t attr;
  tool_spawn_attributes(attr);
  auto cargs = c_args(argv);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, cargs.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return;
  }
  fd_ = pipe_fds[0];
  pid_ = pid;
}

ToolLines::~ToolLines() {
  if (fd_ >= 0) ::close(fd_);
  if (pid_ <= 0) return;
  // A tool with more to say stops at its next write; one that is busy
  // without writing is stopped outright.
  if (!ended_) ::kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool ToolLines::next_line(std::string& line, std::size_t max_length) {
  if (max_length == 0) max_length = 1;
  for (;;) {
    const std::size_t lf = pending_.find('\n');
    const std::size_t text_end = lf != std::string::npos && lf > 0 && pending_[lf - 1] == '\r' ? lf - 1 : lf;
    if (lf != std::string::npos && text_end <= max_length) {
      line = pending_.substr(0, text_end);
      pending_.erase(0, lf + 1);
      return true;
    }
    // Two bytes past the limit are needed before a line is cut, so that a full line is not split
    // from its CR LF. With max_length 80, 80 characters and a CR make 81 bytes, and the loop reads
    // on for the LF.
    if (pending_.size() > max_length + 1) {
      line = pending_.substr(0, max_length);
      pending_.erase(0, max_length);
      return true;
    }
    if (ended_ || fd_ < 0) {
      if (pending_.empty()) return false;
      line.swap(pending_);
      pending_.clear();
      return true;
    }
    char buf[4096];
    const ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended_ = true;
      continue;
    }
    pending_.append(buf, static_cast<std::size_t>(got));
  }
}

int run_shell(const std::string& command_line, const std::string& stdout_path, bool append) {
  return run_tool({"/bin/sh", "-c", command_line}, stdout_path, append, false);
}

// ---- what a program passes on ---------------------------------------------

void set_environment(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }

void unset_environment(const std::string& name) { unsetenv(name.c_str()); }

std::optional<std::string> take_environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  std::string text = value;
  unsetenv(name.c_str());
  return text;
}

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::string& value) : name_(name) {
  if (const char* was = std::getenv(name.c_str())) before_ = was;
  set_environment(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (before_)
    set_environment(name_, *before_);
  else
    unset_environment(name_);
}

InheritedFd::InheritedFd(int fd) : fd_(fd) {
  if (fd_ < 0) return;
  flags_ = fcntl(fd_, F_GETFD);
  if (flags_ >= 0) fcntl(fd_, F_SETFD, flags_ & ~FD_CLOEXEC);
}

InheritedFd::~InheritedFd() {
  if (fd_ >= 0 && flags_ >= 0) fcntl(fd_, F_SETFD, flags_);
}

// ---- this program's own process -------------------------------------------

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

void keep_heap_for_the_program() {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
}

void prepare_heap(std::size_t bytes) {
  auto* block = static_cast<char*>(std::malloc(bytes));
  if (!block) return;
  std::uintptr_t page = 4096, at = reinterpret_cast<std::uintptr_t>(block);
  std::uintptr_t from = (at + page - 1) & ~(page - 1), to = (at + bytes) & ~(page - 1);
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  std::free(block);
}

}  // namespace tw::proc
