// Board files: DOS names ("C:\BOARD\USERFILE.DAT", "\userfile.dat",
// "MAIL\0001.001") resolved on the Linux file system without regard to
// case, text reads that accept CR LF or LF and stop at Ctrl-Z, fixed-length
// record files, and whole-file rewrites through a temporary file and rename.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::files {

// Resolves a DOS name to a Linux path: "\" and "/" separate components, a
// drive letter is dropped, a trailing "." (no extension) is dropped, each
// existing component is matched without regard to case. A new file in an
// existing directory is named in upper case; below a missing directory the
// names keep the case given. A relative name is relative to the current
// directory.
std::string resolve(const std::string& dos_name);

bool exists(const std::string& dos_name);          // a regular file that can be read
bool directory_exists(const std::string& dos_name);

// 0 when the file opens for reading and is a regular file; else the
// board's number for the open's failure, or `not_a_file` when a
// directory or a device has the name.
int open_error(const std::string& dos_name, int not_a_file);

// What stands under a name: `follow_link` false looks at a symbolic link
// itself. Missing only when nothing has the name (a path that cannot be
// looked at is Unknown).
struct FileStatus {
  enum Kind { Missing, Unknown, Regular, Directory, Other };
  Kind kind = Missing;
  std::int64_t size = 0;
  std::timespec modified{};
};
FileStatus file_status(const std::string& dos_name, bool follow_link = true);

// Whether a name is there at all, and whether this program may read it,
// as the system's access test says (nothing is opened).
enum class Access { Missing, Unreadable, Readable };
Access access_of(const std::string& dos_name);

// The bytes free to the board on the file system that holds the name;
// nullopt when that cannot be learnt.
std::optional<std::uint64_t> free_bytes(const std::string& dos_name);

// The absolute Linux path with every link, "." and ".." resolved; empty
// when the path cannot be had.
std::string real_path(const std::string& linux_path);
// Makes a new directory `prefix` + six characters of a name nothing else
// has, in the directory linux_dir, open to this user alone; its Linux
// path, or empty when it cannot be made.
std::string make_unique_directory(const std::string& linux_dir, const std::string& prefix);

// The board's error number for a Linux errno (53 missing file, 76 missing
// path, 64 bad name, 75 access, 57 device, ...).
int board_error_from_errno(int err);

// Whole text file as lines (CR LF or LF ends, stops at Ctrl-Z). nullopt
// with *error set to the board's number when it cannot be read.
std::optional<std::vector<std::string>> read_lines(const std::string& dos_name, int* error = nullptr);
// The same for the first max_lines lines only: the file is read no
// further than they reach.
std::optional<std::vector<std::string>> read_first_lines(const std::string& dos_name, std::size_t max_lines,
                                                         int* error = nullptr);
std::optional<std::string> read_all(const std::string& dos_name, int* error = nullptr);
// The file's bytes as they are on disk (no stop at Ctrl-Z).
std::optional<std::string> read_raw(const std::string& dos_name, int* error = nullptr);

// What becomes of the file write_atomic replaces: dropped at the rename,
// or, when it is large, kept under a temporary's name until the board's
// next start removes it (remove_stale_temporaries), so that freeing a
// large old file's blocks is no part of the rewrite.
enum class OldFile { DropNow, DropAtNextStart };

// Replaces the file in one step (temporary file in the same directory,
// fsync, rename). Returns 0 or the board's error number.
int write_atomic(const std::string& dos_name, const std::string& bytes, OldFile old = OldFile::DropNow);
// Puts `from` in the place of `to` in one step (an existing `to` is
// replaced), the directory synced. 0 or the board's error number.
int replace_file(const std::string& from, const std::string& to);
// Replaces to_dos_name with a byte-for-byte copy of from_dos_name (no
// text rules), as write_atomic does. 0 or the board's error number.
int copy_atomic(const std::string& from_dos_name, const std::string& to_dos_name);
// Removes the temporaries of write_atomic that a crash left in a
// directory, and the old files it kept for the next start (nothing else);
// the count removed.
int remove_stale_temporaries(const std::string& dos_dir);
// Appends bytes, creating the file when missing. 0 or the error number.
int append(const std::string& dos_name, const std::string& bytes);
int remove_file(const std::string& dos_name);  // 0, or 53 when missing
int rename_file(const std::string& from, const std::string& to);  // 58 when `to` exists
// Gives the file `from` the second name `to` (a hard link). 0, 58 when
// `to` exists, or the board's error number.
int link_file(const std::string& from, const std::string& to);
// Removes the regular files directly in a directory (a Linux path): no
// link, no directory and nothing below is touched. The count removed.
int remove_regular_files(const std::string& linux_dir);
// Names (DOS wild cards * and ?, case-blind) matched in one directory,
// by scanning it; returns Linux paths of regular files, sorted.
std::vector<std::string> glob(const std::string& dos_pattern);
int remove_matching(const std::string& dos_pattern);  // count removed

// A random-access file of fixed-length records, numbered from 1.
class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& o) noexcept;
  RecordFile& operator=(RecordFile&& o) noexcept;
  ~RecordFile();

  // Opens (creating when missing) for reading and writing. 0 or error.
  int open(const std::string& dos_name, int record_length, bool create = true);
  void close();
  bool is_open() const { return fd_ >= 0; }
  int record_length() const { return length_; }
  std::int64_t count() const;  // file length / record length
  std::int64_t size() const;   // the file's length in bytes; 0 when closed
  void sync();                 // what was written is on the disk
  // Record n; past the end or short: padded with NULs. false when n < 1.
  bool read(std::int64_t n, std::string& out) const;
  // Records n to n + count - 1 in one read, as read() would give each.
  bool read_many(std::int64_t n, std::int64_t count, std::string& out) const;
  // Writes record n, padded with NULs to record_length (n <= count()+1
  // extends). 0 or the board's error number: 63 for a bad record number,
  // 50 for bytes longer than a record.
  int write(std::int64_t n, const std::string& bytes);
  // Records from n on in one write: bytes a whole number of records long.
  int write_many(std::int64_t n, const std::string& bytes);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int length_ = 0;
};

// A file read a window at a time through a read-only mapping: nothing is
// copied, and one window at most is mapped at once.
class MappedReader {
 public:
  MappedReader() = default;
  MappedReader(const MappedReader&) = delete;
  MappedReader& operator=(const MappedReader&) = delete;
  ~MappedReader();

  // Opens for reading; with create_missing a missing file is made (empty)
  // first. 0, or the errno (EISDIR for anything but a regular file).
  int open(const std::string& dos_name, bool create_missing);
  std::uint64_t size() const { return size_; }
  // The bytes [at, at + length) of the file, read in order, in place of
  // the window before. 0, or the errno.
  int map(std::uint64_t at, std::size_t length, std::string_view& bytes);

 private:
  void unmap();
  int fd_ = -1;
  std::uint64_t size_ = 0;
  void* window_ = nullptr;
  std::size_t window_length_ = 0;
};

}  // namespace tw::files
