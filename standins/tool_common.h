// What the board's outside tools (PKZIP, PKUNZIP, DSZ, DIR) share: the
// board runs them by argv, never through a shell, with standard output
// sent to the file its command line names.
#pragma once

#include <string>
#include <vector>

namespace tw::tools {

// The arguments after argv[0].
std::vector<std::string> arguments(int argc, char** argv);

// A caller that splits the board's whole command line ("... > TMP") into
// words leaves the redirection in the arguments: take a trailing "> FILE",
// ">FILE", ">> FILE" or ">>FILE" off and send standard output there (NUL
// is the null device).
// false (with *error) when the file cannot be opened.
bool take_redirection(std::vector<std::string>& args, std::string* error);

// Letters a-z made capitals; every other byte kept (CP437 names).
std::string upper(std::string text);

// The name after the last "\", "/" or drive colon.
std::string base_name(const std::string& dos_name);

// A DOS wild-card match ("*" and "?"), without regard to case; "*.*"
// matches every name, with or without a dot.
bool wild_match(const std::string& pattern, const std::string& name);

// Number right-aligned in a field of `width` (wider numbers keep every
// digit).
std::string right_aligned(long long n, int width);

// A line of fixed columns: text placed from 1-based column `col`, blanks
// filling the gap.
class ColumnLine {
 public:
  ColumnLine& at(std::size_t col, const std::string& text);
  const std::string& str() const { return line_; }

 private:
  std::string line_;
};

// Writes all of `bytes` to standard output; false on a write error.
bool write_out(const std::string& bytes);

}  // namespace tw::tools
