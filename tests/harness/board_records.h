// The records a scenario puts on the sample board and reads back: users as
// an older user file holds them (the password in the clear; the board
// stores it hashed at the member's next save), their key records, the
// sysop's own record, and the lines of a record or a log on disk.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace tw::e2e {

// A member; his other lines are those of a caller from Springfield who last
// called on 01 Jan 26 (his fifth call) and has read nothing yet.
struct Member {
  std::string name;
  std::string password;
  std::string message_level = "7";   // line 9: bases 1 to 3
  std::string transfer_level = "1";  // line 10: section A
  std::string auto_pause = "0";      // line 19: "1" pauses every page
  std::string daily_minutes = "60";  // line 21
};

// The 37 lines of the member's user record.
std::vector<std::string> user_lines(const Member& m);
// The lines, each with its CR LF.
std::string crlf_text(const std::vector<std::string>& lines);
// The bytes filled with blanks up to `length`.
std::string padded(std::string bytes, std::size_t length);
// One 512-byte record of USERFILE.DAT, and one 30-byte record of USERFILE.KEY.
std::string user_record(const Member& m);
std::string key_record(const std::string& key_name, int record_number);

// USERFILE.DAT with the members as records 1, 2, ... in that order, and
// USERFILE.KEY sorted by name as the key-file sorter leaves it.
void write_user_file(const BoardDir& board, const std::vector<Member>& members);
// SYSOPUF.DAT: the sysop's 37 lines.
void write_sysop_record(const BoardDir& board, const Member& sysop);

// The lines of a CR LF text; a last line without its CR LF counts too.
std::vector<std::string> crlf_lines(const std::string& text);
// Line n (from 1) of a CR LF text; "" past its end.
std::string line_of(const std::string& text, int n);
// The CR LF ended lines of record n (from 1) of a file of `length`-byte
// records; none when the file is shorter.
std::vector<std::string> file_record(const std::string& file, int n, std::size_t length = 512);

}  // namespace tw::e2e
