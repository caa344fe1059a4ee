/*
 * Turns the board's DOS-style names into real Linux paths and does the board's file work on them:
 * whole reads, rewrites, appends, wild-card listings, fixed-length records and mapped windows.
 * Names given as DOS names pass through resolve(), which matches case blindly and remembers the
 * directories it has found in a table shared under a lock. Failures mostly come back as the
 * board's error numbers, translated from errno, though MappedReader returns errno itself. Rewrites
 * go to a temporary beside the target and are renamed over it, so a reader meets the old file or
 * the new one. RecordFile and MappedReader each own their descriptor and must be opened before
 * use.
 */
#include "platform/board_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace tw::files {

namespace {

// The board's error numbers this layer reports (the error trap knows them).
constexpr int kFieldOverflow = 50;
constexpr int kInternalError = 51;
constexpr int kBadFileNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kFileAlreadyOpen = 55;
constexpr int kDeviceIo = 57;
constexpr int kFileExists = 58;
constexpr int kDiskFull = 61;
constexpr int kBadRecordNumber = 63;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kRenameAcrossDisks = 74;
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;

// ASCII letters only, whatever the locale; bytes above 127 stay as they are and so must match
// exactly.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_blind(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// An empty `dir` keeps the name relative: "" and "A" give "A", while "/" and "A" give "/A" without
// a doubled slash.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// lstat looks at the entry itself, so a link whose target is gone still counts as taking the name.
bool entry_exists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case; the
// first in byte order when several do.
bool find_blind(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // Directory order is arbitrary; keeping the smallest name makes the choice between "Readme"
    // and "README" the same each time ("README" wins).
    if (same_blind(n, name) && (!any || n < found)) {
      found = n;
      any = true;
    }
  }
  closedir(d);
  return any;
}

// DOS names: "\" or "/" separators, an optional drive letter, and a
// trailing "." meaning "no extension".
std::vector<std::string> dos_components(const std::string& dos_name, bool& absolute) {
  // "C:\BOARD\MAIL." becomes "BOARD" and "MAIL" with `absolute` true; "C:MAIL" loses its drive too
  // and is relative.
  std::string name = dos_name;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name.erase(0, 2);
  absolute = !name.empty() && name[0] == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  // With no separator left, j is the name's size and i moves one past it, which ends the loop.
  // Doubled and trailing slashes yield empty parts, and these are dropped.
  while (i <= name.size()) {
    std::size_t j = name.find('/', i);
    if (j == std::string::npos) j = name.size();
    std::string c = name.substr(i, j - i);
    // One dot is taken off, and "." and ".." keep theirs because they are directory steps.
    if (c.size() > 1 && c != ".." && c.back() == '.') c.pop_back();
    if (!c.empty()) parts.push_back(c);
    i = j + 1;
  }
  return parts;
}

// "A" gives ".", "/A" gives "/", and "/x/A" gives "/x".
std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// stat follows links, so a link to a directory counts as one.
bool is_directory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT is a missing file when the directory is there, else a missing path.
int error_for(const std::string& path, int err) {
  if (err == ENOENT && !is_directory(parent_of(path))) return kPathNotFound;
  return board_error_from_errno(err);
}

// Returns a plain errno, not a board number; the callers translate it. write() may take only part
// of the data, so the loop goes on from where it stopped.
int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// On success the caller owns the descriptor and must close it; `error` is set only on failure.
int open_read(const std::string& dos_name, std::string& path, int& error) {
  path = resolve(dos_name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = error_for(path, errno);
    return -1;
  }
  struct stat st{};
  // Linux lets a directory be opened for reading, so it has to be turned away here.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = kPathFileAccess;
    return -1;
  }
  return fd;
}

// DOS wild cards, without regard to case: "*" any run, "?" one character.
bool wild(const char* p, const char* n) {
  for (; *p; ++p, ++n) {
    if (*p == '*') {
      while (p[1] == '*') ++p;
      // Tries the rest of the pattern at each position of the name, its end included, so "*" can
      // also stand for nothing: "A*" matches "A".
      for (const char* k = n;; ++k) {
        if (wild(p + 1, k)) return true;
        if (!*k) return false;
      }
    }
    if (!*n) return false;
    if (*p != '?' && upper(*p) != upper(*n)) return false;
  }
  // The pattern is used up; it matches only if the name is too.
  return *n == 0;
}

// With a "." in the pattern the name and the extension match apart, so
// "*.*" takes names without an extension too, as DOS does.
bool dos_match(const std::string& pattern, const std::string& name) {
  // Both are split at their last dot: for "*.TXT" and "a.b.txt" the parts compared are "*" with
  // "a.b" and "TXT" with "txt". A pattern without a dot is matched against the whole name, dots
  // included.
  auto pdot = pattern.rfind('.');
  if (pdot == std::string::npos) return wild(pattern.c_str(), name.c_str());
  auto ndot = name.rfind('.');
  std::string nb = ndot == std::string::npos ? name : name.substr(0, ndot);
  std::string ne = ndot == std::string::npos ? "" : name.substr(ndot + 1);
  return wild(pattern.substr(0, pdot).c_str(), nb.c_str()) &&
         wild(pattern.substr(pdot + 1).c_str(), ne.c_str());
}

}  // namespace

namespace {

// Directories this program has resolved, by their absolute name as given
// ("/HOME/SYSOP/BOARD" -> "/home/sysop/board"). The configuration's paths
// come in upper case, so without it every open would scan each directory
// from the root down. A program lives for one visit; a directory that went
// away under it is looked up afresh.
std::mutex known_dirs_lock;
// Read and changed only with known_dirs_lock held. The last part of a name is never entered, so
// files do not get in here.
std::unordered_map<std::string, std::string> known_dirs;

// Builds the disk path part by part, starting from the longest known directory when `use_known`
// allows it. It does not fail: a name that is not found yields the path it would have.
std::string walk(const std::vector<std::string>& parts, bool absolute, bool use_known) {
  std::string given = absolute ? "/" : "";
  std::string path = given;
  std::size_t from = 0;
  std::unique_lock lock(known_dirs_lock);
  if (absolute && use_known) {
    std::string g = given;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      // The loop does not stop at the first hit, so the longest known prefix wins: for
      // "/A/B/C.TXT" it tries "/A" and then "/A/B", and a hit on the latter leaves only "C.TXT" to
      // look up.
      g = join(g, parts[i]);
      if (auto it = known_dirs.find(g); it != known_dirs.end()) {
        given = g;
        path = it->second;
        from = i + 1;
      }
    }
  }
  if (from == 0) {
    // Most names are given as they stand on disk: one look settles them.
    std::string as_given = path;
    for (const auto& c : parts) as_given = join(as_given, c);
    if (!parts.empty() && entry_exists(as_given)) return as_given;
  }
  bool missing = false;
  for (std::size_t i = from; i < parts.size(); ++i) {
    std::string c = parts[i];
    // Once one part is missing nothing below it can exist, so the remaining parts are joined as
    // given without a look at the disk.
    if (!missing && c != "." && c != "..") {
      std::string exact = join(path, c);
      std::string found;
      if (entry_exists(exact)) {
        // as given
      } else if (find_blind(path, c, found)) {
        c = found;
      } else {
        // A known directory that is gone: forget them all and look again.
        if (from > 0 && !is_directory(path)) {
          // The lock must be released first, as the nested call takes it again and the mutex is
          // not recursive. With `use_known` false that call starts at the root with `from` 0, so
          // it cannot come back here.
          known_dirs.clear();
          lock.unlock();
          return walk(parts, absolute, false);
        }
        // "new.txt" in a directory that exists becomes "NEW.TXT". If a directory higher up is the
        // missing one, the parts after it keep the case they were given in.
        missing = true;
        // A new file in an existing directory gets the board's upper case.
        if (i + 1 == parts.size())
          std::transform(c.begin(), c.end(), c.begin(), upper);
      }
    }
    path = join(path, c);
    // `given` follows the caller's spelling and `path` the disk's; together they make the table's
    // key and value.
    given = join(given, parts[i]);
    // Relative names are not remembered, since their meaning depends on the current directory.
    if (absolute && !missing && i + 1 < parts.size()) known_dirs.emplace(given, path);
  }
  if (path.empty()) return ".";
  return path;
}

}  // namespace

std::string resolve(const std::string& dos_name) {
  bool absolute = false;
  auto parts = dos_components(dos_name, absolute);
  return walk(parts, absolute, true);
}

// Tests by opening for reading, so a directory or a file that cannot be read counts as not there.
bool exists(const std::string& dos_name) {
  std::string path;
  int error = 0;
  int fd = open_read(dos_name, path, error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool directory_exists(const std::string& dos_name) { return is_directory(resolve(dos_name)); }

// 0 for a regular file that opens, `not_a_file` for anything else that opens. A missing directory
// gives kFileNotFound here, not kPathNotFound, because error_for is not used.
int open_error(const std::string& dos_name, int not_a_file) {
  const std::string path = resolve(dos_name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return board_error_from_errno(errno);
  struct stat info{};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular ? 0 : not_a_file;
}

// With `follow_link` false a symbolic link is reported as Other, whatever it points to. Failures
// other than ENOENT give Unknown, so Missing means that the name was really looked for and not
// found.
FileStatus file_status(const std::string& dos_name, bool follow_link) {
  const std::string path = resolve(dos_name);
  struct stat info{};
  FileStatus status;
  if ((follow_link ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
    status.kind = errno == ENOENT ? FileStatus::Missing : FileStatus::Unknown;
    return status;
  }
  status.kind = S_ISREG(info.st_mode)   ? FileStatus::Regular
                : S_ISDIR(info.st_mode) ? FileStatus::Directory
                                        : FileStatus::Other;
  status.size = static_cast<std::int64_t>(info.st_size);
  status.modified = info.st_mtim;
  return status;
}

// F_OK fails for any reason the path cannot be reached, so a file below a directory that may not
// be searched also reads as Missing.
Access access_of(const std::string& dos_name) {
  const std::string path = resolve(dos_name);
  if (::access(path.c_str(), F_OK) != 0) return Access::Missing;
  if (::access(path.c_str(), R_OK) != 0) return Access::Unreadable;
  return Access::Readable;
}

// Counts the blocks open to ordinary users, without those reserved for root. The cast comes first
// so that the product is 64 bits wide: 1000 blocks of 4096 bytes give 4096000.
std::optional<std::uint64_t> free_bytes(const std::string& dos_name) {
  struct statvfs v{};
  if (::statvfs(resolve(dos_name).c_str(), &v) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
}

// The name is a Linux path and is not resolved as a DOS one. realpath needs the whole path to
// exist; otherwise the result is empty.
std::string real_path(const std::string& linux_path) {
  char buf[PATH_MAX];
  if (!::realpath(linux_path.c_str(), buf)) return {};
  return buf;
}

// mkdtemp writes its choice over the six X's in place, so `name` holds the real directory
// afterwards. Removing it is the caller's job; an empty result means none was made.
std::string make_unique_directory(const std::string& linux_dir, const std::string& prefix) {
  std::string name = join(linux_dir, prefix + "XXXXXX");
  if (!::mkdtemp(name.data())) return {};
  return name;
}

// 0 stays 0, so a caller can pass its result through whether or not it failed. ENOENT is always a
// missing file here; error_for tells a missing path apart.
int board_error_from_errno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return kBadFileName;
    case EEXIST:
    case ENOTEMPTY: return kFileExists;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP: return kPathFileAccess;
    case EBADF: return kBadFileNumber;
    case EBUSY:
    case ETXTBSY: return kFileAlreadyOpen;
    case EIO:
    case ENXIO:
    case ENODEV:
    case EPIPE:
    case ECONNRESET:
    case ETIMEDOUT:
    case EAGAIN: return kDeviceIo;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EXDEV: return kRenameAcrossDisks;
    default: return kInternalError;
  }
}

namespace {

// The file's bytes, read in pieces: each piece goes to `take`, which
// appends what it wants of it and returns true when it has had enough.
template <class Take> std::optional<std::string> read_pieces(const std::string& dos_name, int* error, Take take) {
  std::string path;
  int err = 0;
  int fd = open_read(dos_name, path, err);
  if (fd < 0) {
    if (error) *error = err;
    return std::nullopt;
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = board_error_from_errno(errno);
      ::close(fd);
      if (error) *error = err;
      return std::nullopt;
    }
    // The end of the file and a `take` that has enough both leave the loop as a success; `take`
    // never sees an empty piece.
    if (n == 0 || take(data, std::string_view(buf, static_cast<std::size_t>(n)))) break;
  }
  ::close(fd);
  if (error) *error = 0;
  return data;
}

}  // namespace

// Keeps every byte, a Ctrl-Z and what follows it included, which is what an exact copy needs.
std::optional<std::string> read_raw(const std::string& dos_name, int* error) {
  return read_pieces(dos_name, error, [](std::string& data, std::string_view piece) {
    data.append(piece);
    return false;
  });
}

// The text ends before the first Ctrl-Z, the DOS end-of-file mark; the mark itself is cut off too.
std::optional<std::string> read_all(const std::string& dos_name, int* error) {
  auto data = read_raw(dos_name, error);
  if (!data) return std::nullopt;
  auto eof = data->find('\x1a');
  if (eof != std::string::npos) data->resize(eof);
  return data;
}

// The source is read whole before the target is touched, so a failed read leaves the target as it
// was.
int copy_atomic(const std::string& from_dos_name, const std::string& to_dos_name) {
  int error = 0;
  const auto bytes = read_raw(from_dos_name, &error);
  if (!bytes) return error;
  return write_atomic(to_dos_name, *bytes);
}

std::optional<std::vector<std::string>> read_lines(const std::string& dos_name, int* error) {
  return read_first_lines(dos_name, std::numeric_limits<std::size_t>::max(), error);
}

std::optional<std::vector<std::string>> read_first_lines(const std::string& dos_name, std::size_t max_lines,
                                                         int* error) {
  // Read on until the lines wanted are whole (a CR LF split between two
  // pieces is joined before the lines are cut), the Ctrl-Z or the end.
  std::size_t ends = 0;
  const auto text = read_pieces(dos_name, error, [&](std::string& data, std::string_view piece) {
    const std::size_t eof = piece.find('\x1a');
    piece = piece.substr(0, eof);
    data.append(piece);
    // A piece may hold more line ends than are wanted; the loop below cuts the surplus by
    // `max_lines`.
    ends += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    return eof != std::string_view::npos || ends >= max_lines;
  });
  if (!text) return std::nullopt;
  const std::string& data = *text;
  std::vector<std::string> lines;
  std::size_t i = 0;
  // "A\r\nB" gives "A" and "B", and "A\n" gives one line, with no empty one after it. An empty
  // file gives no lines, which differs from the nullopt of a failed read.
  while (i < data.size() && lines.size() < max_lines) {
    std::size_t j = data.find('\n', i);
    if (j == std::string::npos) {
      lines.push_back(data.substr(i));
      break;
    }
    // The test j > i also covers an empty first line, where there is no byte before the line end
    // to look at.
    std::size_t end = j > i && data[j - 1] == '\r' ? j - 1 : j;
    lines.push_back(data.substr(i, end - i));
    i = j + 1;
  }
  return lines;
}

namespace {
// A rename made lasting: the directory's entry is on disk too.
void sync_directory(const std::string& dir) {
  // Done as well as it can be: the rename has already happened by now, so a failure here is not
  // reported.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  (void)fsync(dfd);
  ::close(dfd);
}
}  // namespace

// A rewrite's temporary: "." + the file's name + ".tw" + six characters.
constexpr std::string_view kTemporaryMark = ".tw";

namespace {
// Below this an old file is dropped at the rename: its blocks cost next
// to nothing to free.
constexpr off_t kOldFileKeptFrom = 1 << 20;

// A second name for the file at `path` under a temporary's name in `tmpl`
// (the name kept the file's blocks); "" when none could be made.
std::string keep_aside(const std::string& path, std::string tmpl) {
  // link() refuses a name that exists, so mkostemp is used only to pick a free one, and its empty
  // file is removed before the link is made.
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return "";
  ::close(fd);
  ::unlink(tmpl.c_str());
  return ::link(path.c_str(), tmpl.c_str()) == 0 ? tmpl : "";
}
}  // namespace

// Write the temporary, give it the mode, flush it, then rename it over the target; until the
// rename the target is untouched. An error removes the temporary and comes back as a board number.
int write_atomic(const std::string& dos_name, const std::string& bytes, OldFile old) {
  std::string path = resolve(dos_name);
  std::string dir = parent_of(path);
  if (!is_directory(dir)) return kPathNotFound;
  std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // The temporary must lie in the target's own directory, as rename cannot cross file systems. For
  // "/b/LOG" the template is "/b/.LOG.twXXXXXX".
  std::string tmp = join(dir == "." && path.find('/') == std::string::npos ? "" : dir,
                         "." + base + std::string(kTemporaryMark) + "XXXXXX");
  // mkostemp overwrites the X's in `tmp`, so keep_aside needs this unfilled copy.
  const std::string tmpl = tmp;
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return error_for(path, errno);
  struct stat st{};
  mode_t mode;
  const bool existed = stat(path.c_str(), &st) == 0;
  if (existed) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is put back at once. With 022 a new file
    // gets 0644; without the fchmod it would keep the 0600 that mkostemp gives.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  int err = fchmod(fd, mode) == 0 ? 0 : errno;
  if (!err) err = write_all(fd, bytes.data(), bytes.size());
  // The data must be on disk before the rename, or a crash could leave the file's name on contents
  // that were never written.
  if (!err && fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  // The old file, whole, stays under a second name until the next start;
  // the log itself is the old one or the new one at every moment.
  std::string aside;
  // Only for a regular file of at least 1 MiB with no other name. The second name keeps its blocks
  // from being freed during the rename. If it cannot be made, the rewrite goes on without it.
  if (!err && old == OldFile::DropAtNextStart && existed && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
      st.st_size >= kOldFileKeptFrom)
    aside = keep_aside(path, tmpl);
  if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    if (!aside.empty()) ::unlink(aside.c_str());
    return board_error_from_errno(err);
  }
  sync_directory(dir);
  return 0;
}

// Unlike rename_file, this replaces a target that exists, and it flushes the directory so that the
// new name lasts.
int replace_file(const std::string& from, const std::string& to) {
  const std::string src = resolve(from);
  const std::string dst = resolve(to);
  if (::rename(src.c_str(), dst.c_str()) != 0) return error_for(dst, errno);
  sync_directory(parent_of(dst));
  return 0;
}

namespace {
bool is_temporary_name(const std::string& name) {
  // The tail is 3 + 6 = 9 characters. With the leading dot and at least one character of the
  // file's name, the shortest match has 11, such as ".A.twx1Y2z3".
  const std::size_t tail = kTemporaryMark.size() + 6;
  if (name.size() < tail + 2 || name[0] != '.') return false;
  if (name.compare(name.size() - tail, kTemporaryMark.size(), kTemporaryMark) != 0) return false;
  return std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}
}  // namespace

namespace {

// Removes the regular files (not links) directly in a Linux directory
// whose names pass `wanted`; the count removed.
template <class Wanted> int remove_regular_files_in(const std::string& dir, Wanted wanted) {
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (!wanted(name)) continue;
    const std::string path = join(dir, name);
    struct stat st{};
    // lstat keeps links out, since a link is not itself a regular file. A file that cannot be
    // removed is skipped and not counted.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  closedir(d);
  return removed;
}

}  // namespace

// A temporary still being written has the same form of name, so this must run while no rewrite is
// under way in the directory. It also removes the old files that write_atomic kept aside.
int remove_stale_temporaries(const std::string& dos_dir) {
  return remove_regular_files_in(resolve(dos_dir), is_temporary_name);
}

// Takes a Linux path as it stands. Subdirectories and links stay.
int remove_regular_files(const std::string& linux_dir) {
  return remove_regular_files_in(linux_dir, [](const std::string&) { return true; });
}

int append(const std::string& dos_name, const std::string& bytes) {
  std::string path = resolve(dos_name);
  bool created = false;
  // The first open goes without O_CREAT, so that `created` tells whether this call made the file
  // and may remove it after a failure.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) return error_for(path, errno);
  struct stat st{};
  int err = fstat(fd, &st) == 0 ? 0 : errno;
  // Without a known old size there is nothing to cut back to. With it, a file of 500 bytes that
  // took 80 of 200 new ones before the disk filled goes back to 500.
  const bool measured = err == 0;
  if (!err) err = write_all(fd, bytes.data(), bytes.size());
  if (::close(fd) != 0 && !err) err = errno;
  // All or nothing: a text cut off by a full disk would stand before the
  // whole text of the next try.
  if (err && created)
    ::unlink(path.c_str());
  else if (err && measured)
    (void)::truncate(path.c_str(), st.st_size);
  return board_error_from_errno(err);
}

int remove_file(const std::string& dos_name) {
  std::string path = resolve(dos_name);
  if (::unlink(path.c_str()) != 0) return error_for(path, errno);
  return 0;
}

// The system's rename would silently replace the target, so an entry already there is refused with
// kFileExists. Since names resolve without regard to case, renaming "a.txt" to "A.TXT" finds the
// file itself and is refused too.
int rename_file(const std::string& from, const std::string& to) {
  std::string src = resolve(from);
  if (!entry_exists(src)) return error_for(src, ENOENT);
  std::string dst = resolve(to);
  if (entry_exists(dst)) return kFileExists;
  if (::rename(src.c_str(), dst.c_str()) != 0) return error_for(dst, errno);
  return 0;
}

// Does not replace an existing target: link() fails with EEXIST, which becomes kFileExists.
int link_file(const std::string& from, const std::string& to) {
  if (::link(resolve(from).c_str(), resolve(to).c_str()) != 0) return board_error_from_errno(errno);
  return 0;
}

std::vector<std::string> glob(const std::string& dos_pattern) {
  std::string p = dos_pattern;
  std::replace(p.begin(), p.end(), '\\', '/');
  auto slash = p.rfind('/');
  std::string dir_part = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? p : p.substr(slash + 1);
  // Only a pattern without a slash still has its drive here, as in "C:*.MSG"; otherwise the drive
  // is in `dir_part`, and resolve() drops it.
  if (dir_part.empty() && pattern.size() >= 2 && pattern[1] == ':') pattern.erase(0, 2);
  std::string dir = dir_part.empty() ? "." : resolve(dir_part);
  std::vector<std::string> out;
  if (pattern.empty()) return out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // Dot files are never board names (our own temporary files start so).
    if (n.empty() || n[0] == '.') continue;
    if (!dos_match(pattern, n)) continue;
    // A pattern without a directory gives bare names, relative to the current directory; otherwise
    // each result carries the resolved directory.
    std::string full = dir_part.empty() ? n : join(dir, n);
    struct stat st{};
    // stat follows links, so a link to a regular file is listed, while directories are left out.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(full);
  }
  closedir(d);
  // readdir has no fixed order; sorting gives callers byte order each time.
  std::sort(out.begin(), out.end());
  return out;
}

// glob returns real Linux paths, so they are unlinked without being resolved again. The count
// covers only files that really went.
int remove_matching(const std::string& dos_pattern) {
  int removed = 0;
  for (const auto& path : glob(dos_pattern))
    if (::unlink(path.c_str()) == 0) ++removed;
  return removed;
}

// The source gives up the descriptor; otherwise its destructor would close it under the new owner.
RecordFile::RecordFile(RecordFile&& o) noexcept : fd_(o.fd_), length_(o.length_) { o.fd_ = -1; }

RecordFile& RecordFile::operator=(RecordFile&& o) noexcept {
  // Without this test, assigning an object to itself would close its own file.
  if (this != &o) {
    close();
    fd_ = o.fd_;
    length_ = o.length_;
    o.fd_ = -1;
  }
  return *this;
}

RecordFile::~RecordFile() { close(); }

// Closes any file held before, so after a failure the object is closed, not still on the old file.
// `create` makes a missing file but does not empty an existing one.
int RecordFile::open(const std::string& dos_name, int record_length, bool create) {
  close();
  if (record_length <= 0) return kBadFileNumber;
  std::string path = resolve(dos_name);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  // Read-only media, a file without write permission or an immutable one:
  // reads still work.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error_for(path, errno);
  struct stat st{};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kPathFileAccess;
  }
  // Set only once all checks have passed: an open object always has a length above 0, which
  // count() relies on when it divides.
  fd_ = fd;
  length_ = record_length;
  return 0;
}

void RecordFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Whole records only: 1000 bytes at length 128 give 7, and the 104 bytes left over are not
// counted. 0 when closed.
std::int64_t RecordFile::count() const {
  struct stat st{};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size) / length_;
}

std::int64_t RecordFile::size() const {
  struct stat st{};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

void RecordFile::sync() {
  if (fd_ >= 0) (void)::fsync(fd_);
}

bool RecordFile::read(std::int64_t n, std::string& out) const { return read_many(n, 1, out); }

// Records count from 1: record 3 at length 128 starts at byte 256. The buffer begins as zeros, so
// whatever lies past the end of the file, or cannot be read, stays zero and the result is still
// true. False means a bad number or a closed file.
bool RecordFile::read_many(std::int64_t n, std::int64_t count, std::string& out) const {
  if (n < 1 || count < 0 || fd_ < 0) return false;
  out.assign(static_cast<std::size_t>(length_ * count), '\0');
  std::size_t got = 0;
  off_t at = static_cast<off_t>((n - 1) * length_);
  while (got < out.size()) {
    ssize_t r = ::pread(fd_, out.data() + got, out.size() - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// A short record is filled up with zero bytes; one that is too long is refused, not cut.
int RecordFile::write(std::int64_t n, const std::string& bytes) {
  if (fd_ < 0) return kBadFileNumber;
  if (bytes.size() > static_cast<std::size_t>(length_)) return kFieldOverflow;
  std::string rec = bytes;
  rec.resize(static_cast<std::size_t>(length_), '\0');
  return write_many(n, rec);
}

int RecordFile::write_many(std::int64_t n, const std::string& rec) {
  if (fd_ < 0) return kBadFileNumber;
  // The furthest place allowed is directly after the last whole record, so no gap can arise: with
  // 7 records, 8 appends and 9 is refused.
  if (n < 1 || n > count() + 1) return kBadRecordNumber;
  // `rec` may hold several records in a row, but only whole ones.
  if (length_ <= 0 || rec.size() % static_cast<std::size_t>(length_) != 0) return kFieldOverflow;
  std::size_t done = 0;
  off_t at = static_cast<off_t>((n - 1) * length_);
  while (done < rec.size()) {
    ssize_t w = ::pwrite(fd_, rec.data() + done, rec.size() - done, at + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      // A closed object was turned away above, so EBADF here means that open() fell back to
      // read-only. It is reported as an access error, not as a bad file number.
      return board_error_from_errno(errno == EBADF ? EACCES : errno);
    }
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

MappedReader::~MappedReader() {
  unmap();
  if (fd_ >= 0) ::close(fd_);
}

void MappedReader::unmap() {
  if (window_) ::munmap(window_, window_length_);
  window_ = nullptr;
  window_length_ = 0;
}

// Returns a plain errno, not a board number. Anything but a regular file gives EISDIR, be it a
// directory or a device.
int MappedReader::open(const std::string& dos_name, bool create_missing) {
  const std::string path = resolve(dos_name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // As the board's random-access open does: a missing file is made empty.
  if (fd < 0 && errno == ENOENT && create_missing) fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat info{};
  int err = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EISDIR;
  if (err != 0) {
    ::close(fd);
    return err;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

// `at` must be a multiple of the page size and `length` above 0, or mmap fails. The old window
// goes first, so earlier views are dead even when this call fails. `bytes` lasts until the next
// map, unmap or the destructor. The window should stay within the file, as touching a page wholly
// past its end raises SIGBUS.
int MappedReader::map(std::uint64_t at, std::size_t length, std::string_view& bytes) {
  unmap();
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(at));
  if (map == MAP_FAILED) return errno;
  ::madvise(map, length, MADV_SEQUENTIAL);
  window_ = map;
  window_length_ = length;
  bytes = std::string_view(static_cast<const char*>(map), length);
  return 0;
}

}  // namespace tw::files
