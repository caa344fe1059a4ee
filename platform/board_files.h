// Board files: DOS names ("C:\BOARD\USERFILE.DAT", "\userfile.dat",
// "MAIL\0001.001") resolved on the Linux file system without regard to
// case, text reads that accept CR LF or LF and stop at Ctrl-Z, fixed-length
// record files, and whole-file rewrites through a temporary file and rename.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

}  // namespace tw::files
