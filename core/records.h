// User file, key file, sysop record file and transfer file.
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

// A record's text lines (index 0 = line 1). Reading never fails: a short
// or garbled record gives empty lines.
std::vector<Text> record_lines(const std::string& record, int line_count);
// Lines joined with CR LF into a record of `length` bytes over `old` (the
// rest keeps what it held). false when the lines do not fit.
bool build_record(const std::vector<Text>& lines, int length, std::string& record);

struct UserRecord {
  std::vector<Text> lines = std::vector<Text>(USER_RECORD_LINES);  // lines 1-37 at 0-36
  Text& line(int n) { return lines[static_cast<std::size_t>(n - 1)]; }
  const Text& line(int n) const { return lines[static_cast<std::size_t>(n - 1)]; }
  bool is_free() const { return lines[0].size() < 5; }
};

struct UserKeyRecord {
  Text key_name;
  int record_number = 0;
};

struct TransferRecord {
  std::vector<Text> lines = std::vector<Text>(TRANSFER_RECORD_LINES);
  Text& line(int n) { return lines[static_cast<std::size_t>(n - 1)]; }
  const Text& line(int n) const { return lines[static_cast<std::size_t>(n - 1)]; }
};

enum class UploadMark { UPLOAD_PUBLIC, UPLOAD_PRIVATE, UPLOAD_HELD };
UploadMark upload_mark(const Text& description_1);

// Board-file names.
std::string user_file_path(const Session& s);      // board_dir + "\userfile.dat"
std::string board_file(const Session& s, const Text& name);  // board_dir + "\" + name

// The shared file routines (file_name in, last_error out).
void open_file_for_input(Session& s, std::vector<Text>& lines);
void open_file_for_output(Session& s, const std::vector<Text>& lines);
files::RecordFile open_user_file(Session& s);
files::RecordFile open_xfer_file(Session& s);
void find_free_user_record(Session& s);  // result in loop_index
void look_up_user_key(Session& s);       // lookup_name in, loop_index out

// Record I/O with the board's rules (line 8 written in stored form).
bool read_user_record(files::RecordFile& f, std::int64_t n, UserRecord& out);
int write_user_record(Session& s, files::RecordFile& f, std::int64_t n, UserRecord rec);
bool read_transfer_record(files::RecordFile& f, std::int64_t n, TransferRecord& out);
int write_transfer_record(Session& s, files::RecordFile& f, std::int64_t n, const TransferRecord& rec);

// SYSOPUF.DAT: 37 lines. false when missing, short or bad.
bool read_sysop_record(Session& s, UserRecord& out);
int write_sysop_record(Session& s, UserRecord rec);

// SORTUF.FLG
void create_sort_flag(Session& s);

// Passwords.
Text make_stored_password(const Text& typed);
bool password_matches(const Text& typed, const Text& line8);
bool is_stored_password(const Text& line8);

}  // namespace tw
