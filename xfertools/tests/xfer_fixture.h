// The transfer tools over fakes: the call fixture of the log-on tests (a
// scratch board directory, COM1 with carrier, answers typed one at a time
// as the program waits) with John Smith on line in transfer section A, the
// board's own PKZIP and PKUNZIP in the board directory, a protocol driver
// DSZ that appends the entry a test gives it to DSZ.LOG, and XFER and
// SYSOP there to go back to.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_items.h"
#include "core/stats.h"
#include "logon/tests/call_fixture.h"
#include "platform/process.h"
#include "xfertools/arcpeek.h"

namespace tw::testing {

class XferTest : public CallTest {
 protected:
  arcpeek::ArcPeek viewer;

  XferTest() {
    auto& st = s.st;
    s.program_name = "ARCPEEK";
    for (const char* d : {"WORK", "FILES/SECTA", "FILES/SECTB", "FILES/SECTC", "SRC"})
      std::filesystem::create_directories(path(d));
    work_dir(st) = dir + "/WORK";
    no_charge_dir(st) = dir + "/FILES/SECTB";
    zip_name_prefix(st) = "TARN";
    protocol_driver(st) = "DSZ";
    screen_lines_setting(st) = "25";
    st.section_count = 3;
    const char* names[] = {"", "General Files", "Free Utilities", "Mail Archives"};
    for (int k = 1; k <= 3; ++k) {
      st.section_dirs[static_cast<std::size_t>(k)] = dir + "/FILES/SECT" + static_cast<char>('A' + k - 1);
      st.section_names[static_cast<std::size_t>(k)] = names[k];
    }
    UserRecord john = user("John Smith");
    john.line(16) = "0";
    john.line(11) = "5";
    john.line(17) = "800";
    caller_on_line(1, john);
    st.transfer_ratio = 5;
    st.line_cps = 240;
    st.protocol = 4;
    st.current_section = 1;
    st.transfer_lines[1] = "TEST.ZIP";
    archive_path(st) = dir + "/FILES/SECTA/TEST.ZIP";
    s.sysop_key = handle_sysop_key;
    put("XFER.EXE", "");
    put("SYSOP.EXE", "");
    for (const char* tool : {"PKZIP", "PKUNZIP"})
      std::filesystem::create_symlink(std::string(BOARD_BIN_DIR) + "/" + tool, path(tool));
    for (const char* driver : {"DSZ", "GSZ"}) {
      put(driver, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + path("DSZ.ARGS") +
                      "'\n[ -n \"$DSZ_ENTRY\" ] && printf '%s\\r\\n' \"$DSZ_ENTRY\" >> \"$DSZLOG\"\nexit 0\n");
      std::filesystem::permissions(path(driver), std::filesystem::perms::owner_all);
    }
    ::unsetenv("DSZ_ENTRY");
  }
  ~XferTest() override { ::unsetenv("DSZ_ENTRY"); }

  // The entry the driver appends to DSZ.LOG on its next run (none: it
  // writes nothing).
  static void driver_reports(const std::string& entry) { ::setenv("DSZ_ENTRY", entry.c_str(), 1); }
  // A DSZ.LOG entry by column: letter, bytes in 2-8, cps in 20-24.
  static std::string driver_entry(char letter, long bytes, long cps) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%c%7ld %5d sec %5ld cps X:\\WORK\\TARN1.ZIP", letter, bytes, 10, cps);
    return buf;
  }

  // Members as (name, text); every member dated 15 Mar 26, noon.
  void make_archive(const std::vector<std::pair<std::string, std::string>>& members,
                    const std::string& name = "FILES/SECTA/TEST.ZIP") {
    std::tm noon{};
    noon.tm_year = 126;
    noon.tm_mon = 2;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const timespec t{::mktime(&noon), 0};
    const timespec times[2] = {t, t};
    std::vector<std::string> argv{path("PKZIP"), "-a", path(name)};
    for (const auto& [member, text] : members) {
      put("SRC/" + member, text);
      ::utimensat(AT_FDCWD, path("SRC/" + member).c_str(), times, 0);
      argv.push_back(path("SRC/" + member));
    }
    ASSERT_EQ(0, proc::run_tool(argv));
  }

  Outcome run_viewer() {
    return run_to_end([&] { arcpeek::start_archive_viewer(s, viewer); });
  }
  Outcome keys(std::initializer_list<const char*> typed) {
    for (const char* k : typed) caller_types(k);
    return run_viewer();
  }

  std::vector<std::string> driver_args() const { return lines_of("DSZ.ARGS"); }
  std::vector<std::string> work_files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path("WORK"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace tw::testing
