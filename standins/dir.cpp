// DIR and DR: a plain listing of the files a name or wild card picks, in the form the
// board reads back: its last line holds ")", the free bytes of the disk
// and the word "bytes" ("        2 Dir(s)     123456789 bytes free").
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/board_files.h"
#include "standins/tool_common.h"
#include "standins/tools.h"

namespace tw::tools {
namespace {

const char* const CRLF = "\r\n";

struct Entry {
  std::string name;
  bool directory = false;
  long long size = 0;
  std::time_t mtime = 0;
};

unsigned long long free_bytes(std::string dir) {
  // A name that matches nothing yet still reports its disk.
  for (;;) {
    struct statvfs v{};
    if (::statvfs(dir.c_str(), &v) == 0) return static_cast<unsigned long long>(v.f_bavail) * v.f_frsize;
    std::size_t cut = dir.find_last_of('/');
    if (cut == std::string::npos || dir == "/") return 0;
    dir = cut == 0 ? "/" : dir.substr(0, cut);
  }
}

}  // namespace

int dir_main(int argc, char** argv) {
  std::vector<std::string> args = arguments(argc, argv);
  std::string error;
  if (!take_redirection(args, &error)) {
    std::fprintf(stderr, "DIR: %s\n", error.c_str());
    return 1;
  }
  std::string wanted;
  for (const std::string& a : args) {
    bool dos_switch = a.size() == 2 && a[0] == '/' && std::isalpha(static_cast<unsigned char>(a[1]));
    if (!dos_switch) wanted = a;  // /W, /P and the like are ignored
  }
  if (wanted.empty()) wanted = "*.*";

  // A directory lists whole; otherwise the last part is the pattern.
  std::string dir_name, pattern;
  if (files::directory_exists(wanted)) {
    dir_name = wanted;
    pattern = "*.*";
  } else {
    std::size_t cut = wanted.find_last_of("\\/:");
    dir_name = cut == std::string::npos ? "." : wanted.substr(0, cut + 1);
    pattern = cut == std::string::npos ? wanted : wanted.substr(cut + 1);
    if (pattern.empty()) pattern = "*.*";
  }
  std::string dir = files::resolve(dir_name);

  std::vector<Entry> entries;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == ".." || !wild_match(pattern, n)) continue;
      struct stat st{};
      if (::stat((dir + "/" + n).c_str(), &st) != 0) continue;
      entries.push_back({n, S_ISDIR(st.st_mode), static_cast<long long>(st.st_size), st.st_mtime});
    }
    ::closedir(d);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return upper(a.name) < upper(b.name); });

  std::string out = std::string(" Directory of ") + upper(wanted) + CRLF + CRLF;
  long long files_count = 0, dirs_count = 0, total = 0;
  for (const Entry& e : entries) {
    std::tm tm{};
    localtime_r(&e.mtime, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%m-%d-%y  %H:%M", &tm);
    ColumnLine line;
    line.at(1, e.name);
    if (e.directory) {
      line.at(std::max<std::size_t>(line.str().size() + 2, 15), "<DIR>     ");
      ++dirs_count;
    } else {
      line.at(std::max<std::size_t>(line.str().size() + 2, 15), right_aligned(e.size, 10));
      ++files_count;
      total += e.size;
    }
    line.at(line.str().size() + 3, when);
    out += line.str() + CRLF;
  }
  if (entries.empty()) out += std::string("File not found") + CRLF;
  out += right_aligned(files_count, 9) + " File(s) " + right_aligned(total, 14) + " bytes" + CRLF;
  out += right_aligned(dirs_count, 9) + " Dir(s)  " +
         right_aligned(static_cast<long long>(free_bytes(dir)), 14) + " bytes free" + CRLF;
  write_out(out);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tw::tools
