// The transfer-file editor's loop, record view and section question.
#include <gtest/gtest.h>

#include "sysop/catalog/tests/catalog_fixture.h"

namespace tw {
namespace {

using testing::Lines;
using testing::xfer;
namespace fs = std::filesystem;

// Drives the transfer-file editor with scripted keys and checks the text it prints and the session
// state it leaves. A test either hands one key straight to the command dispatcher or queues typed
// keys and runs the whole editor loop. The position in loop_index and the current record in
// transfer_lines carry over from one command to the next, so the order of commands within a test
// matters. Tests that expect the editor to be left first add a SYSOP program for it to hand over
// to.
class EditorTest : public testing::CatalogBoard {
 protected:
  void SetUp() override {
    CatalogBoard::SetUp();
    write_section(1, {xfer("ONE.ZIP"), xfer("TWO.ZIP"), xfer("THREE.ZIP")});
  }
  // Goes past the editor's own prompt, so keys queued with type() beforehand are left for whatever
  // the command itself asks.
  void command(const char* key) {
    run([&](Session& session) { run_transfer_command(session, key); });
  }
};

TEST_F(EditorTest, RecordViewShowsTheLabelledLinesAndBrowsingWrapsAtBothEnds) {
  struct Case {
    int from;
    const char* key;
    int shown;
  };
  // Position 0 lies before the first record, and an empty key steps forward like N. With three
  // records, N from 3 wraps to 1, and P from 1 or from 0 wraps to 3.
  const Case cases[] = {{1, "N", 2}, {1, "", 2}, {3, "N", 1}, {1, "P", 3}, {2, "P", 1}, {0, "P", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.from));
    console.output.clear();
    s.st.loop_index = c.from;
    command(c.key);
    EXPECT_EQ(s.st.loop_index, c.shown);
    const Lines names = {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"};
    // Records count from 1 but the list from 0, so record 3 is compared with names[2].
    EXPECT_EQ(s.st.transfer_lines[1], names[static_cast<std::size_t>(c.shown - 1)]);
  }
  // The output is cleared on each pass, so this is the whole text of the last case alone, P from
  // 0.
  EXPECT_EQ(out(), "\r\nGeneral Section - Xferfile # 3\r\n\r\n"
                   "File Name  : THREE.ZIP\r\nSize       : 1000\r\nUploaded   : 01 Dec 26\r\n"
                   "Uploader   : John Smith\r\nDownloads  : 3\r\nDescription: A file\r\n"
                   "Desc 2     :   \r\nDesc 3     :   \r\n");
}

// A description or an uploader's name reaches the sysop's screen filtered.
TEST_F(EditorTest, CallersLinesReachTheScreenFiltered) {
  // Each terminal sequence must vanish whole, including the text "owned" up to its closing \x07,
  // while the plain high byte \xB0 stays.
  write_section(1, {xfer("ONE.ZIP", "Tool\x1b[6n \xB0 new", "Ann\x1b]0;owned\x07 Lee")});
  s.st.loop_index = 0;
  command("N");
  // Queued before D runs, as the answer to the question it asks.
  type("N");
  command("D");
  for (const char* request : {"\x1b[6n", "\x1b]0;"}) EXPECT_EQ(out().find(request), std::string::npos);
  EXPECT_NE(out().find("Description: Tool \xB0 new\r\n"), std::string::npos);
  EXPECT_NE(out().find("Uploader   : Ann Lee\r\n"), std::string::npos);
}

TEST_F(EditorTest, AfterAFullListingNextIsTheFirstRecordAndPreviousTheLast) {
  command("L");
  EXPECT_NE(out().find("Download Directory - General Files - Section A"), std::string::npos);
  // One past the last of three records: N wraps from here to 1, and P steps back to 3.
  EXPECT_EQ(s.st.loop_index, 4);
  // The listing leaves no record to act on until one is shown.
  command("D");
  EXPECT_NE(out().find("Find & display xferfile first."), std::string::npos);
  command("N");
  EXPECT_EQ(s.st.transfer_lines[1], "ONE.ZIP");
  command("L");
  command("P");
  EXPECT_EQ(s.st.transfer_lines[1], "THREE.ZIP");
}

TEST_F(EditorTest, AnEmptySectionShowsNotFoundAndLeavesNoRecordToActOn) {
  // With a stale name planted here, the refusal of D below shows that the failed browse cleared
  // the record.
  s.st.transfer_lines[1] = "ONE.ZIP";  // left by a record of section A
  s.st.current_section = 2;
  command("N");
  EXPECT_NE(out().find("Utilities Section - Xferfile # 1\r\n\r\nnot found."), std::string::npos);
  EXPECT_TRUE(fs::exists(section_dir(2) / "XFERFILE.DAT"));
  command("D");
  EXPECT_NE(out().find("Find & display xferfile first."), std::string::npos);
}

TEST_F(EditorTest, APrivateUploadIsShownToTheSysopAndItsUploaderOnly) {
  // The description's "!!" line names John Smith, who sees the upload as well as its uploader, Bob
  // Cosysop.
  write_section(1, {xfer("PRIV.ZIP", "!!JOHN SMITH", "Bob Cosysop")});
  struct Case {
    const char* caller;
    bool sysop_session;
    bool shown;
  };
  // The sysop by his name, in his own session or logged on by name.
  const Case cases[] = {{"Pat Sysop", true, true},
                        {"Pat Sysop", false, true},
                        {"Ann Cosysop", false, false},
                        {"Bob Cosysop", false, true},
                        {"John Smith", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    console.output.clear();
    s.st.caller_name = c.caller;
    s.st.sysop_session = c.sysop_session ? TRUE_FLAG : FALSE_FLAG;
    s.st.loop_index = 1;
    run(show_transfer_record);
    // Both checks compare a found-or-not result with c.shown: Ann gets the refusal and no
    // description, the others the reverse.
    EXPECT_EQ(out().find("Sorry, that is a Private Upload!") == std::string::npos, c.shown);
    EXPECT_EQ(out().find("Description: !!JOHN SMITH") != std::string::npos, c.shown);
    // Refused or not, it is the current record.
    EXPECT_EQ(s.st.transfer_lines[1], "PRIV.ZIP");
  }
}

TEST_F(EditorTest, APrivateUploadRefusedToTheViewIsRefusedToEveryCommandOnIt) {
  write_section(1, {xfer("PRIV.ZIP", "!!JOHN SMITH", "Bob Cosysop")});
  // A real file on disk lets the check below notice a delete that went through.
  write(section_dir(1) / "PRIV.ZIP", "data");
  s.st.caller_name = "Ann Cosysop";
  s.st.sysop_session = FALSE_FLAG;
  for (const char* key : {"E", "D", "V"}) {
    SCOPED_TRACE(key);
    s.st.loop_index = 1;
    run(show_transfer_record);
    // The view has already printed the same refusal, so it must be cleared for the exact match to
    // cover the command alone.
    console.output.clear();
    command(key);
    EXPECT_EQ(out(), "\r\nSorry, that is a Private Upload!\r\n");
    EXPECT_EQ(section_records(1)[0][0], "PRIV.ZIP");
    EXPECT_TRUE(fs::exists(section_dir(1) / "PRIV.ZIP"));
  }
}

TEST_F(EditorTest, SectionQuestionTakesOnlyTheSectionsTheSysopHolds) {
  // One bit per section, A = 1, B = 2, C = 4, so the value 5 holds A and C but not B.
  s.st.transfer_access = 1 | 4;
  s.st.loop_index = 2;
  // B and D are refused and C is taken, which makes three prompts and two refusals.
  type("BDC");
  command("S");
  EXPECT_EQ(s.st.current_section, 3);
  // Changing section drops the old position 2, so browsing starts afresh.
  EXPECT_EQ(s.st.loop_index, 0);
  EXPECT_EQ(count_of("Select Xfer Section > "), 3u);
  EXPECT_EQ(count_of("Invalid command!"), 2u);
  // The menu follows each refusal, with the sections held only.
  EXPECT_EQ(count_of("[A] General"), 2u);
  EXPECT_EQ(count_of("[C] Archives"), 2u);
  EXPECT_EQ(count_of("[B] Utilities"), 0u);
  EXPECT_EQ(count_of("[X] Exit to Sysop Menu"), 2u);
}

TEST_F(EditorTest, XAtTheSectionQuestionSetsTheMenuEntryWhileMAndQKeepTheEntryCode) {
  add_program("SYSOP");
  // Any code other than ENTRY_MENU would do; it makes a change, or the lack of one, visible.
  s.st.entry_code = ENTRY_DOWNLOAD_DONE;
  type("X");
  EXPECT_EQ(handed_over_to(choose_transfer_section), "SYSOP");
  EXPECT_EQ(s.st.entry_code, ENTRY_MENU);
  for (const char* key : {"M", "Q"}) {
    s.st.entry_code = ENTRY_DOWNLOAD_DONE;
    EXPECT_EQ(handed_over_to([&](Session& session) { run_transfer_command(session, key); }), "SYSOP");
    EXPECT_EQ(s.st.entry_code, ENTRY_DOWNLOAD_DONE);
  }
}

TEST_F(EditorTest, WithoutSysopTheEditorStaysOn) {
  // No SYSOP program was added, so Q has nowhere to go and is answered as an invalid command.
  command("Q");
  EXPECT_NE(out().find("Invalid command!"), std::string::npos);
  // X fails for the same reason and the question comes again, where A is taken.
  type("XA");
  command("S");
  EXPECT_EQ(s.st.current_section, 1);
}

TEST_F(EditorTest, ALaterRunStartsInTheSectionChosenLastWithoutAsking) {
  add_program("SYSOP");
  s.st.current_section = 2;
  type("Q");
  EXPECT_EQ(handed_over_to(run_transfer_editor), "SYSOP");
  EXPECT_NE(out().find("XFILE EDITOR [Utilities] > "), std::string::npos);
  EXPECT_EQ(out().find("Select Xfer Section"), std::string::npos);

  console.output.clear();
  // Zero means no section has been chosen, so the question returns: C answers it and Q leaves.
  s.st.current_section = 0;
  type("CQ");
  EXPECT_EQ(handed_over_to(run_transfer_editor), "SYSOP");
  EXPECT_EQ(count_of("Select Xfer Section > "), 1u);
  EXPECT_NE(out().find("XFILE EDITOR [Archives] > "), std::string::npos);
}

TEST_F(EditorTest, TheSectionLeftInTheSessionIsCheckedAgainstTheAccess) {
  // An earlier run (another sysop's session, or before F7 took the bit)
  // left section B; this sysop holds section A only.
  add_program("SYSOP");
  write_section(2, {xfer("SECRET.ZIP")});
  s.st.current_section = 2;
  s.st.transfer_access = 1;
  // B is refused, A is taken at the second prompt, and Q leaves.
  type("BAQ");
  EXPECT_EQ(handed_over_to(run_transfer_editor), "SYSOP");
  EXPECT_EQ(count_of("Select Xfer Section > "), 2u);
  // Even the name of the section not held must stay off the screen, in prompt and menu alike.
  EXPECT_EQ(out().find("Utilities"), std::string::npos);
  EXPECT_NE(out().find("XFILE EDITOR [General] > "), std::string::npos);
  EXPECT_EQ(s.st.current_section, 1);
}

TEST_F(EditorTest, HelpShowsTheCommandScreenAndPromptsAgain) {
  write(root / "XEM", "Transfer File Editor Commands\r\n");
  // One prompt comes before "?" and one before "Z", which is no command and draws the refusal
  // checked last.
  type("?Z");
  run(run_transfer_editor);
  EXPECT_NE(out().find("Transfer File Editor Commands"), std::string::npos);
  EXPECT_EQ(count_of("XFILE EDITOR [General] > "), 2u);
  EXPECT_NE(out().find("Invalid command!"), std::string::npos);
}

}  // namespace
}  // namespace tw
