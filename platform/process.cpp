#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* d = opendir("/proc/self/fd");
  if (!d) {
    long max = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd) set_cloexec(fd, true);
    return;
  }
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    int fd = std::atoi(e->d_name);
    if (fd > 2 && fd != own) set_cloexec(fd, true);
  }
  closedir(d);
}

std::vector<char*> c_args(const std::vector<std::string>& args) {
  std::vector<char*> v;
  v.reserve(args.size() + 1);
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

}  // namespace

int exec_program(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<int>& keep_fds) {
  mark_all_cloexec();
  for (int fd : keep_fds)
    if (fd > 2) set_cloexec(fd, false);
  std::vector<std::string> argv = args;
  if (argv.empty()) argv.push_back(path);
  auto cargs = c_args(argv);
  execv(path.c_str(), cargs.data());
  int err = errno;
  // Still here: the kept descriptors must not leak into later tools.
  for (int fd : keep_fds)
    if (fd > 2) set_cloexec(fd, true);
  return err;
}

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
  // The board ignores SIGPIPE for its line; a tool gets the usual default.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  auto cargs = c_args(argv);
  pid_t pid = 0;
  bool by_path = search_path && argv[0].find('/') == std::string::npos;
  int rc = by_path ? posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, cargs.data(), environ)
                   : posix_spawn(&pid, argv[0].c_str(), &actions, &attr, cargs.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int run_shell(const std::string& command_line, const std::string& stdout_path, bool append) {
  return run_tool({"/bin/sh", "-c", command_line}, stdout_path, append, false);
}

}  // namespace tw::proc
