// PKUNZIP: lists an archive ("-vb"), shows one member as text ("-c"), or
// extracts members into a directory ("-x", or no option). The listing's
// columns are the ones the archive viewer reads: length in 1-7, date in
// 31-38, name from 48, "Name" and "----" at 48 on the heading and rules,
// and a blank at 48 on the totals line. A member that would leave the
// target's disk without its margin is not extracted (status 50, disk full).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/board_files.h"
#include "standins/tool_common.h"
#include "standins/tools.h"

namespace tw::tools {
namespace {

const char* const CRLF = "\r\n";

struct OpenArchive {
  zip_t* z = nullptr;
  OpenArchive() = default;
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;
  ~OpenArchive() {
    if (z) zip_discard(z);
  }
};

struct Member {
  zip_uint64_t index = 0;
  std::string name;
  zip_uint64_t size = 0;
  zip_uint64_t compressed = 0;
  zip_uint16_t method = 0;
  std::time_t mtime = 0;
};

// The archive as named, or with ".ZIP" when the name has no extension.
std::string find_archive(const std::string& given) {
  std::string path = files::resolve(given);
  if (files::exists(given)) return path;
  if (base_name(given).find('.') == std::string::npos && files::exists(given + ".ZIP")) {
    return files::resolve(given + ".ZIP");
  }
  return path;
}

std::vector<Member> members(zip_t* z) {
  std::vector<Member> out;
  zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) continue;
    Member m;
    m.index = static_cast<zip_uint64_t>(i);
    m.name = st.name;
    m.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    m.compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    m.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : 0;
    m.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    out.push_back(m);
  }
  return out;
}

std::string shown_name(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  return out;
}

std::string stamp(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

std::string method_name(zip_uint16_t method) {
  switch (method) {
    case ZIP_CM_STORE: return "Stored";
    case ZIP_CM_DEFLATE: return "DeflN";
    default: return "Other";
  }
}

std::string saved_ratio(zip_uint64_t size, zip_uint64_t compressed) {
  long long pct = 0;
  if (size > 0 && compressed < size) {
    pct = static_cast<long long>(100 - (compressed * 100 + size / 2) / size);
  }
  return right_aligned(pct, 3) + "%";
}

int list_archive(zip_t* z, const std::string& given) {
  std::string out = "Searching ZIP: " + upper(given) + CRLF + CRLF;
  out += ColumnLine()
             .at(1, " Length").at(10, "Method").at(18, "   Size").at(26, "Ratio")
             .at(33, "Date").at(41, "Time").at(48, "Name").str() + CRLF;
  out += ColumnLine()
             .at(1, "-------").at(10, "------").at(18, "-------").at(26, "----")
             .at(31, "--------").at(41, "-----").at(48, "----").str() + CRLF;
  zip_uint64_t total = 0, total_compressed = 0;
  std::vector<Member> list = members(z);
  for (const Member& m : list) {
    total += m.size;
    total_compressed += m.compressed;
    out += ColumnLine()
               .at(1, right_aligned(static_cast<long long>(m.size), 7))
               .at(10, method_name(m.method))
               .at(18, right_aligned(static_cast<long long>(m.compressed), 7))
               .at(26, saved_ratio(m.size, m.compressed))
               .at(31, stamp(m.mtime, "%m-%d-%y"))
               .at(41, stamp(m.mtime, "%H:%M"))
               .at(48, shown_name(m.name)).str() + CRLF;
  }
  out += ColumnLine().at(1, "-------").at(18, "-------").at(26, "----").at(48, "----").str() + CRLF;
  out += ColumnLine()
             .at(1, right_aligned(static_cast<long long>(total), 7))
             .at(18, right_aligned(static_cast<long long>(total_compressed), 7))
             .at(26, saved_ratio(total, total_compressed))
             .at(48, " " + std::to_string(list.size())).str() + CRLF;
  return write_out(out) ? 0 : 1;
}

bool member_matches(const std::string& pattern, const std::string& name) {
  return wild_match(pattern, name) || wild_match(pattern, base_name(name));
}

// Seven heading lines, then the member's bytes as stored.
int view_member(zip_t* z, const std::string& given, const std::string& pattern) {
  std::optional<Member> found;
  for (const Member& m : members(z)) {
    if (member_matches(pattern, m.name)) {
      found = m;
      break;
    }
  }
  std::string out = "Searching ZIP: " + upper(given) + CRLF + CRLF;
  out += "Member : " + (found ? shown_name(found->name) : upper(pattern)) + CRLF;
  out += "Length : " + (found ? std::to_string(found->size) + " bytes" : std::string("-")) + CRLF;
  out += "Date   : " + (found ? stamp(found->mtime, "%m-%d-%y %H:%M") : std::string("-")) + CRLF;
  out += std::string(40, '-') + CRLF + CRLF;
  if (!found) {
    out += "PKUNZIP: no member " + upper(pattern) + " in " + upper(given) + CRLF;
    write_out(out);
    return 11;
  }
  if (!write_out(out)) return 1;
  zip_file_t* f = zip_fopen_index(z, found->index, 0);
  if (!f) {
    write_out(std::string("PKUNZIP: ") + zip_error_strerror(zip_get_error(z)) + CRLF);
    return 1;
  }
  char buf[16384];
  zip_int64_t got;
  bool ok = true;
  while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
    ok = ok && write_out(std::string(buf, static_cast<std::size_t>(got)));
  }
  if (got < 0) ok = false;
  zip_fclose(f);
  return ok ? 0 : 1;
}

// Why a member may not be written into the target directory; empty when
// it may. Only plain files named without any directory part are written.
std::string refusal(zip_t* z, const Member& m) {
  const std::string& n = m.name;
  if (n.empty()) return "no name";
  if (n == "." || n == "..") return "names a directory";
  if (n.find_first_of("/\\:") != std::string::npos) return "has a directory part";
  for (char c : n) {
    if (static_cast<unsigned char>(c) < 32) return "bad name";
  }
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(z, m.index, 0, &opsys, &attributes) == 0) {
    if (opsys == ZIP_OPSYS_UNIX) {
      mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
      if (type == S_IFLNK) return "is a link";
      if (type != 0 && type != S_IFREG) return "is not a plain file";
    }
    if (attributes & 0x10) return "is a directory";  // the DOS directory bit
  }
  return {};
}

// Room kept free on the target's disk after any member: the board still
// has to write its logs and pack the member again.
constexpr zip_uint64_t SPACE_MARGIN = 16ull * 1024 * 1024;
// PKUNZIP's exit status for a disk that cannot take the member.
constexpr int DISK_FULL_STATUS = 50;
const char* const NO_ROOM = "not enough disk space";

// What may be written into the directory: its free space less the margin.
zip_uint64_t room_in(int dirfd) {
  struct statvfs v{};
  if (::fstatvfs(dirfd, &v) != 0) return 0;
  const zip_uint64_t free = static_cast<zip_uint64_t>(v.f_bavail) * v.f_frsize;
  return free > SPACE_MARGIN ? free - SPACE_MARGIN : 0;
}

bool write_member(zip_t* z, const Member& m, int dirfd, std::string* why) {
  // The size the archive states is checked before anything is written, and
  // the bytes as they come: a member that unpacks to more than it states
  // is no member.
  const zip_uint64_t room = room_in(dirfd);
  if (m.size > room) {
    *why = NO_ROOM;
    return false;
  }
  zip_file_t* f = zip_fopen_index(z, m.index, 0);
  if (!f) {
    *why = zip_error_strerror(zip_get_error(z));
    return false;
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = ".PKUNZIP-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::openat(dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = std::strerror(errno);
    zip_fclose(f);
    return false;
  }
  bool ok = true;
  char buf[16384];
  zip_int64_t got;
  zip_uint64_t written = 0;
  while (ok && (got = zip_fread(f, buf, sizeof buf)) > 0) {
    written += static_cast<zip_uint64_t>(got);
    if (written > m.size || written > room) {
      *why = written > room ? NO_ROOM : "bad archive data";
      ok = false;
      break;
    }
    const char* p = buf;
    std::size_t left = static_cast<std::size_t>(got);
    while (left > 0) {
      ssize_t w = ::write(fd, p, left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        *why = std::strerror(errno);
        ok = false;
        break;
      }
      p += w;
      left -= static_cast<std::size_t>(w);
    }
  }
  if (ok && got < 0) {
    *why = zip_file_strerror(f);
    ok = false;
  }
  if (zip_fclose(f) != 0 && ok) {
    *why = "bad archive data";
    ok = false;
  }
  if (ok && m.mtime > 0) {
    timespec times[2] = {{m.mtime, 0}, {m.mtime, 0}};
    ::futimens(fd, times);
  }
  ::close(fd);
  // Renaming replaces whatever had the name (a link included) instead of
  // writing through it.
  if (ok && ::renameat(dirfd, temp.c_str(), dirfd, upper(m.name).c_str()) != 0) {
    *why = std::strerror(errno);
    ok = false;
  }
  if (!ok) ::unlinkat(dirfd, temp.c_str(), 0);
  return ok;
}

int extract(zip_t* z, const std::vector<std::string>& patterns, const std::string& target) {
  if (!files::directory_exists(target)) {
    write_out("PKUNZIP: target directory " + upper(target) + " not found" + CRLF);
    return 1;
  }
  std::string dir = files::resolve(target);
  int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) {
    write_out("PKUNZIP: " + upper(target) + ": " + std::strerror(errno) + CRLF);
    return 1;
  }
  int status = 0;
  int matched = 0;
  std::string out;
  for (const Member& m : members(z)) {
    bool wanted = patterns.empty();
    for (const std::string& p : patterns) wanted = wanted || member_matches(p, m.name);
    if (!wanted) continue;
    ++matched;
    std::string why = refusal(z, m);
    if (why.empty() && write_member(z, m, dirfd, &why)) {
      out += "  Extracting: " + upper(m.name) + CRLF;
    } else {
      out += "  Refused: " + shown_name(m.name) + " (" + why + ")" + CRLF;
      if (status != DISK_FULL_STATUS) status = why == NO_ROOM ? DISK_FULL_STATUS : 1;
    }
  }
  ::close(dirfd);
  if (matched == 0) {
    out += "PKUNZIP: no member found" + std::string(CRLF);
    status = 11;
  }
  write_out(out);
  return status;
}

}  // namespace

int pkunzip_main(int argc, char** argv) {
  std::vector<std::string> args = arguments(argc, argv);
  std::string error;
  if (!take_redirection(args, &error)) {
    std::fprintf(stderr, "PKUNZIP: %s\n", error.c_str());
    return 1;
  }
  std::string options;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (rest.empty() && a.size() > 1 && a[0] == '-') {
      options += upper(a.substr(1));
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty()) {
    write_out("PKUNZIP -vb|-c|-x ARCHIVE [MEMBER...] [DIRECTORY]\r\n");
    return 1;
  }
  const std::string given = rest.front();
  rest.erase(rest.begin());

  OpenArchive archive;
  int zip_error = 0;
  archive.z = zip_open(find_archive(given).c_str(), ZIP_RDONLY, &zip_error);
  if (!archive.z) {
    zip_error_t e;
    zip_error_init_with_code(&e, zip_error);
    write_out("PKUNZIP: " + upper(given) + ": " + zip_error_strerror(&e) + CRLF);
    zip_error_fini(&e);
    std::fflush(stdout);
    return 9;
  }
  int status;
  if (options.find('V') != std::string::npos) {
    status = list_archive(archive.z, given);
  } else if (options.find('C') != std::string::npos) {
    status = rest.empty() ? view_member(archive.z, given, "*.*") : view_member(archive.z, given, rest.front());
  } else {
    // The last of several names, or a lone name that is a directory, is
    // where the members go; otherwise the current directory.
    std::string target = ".";
    if (rest.size() >= 2 ||
        (rest.size() == 1 && (rest.back().ends_with('\\') || rest.back().ends_with('/') ||
                              files::directory_exists(rest.back())))) {
      target = rest.back();
      rest.pop_back();
    }
    status = extract(archive.z, rest, target);
  }
  if (std::fflush(stdout) != 0) return 1;
  return status;
}

}  // namespace tw::tools
