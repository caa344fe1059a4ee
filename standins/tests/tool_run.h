// Running the built tools from a test: each in its own process, in a
// directory of the test's own, with standard output captured.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tw::testing {

struct ToolRun {
  int status = -1;
  std::string out;
};

struct ToolOptions {
  std::vector<std::pair<std::string, std::string>> env;
  // Descriptors handed to the tool: {descriptor in the test, number in the tool}.
  std::vector<std::pair<int, int>> fds;
};

// Starts BOARD_BIN_DIR/name (or the program at an absolute path); stdout
// goes to out_fd (-1: /dev/null).
inline pid_t start_tool(const std::string& name, const std::vector<std::string>& args,
                        const std::string& cwd, const ToolOptions& opt = {}, int out_fd = -1) {
  std::string path = name.starts_with("/") ? name : std::string(BOARD_BIN_DIR) + "/" + name;
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(cwd.c_str()) != 0) _exit(126);
  for (const auto& [k, v] : opt.env) setenv(k.c_str(), v.c_str(), 1);
  int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, 0);
  dup2(out_fd >= 0 ? out_fd : null_fd, 1);
  std::vector<std::pair<int, int>> moved;
  for (auto [from, to] : opt.fds) moved.emplace_back(fcntl(from, F_DUPFD, 100), to);
  for (auto [from, to] : moved) dup2(from, to);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  _exit(127);
}

inline int wait_tool(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline ToolRun run_tool(const std::string& name, const std::vector<std::string>& args,
                        const std::string& cwd, const ToolOptions& opt = {}) {
  int p[2];
  if (pipe(p) != 0) return {};
  pid_t pid = start_tool(name, args, cwd, opt, p[1]);
  close(p[1]);
  ToolRun r;
  char buf[4096];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
  close(p[0]);
  r.status = wait_tool(pid);
  return r;
}

// A directory of the test's own, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/standins-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += text[i];
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// Columns from..to (1-based) of a line, as the board's readers cut them.
inline std::string columns(const std::string& line, std::size_t from, std::size_t to) {
  if (line.size() < from) return {};
  return line.substr(from - 1, to - from + 1);
}

inline std::string trimmed(const std::string& t) {
  std::size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

}  // namespace tw::testing
