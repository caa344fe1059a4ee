/*
 * Splits a redirection off a command's words and repoints the process's own standard output,
 * beside small helpers for DOS names and fixed columns. The words from arguments() can go to
 * take_redirection(), which shortens them in place; whatever write_out() sends afterwards reaches
 * the new target.
 */
#include "standins/tool_common.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/board_files.h"

namespace tw::tools {

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

bool take_redirection(std::vector<std::string>& args, std::string* error) {
  std::string target;
  bool append = false;
  std::size_t cut = args.size();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.empty() || a[0] != '>') continue;
    append = a.size() > 1 && a[1] == '>';
    std::string rest = a.substr(append ? 2 : 1);
    if (rest.empty() && i + 1 < args.size()) {
      rest = args[i + 1];
    }
    target = rest;
    cut = i;
    break;
  }
  if (cut == args.size()) return true;
  // Drops everything from the > onward, even when the call then fails: "A >TMP B" leaves only "A".
  args.resize(cut);
  if (target.empty()) {
    if (error) *error = "no file named after >";
    return false;
  }
  std::string path = upper(target) == "NUL" ? std::string("/dev/null") : files::resolve(target);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
  if (fd < 0) {
    if (error) *error = target + ": " + std::strerror(errno);
    return false;
  }
  // Text still buffered belongs to the old output and would otherwise land in the new file.
  std::fflush(stdout);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  return true;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string base_name(const std::string& dos_name) {
  std::size_t cut = dos_name.find_last_of("\\/:");
  return cut == std::string::npos ? dos_name : dos_name.substr(cut + 1);
}

bool wild_match(const std::string& pattern, const std::string& name) {
  // fnmatch would demand a dot here and miss a name such as README.
  if (pattern == "*.*") return true;
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

std::string right_aligned(long long n, int width) {
  std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

ColumnLine& ColumnLine::at(std::size_t col, const std::string& text) {
  // Needs col of at least 1, as col - 1 is unsigned. "AB" with "X" at 5 gives "AB  X"; a line
  // already past the column is not cut, and the text simply follows.
  if (line_.size() < col - 1) line_.append(col - 1 - line_.size(), ' ');
  line_ += text;
  return *this;
}

bool write_out(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

}  // namespace tw::tools
