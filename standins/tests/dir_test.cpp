// DIR (and DR) as the start-up's free-space reading and the booth's
// directory command read them.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "standins/tests/tool_run.h"

namespace tw::testing {
namespace {

// The start-up's reading: the last line, after its first ")", blanks
// squeezed, up to two characters before the first "b".
std::string free_space_text(const std::string& listing) {
  std::vector<std::string> lines = split_lines(listing);
  if (lines.empty()) return {};
  std::string text = lines.back().substr(lines.back().find(')') + 1);
  std::string squeezed;
  for (char c : trimmed(text)) {
    if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += c;
  }
  std::size_t b = squeezed.find('b');
  return b == std::string::npos || b < 2 ? std::string() : squeezed.substr(0, b - 1);
}

TEST(DirTool, LastLineGivesTheFreeBytesOfTheDisk) {
  TempDir d;
  std::filesystem::create_directory(d / "MSGS");
  for (const char* wanted : {"MSGS", "MSGS\\NOFILE.*"}) {
    ToolRun r = run_tool("DIR", {d / wanted}, d.path());
    ASSERT_EQ(r.status, 0);
    struct statvfs v{};
    ASSERT_EQ(statvfs(d.path().c_str(), &v), 0);
    const double expected = static_cast<double>(v.f_bavail) * static_cast<double>(v.f_frsize);
    std::string text = free_space_text(r.out);
    ASSERT_FALSE(text.empty()) << r.out;
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << "a bare count: " << text;
    // Other programs write to the same disk meanwhile.
    EXPECT_NEAR(std::stod(text), expected, 64.0 * 1024 * 1024) << wanted;
  }
}

TEST(DirTool, ListsTheMatchingFilesIntoTheNamedFile) {
  TempDir d;
  write_file(d / "BALLOTS.DAT", "12345");
  write_file(d / "uservote.dat", "1");
  write_file(d / "NOTES.TXT", "x");
  for (const char* name : {"DIR", "DR"}) {
    ToolRun r = run_tool(name, {"*.DAT", ">", "TEMP"}, d.path());
    ASSERT_EQ(r.status, 0) << name;
    std::string listing = read_file(d / "TEMP");
    EXPECT_NE(listing.find("BALLOTS.DAT"), std::string::npos) << name;
    EXPECT_NE(listing.find("uservote.dat"), std::string::npos) << name;
    EXPECT_EQ(listing.find("NOTES.TXT"), std::string::npos) << name;
    EXPECT_NE(listing.find("2 File(s)"), std::string::npos) << listing;
  }
}

}  // namespace
}  // namespace tw::testing
