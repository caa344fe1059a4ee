// User file, key file, sysop record file and transfer file.
//
// Records are fixed-length blocks of CR LF text lines. Reading never fails:
// a short or garbled record gives empty lines. Writing refuses a record
// whose lines do not fit (or hold CR or LF): the record on disk is left as
// it was and the writer returns ERR_RECORD_OVERFLOW, also left in
// last_error, for the caller to report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/session.h"
#include "platform/board_files.h"

namespace tw {

constexpr int USER_RECORD_LENGTH = 512;
constexpr int USER_RECORD_LINES = 37;
constexpr int KEY_RECORD_LENGTH = 30;
constexpr int TRANSFER_RECORD_LENGTH = 256;
constexpr int TRANSFER_RECORD_LINES = 8;
// Line 1 shorter than this marks a free record (user and transfer files).
constexpr std::size_t FREE_RECORD_BELOW = 5;

// The board's number for a record that does not fit ("FIELD overflow").
constexpr int ERR_RECORD_OVERFLOW = 50;

// A record's text lines (index 0 = line 1): each line runs to the next
// CR LF; lines missing or not ended within the record read as "".
std::vector<Text> record_lines(const std::string& record, int line_count);
// Lines joined with CR LF into `record`, which comes in holding the old
// record (its bytes past the last line are kept) and leaves `length` bytes
// long. false, record untouched, when the lines do not fit or a line holds
// CR or LF.
bool build_record(const std::vector<Text>& lines, int length, std::string& record);

struct UserRecord {
  std::vector<Text> lines = std::vector<Text>(USER_RECORD_LINES);  // lines 1-37 at 0-36
  Text& line(int n) { return lines[static_cast<std::size_t>(n - 1)]; }
  const Text& line(int n) const { return lines[static_cast<std::size_t>(n - 1)]; }
  bool is_free() const { return lines[0].size() < FREE_RECORD_BELOW; }
};

struct UserKeyRecord {
  Text key_name;
  int record_number = 0;
};

struct TransferRecord {
  std::vector<Text> lines = std::vector<Text>(TRANSFER_RECORD_LINES);
  Text& line(int n) { return lines[static_cast<std::size_t>(n - 1)]; }
  const Text& line(int n) const { return lines[static_cast<std::size_t>(n - 1)]; }
  bool is_deleted() const { return lines[0] == " "; }
  bool is_free() const { return lines[0].size() < FREE_RECORD_BELOW; }
};

enum class UploadMark { UPLOAD_PUBLIC, UPLOAD_PRIVATE, UPLOAD_HELD };
UploadMark upload_mark(const Text& description_1);

// Board-file names.
// board_dir + "\" + name; the bare name (the current directory) when
// board_dir is blank.
std::string user_file_path(const Session& s);      // board_dir + "\userfile.dat"
std::string board_file(const Session& s, const Text& name);

// The shared file routines (file_name in, last_error out through the error
// trap). true when the file was read / written.
bool open_file_for_input(Session& s, std::vector<Text>& lines);
bool open_file_for_output(Session& s, const std::vector<Text>& lines);
// Random-access opens (created when missing). A failed open goes to the
// error trap and gives a closed file.
files::RecordFile open_user_file(Session& s);
// Section current_section; a section outside 1..15 or without a directory
// is error 64 (bad file name) and gives a closed file.
files::RecordFile open_xfer_file(Session& s);
// Result in loop_index: the first free user record, or one past the last;
// 0 when the user file cannot be opened.
void find_free_user_record(Session& s);
// lookup_name in (left upper-cased), loop_index out (0 when not found).
void look_up_user_key(Session& s);
// The key records the last look_up_user_key read, in order (for the tests
// and the benchmark).
const std::vector<std::int64_t>& last_key_probes();

// A key record from its 30 bytes, and the 30 bytes of a key record (false
// when the name is too long for it).
UserKeyRecord parse_key_record(const std::string& record);
bool build_key_record(const UserKeyRecord& key, std::string& record);

// Record I/O with the board's rules (line 8 written in stored form).
// Readers: false only for a closed file or a record number below 1.
// Writers: 0 or the board's error number (also left in last_error).
bool read_user_record(files::RecordFile& f, std::int64_t n, UserRecord& out);
int write_user_record(Session& s, files::RecordFile& f, std::int64_t n, UserRecord rec);
bool read_transfer_record(files::RecordFile& f, std::int64_t n, TransferRecord& out);
int write_transfer_record(Session& s, files::RecordFile& f, std::int64_t n, const TransferRecord& rec);

// SYSOPUF.DAT: 37 lines. false when it cannot be read; a short file reads
// with its missing lines empty.
bool read_sysop_record(Session& s, UserRecord& out);
int write_sysop_record(Session& s, UserRecord rec);

// SORTUF.FLG: created empty. 0 or the error number.
int create_sort_flag(Session& s);

// Passwords. The stored form is a yescrypt line ("$y$...") of the
// upper-cased password; a line 8 of blanks holds no password and matches
// nothing; any other line 8 is a password kept in the clear by an older
// file and matches case-blind.
Text make_stored_password(const Text& typed);
// Puts another maker behind make_stored_password (a test's failing one,
// which returns ""); nullptr brings the board's own back.
void replace_password_maker(Text (*maker)(const Text& typed));
bool password_matches(const Text& typed, const Text& line8);
bool is_stored_password(const Text& line8);
// What a writer puts on line 8: the line itself when stored or blank,
// else its stored form.
Text stored_password_line(const Text& line8);

}  // namespace tw
