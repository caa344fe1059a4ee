// WAVECFG.DAT: the sections, every derived value, the refusals and the
// sample board's file.
#include "core/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/config_items.h"
#include "core/output.h"
#include "core/text_util.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// One section as a test edits it. The count is kept as text beside the lines, so a test can write
// "many" or leave a count that no longer fits. In sections 5, 6, 11 and 12 it counts
// comma-separated fields, not lines: section 12 says 3 for two lines.
struct Section {
  std::string count;
  std::vector<std::string> lines;
};
using ConfigFile = std::array<Section, 13>;  // sections 1-12

// Writes sections 1 to 12 in order, a count line and then its lines, with CR LF ends. Element 0 is
// skipped so that indexes equal section numbers. Nothing checks a count against its lines, which
// lets the refusal cases produce broken files.
std::string render(const ConfigFile& f) {
  std::string bytes;
  for (int k = 1; k <= 12; ++k) {
    bytes += f[static_cast<std::size_t>(k)].count + "\r\n";
    for (const auto& l : f[static_cast<std::size_t>(k)].lines) bytes += l + "\r\n";
  }
  return bytes;
}

// A section of n equal lines whose count matches. An item may itself hold commas: section 8's
// "File,1,12" is one record of three fields, and its count of 8 counts records.
Section items(int n, const std::string& item) {
  Section s{std::to_string(n), {}};
  for (int k = 1; k <= n; ++k) s.lines.push_back(item);
  return s;
}

// Each test gets its own directory tree and a valid file in memory. A test changes single items of
// that file, then load() writes it out and reads it into the session.
class ConfigTest : public ::testing::Test {
 protected:
  // The order matters: base_file() builds its paths from board, and the loader is given no path,
  // so the working directory must be the board before a load. The mixed case of "Board" shows that
  // paths are taken in capitals and still found.
  ConfigTest() : s(clock, console, line) {
    char pattern[] = "/tmp/config_test.XXXXXX";
    root = mkdtemp(pattern);
    board = root + "/Board";
    // The empty name creates the board directory itself. These directories and the ten message
    // bases must exist, or the test that expects no warnings would get some.
    for (const char* d : {"", "/texts", "/msgs", "/mail", "/work", "/xa", "/xb", "/chat"}) fs::create_directories(board + d);
    for (int i = 1; i <= 10; ++i) fs::create_directories(board + "/msgs/MB" + std::to_string(i));
    old_cwd = fs::current_path();
    fs::current_path(board);
    assign_first_values(s.st);
    // Colours are switched on before the load, so that the Colour=off case has something to clear.
    s.st.ansi_mode = 1;
    apply_ansi_setting(s);
    file = base_file();
  }
  ~ConfigTest() override {
    // Leave the tree before removing it. A process standing in a deleted directory could not ask
    // for its current path, and the next test's constructor does just that.
    fs::current_path(old_cwd);
    fs::remove_all(root);
  }

  // A file that loads without a warning, so that a refusal or warning in a test comes from the
  // item that test changed. Lines are indexed from 0 and items from 1: one[36] is item 37, the
  // alias base.
  ConfigFile base_file() const {
    ConfigFile f;
    f[1] = items(42, "Not used=nothing");
    auto& one = f[1].lines;
    one[0] = "Port=0";
    // Covers several rules at once: outer blanks go, the run of three blanks becomes one, the
    // comma does not split and the lower case stays, giving "atz, &f E0|".
    one[1] = "Reset string= atz, &f   E0| ";
    one[7] = "Line speed=2400";
    one[9] = "Carrier mask=128";
    one[11] = "Screen lines=25";
    one[12] = "Screen columns=80";
    one[13] = "First upper-cased=abc";
    one[14] = "Page tune=none";
    one[15] = "Colour=On";
    one[16] = "Unread flag=yes";
    one[18] = "New user level=-1";
    one[19] = "New user transfer level=3";
    one[23] = "Free space=yes";
    one[30] = "Auto level=5";
    one[36] = "Alias base=9";
    one[41] = "Paging hours=08:00 22:30";
    f[2] = {"12",
            {"Board=" + board, "Texts=" + board + "/texts", "Messages=" + board + "/msgs", "Mail=" + board + "/mail",
             "Work=" + board + "/work", "x=none", "x=none", "Mail zip=" + board + "/xb", "No charge=" + board + "/xa",
             "Chat=" + board + "/chat", "x=none", "x=none"}};
    // Both directories also appear in section 2, xa as no-charge and xb as mail zip, and that
    // overlap is accepted. It is also why the refusal of xa as work directory names section 2 item
    // 9 and not a transfer section.
    f[3] = {"2", {"A=" + board + "/xa", "B=" + board + "/xb"}};
    f[4] = {"7", {"Event=event.bat", "Driver=dsz", "Start=none", "Logon=no", "Logon file=logon.msg", "Logoff=no",
                  "Logoff file=logoff.msg"}};
    // Twelve fields on four lines: ten base names, the messages kept and the posts allowed. The
    // quotes keep "Talk, chat" as one field; without them the count would be one too low.
    f[5] = {"12",
            {"Base 1=General, \"Base 2=Talk, chat\" ,Base 3=Three",
             "4=Four,5=Five,6=Six,7=Seven,8=Eight,9=Nine,10=Private", "Kept=150", "Posts=7"}};
    f[6] = {"2", {"A=Files,B=More Files"}};
    f[7] = {"27", {"Name label=Full Name Here,5,20", "Address=Adr, 1, 30"}};
    for (int k = 3; k <= 27; ++k) f[7].lines.push_back("Line=Field,1,5");
    f[8] = items(8, "Label=File,1,12");
    f[9] = items(12, "Stat=Calls Today Total");
    f[10] = items(15, "Right=Base");
    // Sixteen fields on fifteen lines, because the comma in "Bye, now" splits it. Fields 8 and 9
    // become "Bye" and "now", and every later one moves down a place, so "Invalid." lands in field
    // 12, the default subject.
    f[11] = {"16",
             {"Guest=Guest User", "Sysop=Tarn Sysop", "Board=Tarn Wave", "City=  Spring   Field  ", "State=XY",
              "Not found=not found.", "=x=y", "Goodbye=Bye, now", "More=More?", "Logoff=Sure",
              "Invalid=Invalid.", "Subject=", "  Public   All  ", "New=New", "Tail=>"}};
    f[12] = {"3", {"Type 1=IBM PC,Type 2=Linux PC", "Type 3=Other"}};
    return f;
  }

  // Replaces the file on disk and loads it into the same session. The temporary stream closes at
  // the end of its statement, so the bytes are on disk before the loader opens the file.
  bool load(ConfigReport* report = nullptr) {
    std::ofstream(board + "/WAVECFG.DAT", std::ios::binary) << render(file);
    return load_board_config(s, report);
  }

  FakeClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s;
  std::string root, board;
  fs::path old_cwd;
  ConfigFile file;
};

TEST_F(ConfigTest, LoadsEverySectionAndEveryDerivedValue) {
  ConfigReport report;
  ASSERT_TRUE(load(&report)) << report.refusal;
  EXPECT_EQ(report.warnings, std::vector<Text>{}) << console.output;
  const auto& st = s.st;

  // Sections 1-4 are whole lines; items 1-13 keep their case.
  EXPECT_EQ(modem_reset_command(st), "atz, &f E0|");
  EXPECT_EQ(st.board_settings[14], "ABC");
  EXPECT_EQ(show_free_space(st), "YES");
  EXPECT_EQ(board_dir(st), upper_case_text(board));
  EXPECT_EQ(st.section_dirs[2], upper_case_text(board + "/xb"));
  EXPECT_EQ(event_file(st), "EVENT.BAT");
  EXPECT_EQ(protocol_driver(st), "DSZ");

  // Sections 5-12: fields, quotes hold commas, case kept.
  EXPECT_EQ(st.base_names[1], "General");
  EXPECT_EQ(st.base_names[2], "Talk, chat");
  EXPECT_EQ(st.base_names[10], "Private");
  EXPECT_EQ(st.max_messages, 150);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(st.posts_left[static_cast<std::size_t>(i)], 7) << i;
  // Section 5 has 12 fields and the last two are numbers, which leaves 10 bases. An eleventh
  // element above 0 would mean that a number was taken for a base.
  EXPECT_EQ(st.posts_left[11], 0);
  EXPECT_EQ(st.section_names[2], "More Files");
  EXPECT_EQ(st.section_names[0], "All");
  EXPECT_EQ(st.section_count, 2);
  EXPECT_EQ(st.computer_types[2], "Linux PC");
  EXPECT_EQ(st.computer_type_count, 3);

  // Section 11: blanks squeezed, the first "=" only, no "=", a comma splits.
  EXPECT_EQ(default_city(st), "Spring Field");
  EXPECT_EQ(name_prompt(st), "x=y");
  EXPECT_EQ(goodbye_text(st), "Bye");
  EXPECT_EQ(more_prompt(st), "now");
  EXPECT_EQ(default_subject(st), "Invalid.");  // shifted by the split
  EXPECT_EQ(public_to_name(st), "");
  EXPECT_EQ(new_caller_subject(st), "Public All");
  EXPECT_EQ(prompt_tail(st), ">");

  // Sections 7 and 8: label, minimum, maximum; labels cut or padded.
  EXPECT_EQ(st.user_field_labels[UserLine::UserName], "Full Name : ");
  // User labels are cut or padded to 10 characters before ": ", so "Full Name Here" becomes "Full
  // Name " and "Adr" gains seven blanks. Transfer and statistics labels use 11, as "Calls Today"
  // shows.
  EXPECT_EQ(st.user_field_labels[UserLine::Address], "Adr       : ");
  EXPECT_EQ(st.user_field_min[UserLine::UserName], 5);
  EXPECT_EQ(st.user_field_max[UserLine::UserName], 20);
  EXPECT_EQ(st.user_field_max[UserLine::Address], 30);
  EXPECT_EQ(st.transfer_field_labels[1], "File       : ");
  EXPECT_EQ(st.transfer_field_max[8], 12);
  EXPECT_EQ(st.stat_labels[StatusLine::NewUsersToday], "Calls Today: ");
  EXPECT_EQ(st.right_names[15], "Base");

  // Derived numbers and flags.
  EXPECT_EQ(st.port_number, 0);
  EXPECT_EQ(st.carrier_bits, 128);
  EXPECT_EQ(st.new_user_level_value, -1);
  EXPECT_EQ(st.new_user_transfer_value, 3);
  EXPECT_EQ(st.screen_lines, 25);
  // Three fewer than the 25 screen lines of item 12.
  EXPECT_EQ(st.page_length, 22);
  EXPECT_EQ(console.columns, 80);
  EXPECT_EQ(console.lines, 25);
  EXPECT_EQ(st.page_sound, TRUE_FLAG);  // "NONE" contains ON
  EXPECT_EQ(st.ansi_mode, 1);
  EXPECT_EQ(st.outside_program_flag, TRUE_FLAG);
  EXPECT_EQ(st.alias_base, 9);
  EXPECT_EQ(st.page_window_start, "0800");
  EXPECT_EQ(st.page_window_end, "2230");
  // The defaults of section 11 go into the caller's record as part of the load, with blanks
  // already squeezed. "Keyboard" comes from no item of the file.
  EXPECT_EQ(st.caller_lines[UserLine::City], "Spring Field");
  EXPECT_EQ(st.caller_lines[UserLine::State], "XY");
  EXPECT_EQ(st.caller_lines[UserLine::PhoneNumber], "Keyboard");

  // The colour texts are rebuilt with the prompt tail just read.
  EXPECT_EQ(st.correct_prompt, "\r\n\x1b[0;1;32;40mCorrect (Y/n/abort)? \x1b[0;1;36;40m> ");
  EXPECT_EQ(st.display_ext, ".ANS");
}

TEST_F(ConfigTest, OnOffAndNoTests) {
  // On and off are decided by whether the text contains ON in any case: "bonbon" does and counts
  // as on, "OFF" does not. The item numbers start at 1.
  const struct {
    int item;
    const char* value;
    std::function<bool(const SessionState&)> holds;
  } cases[] = {
      {16, "Colour=off", [](const SessionState& st) { return st.ansi_mode == 0 && colour(st, Colour::BrightRed).empty() && st.display_ext.empty(); }},
      {16, "Colour=bonbon", [](const SessionState& st) { return st.ansi_mode == 1; }},
      {15, "Tune=OFF", [](const SessionState& st) { return st.page_sound == FALSE_FLAG; }},
      {17, "Flag=no", [](const SessionState& st) { return st.outside_program_flag == FALSE_FLAG; }},
      {37, "Alias base=no", [](const SessionState& st) { return st.alias_base == 0; }},
      {42, "Paging hours=0800 2230", [](const SessionState& st) { return st.page_window_start == "0800" && st.page_window_end == "2230"; }},
      {42, "Paging hours=08:00", [](const SessionState& st) { return st.page_window_start.empty() && st.page_window_end.empty(); }},
  };
  // The session carries over from case to case, so a load must also undo the one before: "bonbon"
  // turns the colours back on, and the lone "08:00" must empty the window that the previous case
  // filled.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    file = base_file();
    file[1].lines[static_cast<std::size_t>(c.item - 1)] = c.value;
    ASSERT_TRUE(load());
    EXPECT_TRUE(c.holds(s.st));
  }
}

TEST_F(ConfigTest, PagingHoursDropColonsAsTheBoardScansThem) {
  const struct {
    const char* item;
    const char* start;
    const char* end;
  } cases[] = {
      {"08:00 22:30", "0800", "2230"},
      {"0800 2230", "0800", "2230"},
      {"08::00 22:30", "08:00", "2230"},  // of two colons in a row one stays
      {"08:00", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Both start as "x" so that an empty result proves the function cleared them. One time without
    // a second gives no window at all, not a start without an end.
    Text start = "x", end = "x";
    split_page_hours(c.item, start, end);
    EXPECT_EQ(start, c.start) << c.item;
    EXPECT_EQ(end, c.end) << c.item;
  }
}

TEST_F(ConfigTest, RefusesWhatTheBoardCannotRunOn) {
  const std::string parent = root;
  // Each case breaks one thing in a valid file. Eighteen fields in section 5 mean 16 bases, "24OO"
  // ends in letters, and 16389 is the valid level 5 plus 16384. Directories are spelled with "/.",
  // "/..", a final slash or other capitals, so comparing the plain texts would miss them.
  const struct {
    const char* what;
    std::function<void(ConfigFile&)> change;
    // A case that leaves this empty still passes the search below, since an empty text is found at
    // position 0.
    const char* names = "";  // what the refusal tells the sysop
  } cases[] = {
      {"a truncated file", [](ConfigFile& f) { f[12].lines.pop_back(); }},
      {"a count above the capacity", [](ConfigFile& f) { f[9] = items(13, "Stat=x"); }},
      {"a count that is no number", [](ConfigFile& f) { f[10].count = "many"; }},
      {"more bases than posts_left holds", [](ConfigFile& f) { f[5] = items(18, "Base=x"); }},
      {"section 5 without its two numbers", [](ConfigFile& f) { f[5] = items(1, "Base=x"); }},
      {"a user-name maximum above 20", [](ConfigFile& f) { f[7].lines[0] = "Name=Name,5,21"; }},
      {"a user-name minimum below 5", [](ConfigFile& f) { f[7].lines[0] = "Name=Name,4,20"; }},
      {"a line speed that is no number", [](ConfigFile& f) { f[1].lines[7] = "Line speed=24OO"; }},
      {"an empty line speed", [](ConfigFile& f) { f[1].lines[7] = "Line speed="; }},
      {"a port that is no number", [](ConfigFile& f) { f[1].lines[0] = "Port=COM1"; }},
      {"an empty port", [](ConfigFile& f) { f[1].lines[0] = "Port="; }},
      {"an empty work directory", [](ConfigFile& f) { f[2].lines[4] = "Work="; }},
      {"the root as work directory", [](ConfigFile& f) { f[2].lines[4] = "Work=/"; }},
      {"the board as work directory", [this](ConfigFile& f) { f[2].lines[4] = "Work=" + board + "/."; }},
      {"a parent as mail directory", [parent](ConfigFile& f) { f[2].lines[3] = "Mail=" + parent; }},
      {"the board as message directory", [this](ConfigFile& f) { f[2].lines[2] = "Messages=" + board; }},
      {"the board as a transfer section", [this](ConfigFile& f) { f[3].lines[1] = "B=" + board + "/"; }},
      {"the root as mail archive", [](ConfigFile& f) { f[2].lines[7] = "Mail zip=\\"; }},
      {"a parent as no-charge directory", [this](ConfigFile& f) { f[2].lines[8] = "No charge=" + board + "/.."; }},
      {"an empty board directory", [](ConfigFile& f) { f[2].lines[0] = "Board="; }},
      {"an empty chat-log directory", [](ConfigFile& f) { f[2].lines[9] = "Chat= "; },
       "the chat-log directory (section 2 item 10) is empty"},
      {"the root as chat-log directory", [](ConfigFile& f) { f[2].lines[9] = "Chat=/"; }, "is the root directory"},
      {"the mail directory as work directory", [this](ConfigFile& f) { f[2].lines[4] = "Work=" + board + "/mail/"; },
       " is the mail directory (section 2 item 4) "},
      {"the text directory as work directory", [this](ConfigFile& f) { f[2].lines[4] = "Work=" + board + "/TEXTS"; },
       " is the text directory (section 2 item 2) "},
      {"the chat-log directory as work directory", [this](ConfigFile& f) { f[2].lines[4] = "Work=" + board + "/chat"; },
       " is the chat-log directory (section 2 item 10) "},
      {"a transfer section as work directory", [this](ConfigFile& f) { f[2].lines[4] = "Work=" + board + "/xa"; },
       " is the no-charge directory (section 2 item 9) "},
      {"a work directory inside a message base", [this](ConfigFile& f) { f[2].lines[4] = "Work=" + board + "/msgs/MB1"; },
       " lies inside the message directory (section 2 item 3) "},
      {"a work directory holding the mail", [this](ConfigFile& f) { f[2].lines[3] = "Mail=" + board + "/work/mail"; },
       " holds the mail directory (section 2 item 4) "},
      {"a work directory holding a transfer section", [this](ConfigFile& f) { f[3].lines[1] = "B=" + board + "/work/b"; },
       " holds the directory of transfer section 2 (section 3 item 2) "},
      {"a negative auto-validation level", [](ConfigFile& f) { f[1].lines[30] = "Auto level=-1"; }},
      {"an auto-validation level with the sysop bit", [](ConfigFile& f) { f[1].lines[30] = "Auto level=16389"; }},
      // Retention would delete every post the moment it is saved.
      {"no messages kept per base", [](ConfigFile& f) { f[5].lines[2] = "Kept=0"; }},
      {"messages kept that are no number", [](ConfigFile& f) { f[5].lines[2] = "Kept=abc"; }},
      {"no value for the messages kept", [](ConfigFile& f) { f[5].lines[2] = "Kept="; }},
      {"a negative number of messages kept", [](ConfigFile& f) { f[5].lines[2] = "Kept=-5"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file = base_file();
    c.change(file);
    console.output.clear();
    // The fake console's count keeps growing over the cases, so one beep per refusal is checked as
    // a difference.
    const int beeps = console.beeps;
    ConfigReport report;
    EXPECT_FALSE(load(&report));
    EXPECT_FALSE(report.refusal.empty());
    EXPECT_NE(report.refusal.find(c.names), std::string::npos) << report.refusal;
    EXPECT_NE(console.output.find("WAVECFG.DAT refused: " + report.refusal), std::string::npos) << console.output;
    EXPECT_EQ(console.beeps, beeps + 1);
    // No case may load, or this would fail for it and for the cases after it, which share the
    // session.
    EXPECT_EQ(board_dir(s.st), "");  // nothing of the file was taken
  }
}

TEST_F(ConfigTest, MissingFileStopsWithItsMessage) {
  ConfigReport report;
  // Calls the loader directly, because load() would write the file first. Error 53 is also what
  // core/stats.cpp takes as a missing STATUS.LOG.
  EXPECT_FALSE(load_board_config(s, &report));
  EXPECT_EQ(s.st.last_error, 53);
  EXPECT_EQ(s.st.file_name, "WAVECFG.DAT");
  EXPECT_EQ(console.output, "WAVECFG.DAT not found. This file is required to run TARNWAVE.\r\n");
  EXPECT_EQ(console.beeps, 1);
}

TEST_F(ConfigTest, WarnsOfWhatStillRuns) {
  // Eight fields less two numbers leave six bases, fewer than ten but enough to run. Base 3 is
  // among the six, so its missing directory is reported, and posts_left is filled up to 6 and
  // stays 0 at 7.
  file[5] = {"8", {"1=A,2=B,3=C,4=D,5=E,6=F", "Kept=10", "Posts=1"}};
  fs::remove(board + "/chat");
  fs::remove(board + "/msgs/MB3");
  ConfigReport report;
  ASSERT_TRUE(load(&report));
  // Stops the test here on a wrong count, as the lines below index the warnings and rely on their
  // order.
  ASSERT_EQ(report.warnings.size(), 3u) << console.output;
  EXPECT_NE(report.warnings[0].find("section 5"), std::string::npos);
  EXPECT_NE(report.warnings[1].find("chat-log directory"), std::string::npos);
  EXPECT_NE(report.warnings[2].find("directory of message base 3"), std::string::npos);
  EXPECT_NE(console.output.find("WAVECFG.DAT warning: "), std::string::npos);
  EXPECT_EQ(s.st.posts_left[6], 1);
  EXPECT_EQ(s.st.posts_left[7], 0);
}

TEST_F(ConfigTest, TheSampleBoardLoadsWithoutAWarning) {
  // The blank in the name checks that the script and the loader cope with one in a path; the
  // single quotes in the command keep it a single argument.
  const std::string sample_board = root + "/sample board";
  const std::string no_programs = root + "/bin";
  fs::create_directory(no_programs);
  const std::string command = "bash '" BOARD_SOURCE_DIR "/scripts/make-board.sh' '" + no_programs + "' '" +
                              sample_board + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The loader must now find the sample's own WAVECFG.DAT. The sample lies under root, so the
  // fixture removes it too.
  fs::current_path(sample_board);
  ConfigReport report;
  ASSERT_TRUE(load_board_config(s, &report)) << report.refusal;
  EXPECT_EQ(report.warnings, std::vector<Text>{}) << console.output;
  EXPECT_EQ(console.output, "");
  EXPECT_EQ(board_dir(s.st), upper_case_text(sample_board));
  EXPECT_EQ(s.st.port_number, 1);
  EXPECT_EQ(s.st.section_count, 3);
  EXPECT_EQ(s.st.computer_type_count, 9);
  EXPECT_EQ(goodbye_text(s.st), "Thanks for calling, come back soon!");
  EXPECT_EQ(s.st.base_names[10], "Private");
  EXPECT_EQ(s.st.user_field_max[UserLine::UserName], 20);
  // A description as long as the sysop may type it still ends before
  // column 80 of the transfer listing, where it starts in column 40.
  for (int k = 6; k <= 8; ++k) EXPECT_LE(39 + s.st.transfer_field_max[static_cast<std::size_t>(k)], 79) << k;
}

}  // namespace
}  // namespace tw
