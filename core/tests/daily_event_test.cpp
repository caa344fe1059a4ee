// The daily-event hand-over: NIGHTRUN when the event file is there.
#include "core/daily_event.h"

#include <filesystem>

#include "core/control.h"
#include "core/tests/board_dir_fixture.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// The directory holds a real EVENT.BAT and a directory called ADIR, so the table can tell a file
// that opens from a name that merely exists. The busy command is set for every row, which makes
// its absence from the line a real result.
class DailyEventTest : public testing::BoardDirTest {
 protected:
  DailyEventTest() {
    modem_busy_command(s.st) = "ATH1";
    put("EVENT.BAT", "echo night\n");
    fs::create_directory(path("ADIR"));
  }
};

TEST_F(DailyEventTest, StartsNightrunOnlyWhenTheEventFileOpens) {
  const std::string tarnwave = dir + "\\TARNWAVE.EXE";
  // The notice has 28 characters, so 26 spaces centre it on an 80-column screen: (80 - 28) / 2 =
  // 26.
  const std::string centred = std::string(26, ' ') + "Processing daily event file.";
  struct Case {
    const char* what;
    std::string event_file;
    int port;
    std::string program;
    std::string busy;  // what the modem gets first
  } cases[] = {
      {"no event file configured", "", 1, tarnwave, ""},
      {"the event file is missing", dir + "\\MISSING.BAT", 1, tarnwave, ""},
      {"the event file is a directory", dir + "\\ADIR", 1, tarnwave, ""},
      {"a console-only board", dir + "\\event.bat", 0, "NIGHTRUN", ""},
      {"a board with a modem", dir + "\\EVENT.BAT", 1, "NIGHTRUN", "ATH1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One session serves all the rows, so both outputs are emptied before each.
    console.output.clear();
    line.sent.clear();
    event_file(s.st) = c.event_file;
    s.st.port_number = c.port;
    s.st.local_session = c.port == 0 ? TRUE_FLAG : FALSE_FLAG;
    try {
      run_daily_event(s);
      // The hand-over is an exception, so coming back at all is a failure; FAIL also leaves the
      // test and skips the remaining rows.
      FAIL() << "returned";
    } catch (const HandOverTransfer& t) {
      EXPECT_EQ(t.program, c.program);
      EXPECT_EQ(t.kind, HandoverKind::HANDOVER_FRESH_START);
    }
    if (c.program == tarnwave) {
      EXPECT_EQ(line.sent, "");
      EXPECT_EQ(console.output.find("Processing"), std::string::npos);
      EXPECT_EQ(s.st.last_error, 53);
    } else {
      EXPECT_TRUE(line.sent.starts_with(c.busy)) << line.sent;
      // starts_with("") holds for any text, so the row without a port needs this exact check that
      // nothing went to the modem.
      if (c.port == 0) {
        EXPECT_EQ(line.sent, "");
      }
      EXPECT_NE(console.output.find(centred + "\r\n"), std::string::npos) << console.output;
    }
  }
}

}  // namespace
}  // namespace tw
