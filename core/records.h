// User file, key file, sysop record file and transfer file.
//
// Records are fixed-length blocks of CR LF text lines. Reading never fails:
// a short or garbled record gives empty lines. Writing refuses a record
// whose lines do not fit (or hold CR or LF): the record on disk is left as
// it was and the writer returns ERR_RECORD_OVERFLOW, also left in
// last_error, for the caller to report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/input.h"
#include "core/session.h"
#include "platform/board_files.h"

namespace tw {

constexpr int USER_RECORD_LENGTH = 512;
constexpr int USER_RECORD_LINES = 37;
constexpr int KEY_RECORD_LENGTH = 30;
constexpr int TRANSFER_RECORD_LENGTH = 256;
constexpr int TRANSFER_RECORD_LINES = 8;
// Line 1 shorter than this marks a free user record.
constexpr std::size_t FREE_RECORD_BELOW = 5;

// The board's number for a record that does not fit ("FIELD overflow").
constexpr int ERR_RECORD_OVERFLOW = 50;

// A record's text lines (index 0 = line 1): each line runs to the next
// CR LF; lines missing or not ended within the record read as "".
std::vector<Text> record_lines(const std::string& record, int line_count);
// The same into `lines`, as many as it holds, each line's room kept.
void read_record_lines(std::string_view record, std::vector<Text>& lines);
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

// How line k of a user record is typed at the sign-up and in the user
// editor: at most its configured length, words capitalised, a double
// quote taken as an apostrophe, the name set refused; line 4 in capitals,
// line 7 a phone number, line 8 (the password) masked.
LineOptions user_line_input(const SessionState& st, int k);

// The caller's record holds a download ratio (transfer_ratio): its line
// 11 begins with a digit; any other text ("N/A", "LOCAL") means none.
bool has_download_ratio(const SessionState& st);

struct UserKeyRecord {
  Text key_name;
  int record_number = 0;
};

struct TransferRecord {
  std::vector<Text> lines = std::vector<Text>(TRANSFER_RECORD_LINES);
  Text& line(int n) { return lines[static_cast<std::size_t>(n - 1)]; }
  const Text& line(int n) const { return lines[static_cast<std::size_t>(n - 1)]; }
  bool is_deleted() const { return lines[0] == " "; }
  // No file name: deleted, or never written. A short name ("A.C") is a
  // file all the same, and its record is never taken for a new one.
  bool is_free() const { return lines[0].find_first_not_of(' ') == Text::npos; }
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
// The same rewrite (each line ended by CR LF, the file replaced whole),
// outside the error trap: the board's error number, 0 when written.
int write_text_file(const std::string& name, const std::vector<Text>& lines);

// A log kept newest first (CALLER.LOG, XFER.LOG, TMUSE.LOG).
struct NewestFirstLog {
  Text name;                   // the file's board name
  std::size_t keep = 0;        // old lines read, at most
  bool stop_at_empty = false;  // an empty old line ends the old lines
  std::size_t width = 0;       // old lines cut to this; 0: kept whole
};
// Rewrites the log as new_line (called once the old lines are read and
// the date and time refreshed), then the old lines read from the file, in
// order, those of 30 characters or fewer dropped. The editor buffer is
// left empty. A log that is there but cannot be read is left as it was.
// 0 or the board's error number.
int rewrite_newest_first(Session& s, const NewestFirstLog& log, const std::function<Text()>& new_line);

// Random-access opens (created when missing). A failed open goes to the
// error trap and gives a closed file.
files::RecordFile open_user_file(Session& s);
// Section current_section; a section outside 1..15 or without a directory
// is error 64 (bad file name) and gives a closed file.
files::RecordFile open_xfer_file(Session& s);
// Result in loop_index: the first free user record, or one past the last;
// 0 when the user file cannot be opened.
void find_free_user_record(Session& s);
// The user a typed or stored name picks, found through USERFILE.KEY and
// borne out by the record itself (capitals aside): the user of that very
// name wins over one whose name merely begins with it; else the first
// user in key order whose name begins with it. A key cut to fit its
// record matches as a leading part of the name, and the record's full
// name decides. The user number, 0 when none; the record to *found.
int find_user_by_name(Session& s, const Text& name, UserRecord* found = nullptr);
// Two names are the same user's: capitals aside, and the blanks a name
// line may carry after the name aside. An empty or blank name is nobody's.
bool same_user_name(const Text& a, const Text& b);
// Whether a name is already taken: the sysop's, the guest's, or the name
// of a record in the user file (all without regard to case).
bool name_is_taken(Session& s, const Text& name);
// The same search: lookup_name in (left upper-cased), loop_index out.
void look_up_user_key(Session& s);
// The most characters of a name the key record of `record_number` holds.
std::size_t key_name_room(std::int64_t record_number);
// The key records the last search read, in order (for the tests and the
// benchmark).
const std::vector<std::int64_t>& last_key_probes();

// A key record from its 30 bytes, and the 30 bytes of a key record (false
// when the name is too long for it).
UserKeyRecord parse_key_record(const std::string& record);
bool build_key_record(const UserKeyRecord& key, std::string& record);

// User records in a user file of `bytes` bytes as the key-file sorter
// counts them: a last part of half a record or more is one.
std::int64_t sorted_user_records(std::int64_t bytes);
// What is wrong with the bytes of a key file beside a user file of
// `user_records` records, for the sysop's screen; "" when it holds one
// whole key record for each of them, each user once.
Text key_file_fault(const std::string& key_bytes, std::int64_t user_records);

// Record I/O with the board's rules (line 8 written in stored form).
// Readers: false only for a closed file or a record number below 1.
// Writers: 0 or the board's error number (also left in last_error).
bool read_user_record(files::RecordFile& f, std::int64_t n, UserRecord& out);
int write_user_record(Session& s, files::RecordFile& f, std::int64_t n, UserRecord rec);
// Told of every user record written, with its number: a test stops a run
// there as a kill would.
extern std::function<void(std::int64_t)> user_record_write_watch;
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
