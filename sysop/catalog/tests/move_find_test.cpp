// Moving transfer records between sections and finding them by name.
#include <gtest/gtest.h>

#include "sysop/catalog/tests/catalog_fixture.h"

namespace tw {
namespace {

using testing::deleted_record;
using testing::Lines;
using testing::xfer;
namespace fs = std::filesystem;

// Moves and finds transfer records and checks the result in both sections' record files, in their
// listings and on disk. A move acts on the current record, so a test first calls show() to make
// one current, then queues the answers and runs the command. Those answers are a section letter
// and, unless the target is refused, a Y or N. A find needs no current record and sets loop_index
// and transfer_lines to its hit.
class MoveFindTest : public testing::CatalogBoard {};

TEST_F(MoveFindTest, MovePromptTakesTheLetterOfEverySectionAndNothingBeyond) {
  write_section(1, {xfer("ONE.ZIP")});
  s.st.transfer_access = 1;  // the move lists every section whatever the access
  for (const char* key : {"A", "B", "C"}) {
    SCOPED_TRACE(key);
    console.output.clear();
    show(1);
    // A is taken, and refused as the record's own section.
    const bool own = std::string(key) == "A";
    // The record's own section is refused before the confirmation, so an N queued for it would be
    // left over for the next pass. For B and C the N declines the move, which keeps ONE.ZIP in
    // place for the passes that follow.
    type(own ? key : std::string(key) + "N");
    run(move_transfer_record);
    EXPECT_EQ(count_of("Move from General to "), own ? 0u : 1u);
    EXPECT_EQ(count_of("ONE.ZIP is already in the General section - nothing moved."), own ? 1u : 0u);
    EXPECT_EQ(count_of("[C] Archives"), 1u);
  }
  console.output.clear();
  // The declined move left the record current, so no show() is needed. D is beyond the last
  // section and brings the menu and question again; ENTER then leaves.
  type("D\r");
  run(move_transfer_record);
  EXPECT_EQ(count_of("[A] General"), 2u);
  EXPECT_EQ(count_of("Move to which section > "), 2u);
  EXPECT_EQ(count_of("Move from"), 0u);
}

TEST_F(MoveFindTest, MoveFillsTheTargetsFirstFreeRecordAndTakesTheFileAlong) {
  std::vector<Lines> target;
  // Ten records with only the fourth free: a move that appended would land in record 11, not in
  // record 4.
  for (int i = 1; i <= 10; ++i) target.push_back(i == 4 ? deleted_record() : xfer("B" + std::to_string(i) + ".ZIP"));
  write_section(2, target);
  write_section(1, {xfer("ONE.ZIP"), xfer("MOVE.ZIP", "Moving on")});
  write(section_dir(1) / "MOVE.ZIP", "data");
  show(2);
  type("BY");
  run(move_transfer_record);
  // Index 3 is record 4, and the description must have come along with the name.
  EXPECT_EQ(section_records(2)[3], xfer("MOVE.ZIP", "Moving on"));
  // The source record was freed: the listing's own record took it.
  EXPECT_EQ(section_records(1)[1][0], "DIR-A.TXT");
  EXPECT_FALSE(fs::exists(section_dir(1) / "MOVE.ZIP"));
  EXPECT_EQ(read(section_dir(2) / "MOVE.ZIP"), "data");
  EXPECT_NE(out().find("All done!"), std::string::npos);
  // Both listings rebuilt, and the editor back in its section.
  EXPECT_EQ(listing(1).find("MOVE.ZIP"), std::string::npos);
  EXPECT_NE(listing(2).find("4   MOVE.ZIP"), std::string::npos);
  EXPECT_EQ(s.st.current_section, 1);
  // No current record afterwards.
  console.output.clear();
  run(delete_transfer_record);
  EXPECT_NE(out().find("Find & display xferfile first."), std::string::npos);
}

TEST_F(MoveFindTest, MoveKeepsTheSourceWhenTheTargetCannotTakeTheRecord) {
  write_section(1, {xfer("ONE.ZIP")});
  // Compared byte for byte below, so a source record blanked before the target had accepted it
  // would show up.
  const std::string before = read(section_dir(1) / "XFERFILE.DAT");
  s.st.section_dirs[2] = "";  // no directory configured
  show(1);
  type("BY");
  run(move_transfer_record);
  EXPECT_EQ(read(section_dir(1) / "XFERFILE.DAT"), before);
}

TEST_F(MoveFindTest, MoveLeavesTheSourceRecordBlankAndTakesNoRecordWithAShortName) {
  // With the listing switched off, no DIR-A.TXT record is written into the freed place, so the
  // blank record itself can be checked.
  directory_listing_switch(s.st) = "NO";
  write_section(1, {xfer("A.Z"), xfer("ONE.ZIP")});
  // A three-character name is still a record in use. Taking X.C for a free one would overwrite it
  // instead of filling record 2.
  write_section(3, {xfer("X.C"), deleted_record()});
  show(2);
  type("CY");
  run(move_transfer_record);
  // A freed record holds a single blank in each of its eight lines.
  EXPECT_EQ(section_records(1), (std::vector<Lines>{xfer("A.Z"), Lines(8, " ")}));
  EXPECT_EQ(section_records(3), (std::vector<Lines>{xfer("X.C"), xfer("ONE.ZIP")}));
}

TEST_F(MoveFindTest, MoveOntoANameTheTargetHoldsIsRefusedAndChangesNothing) {
  // The name on the target's disk (another file, another case), in one of
  // its records, or the record's own section.
  struct Case {
    const char* why;
    const char* key;
    bool disk_file;
    bool record;
  } cases[] = {{"a file of that name", "B", true, false},
               {"a record of that name", "B", false, true},
               {"its own section", "A", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write_section(1, {xfer("MOVE.ZIP", "Mine")});
    write(section_dir(1) / "MOVE.ZIP", "mine");
    // Removes what the first case put on the disk, so that the second is refused because of the
    // record alone.
    fs::remove(section_dir(2) / "move.zip");
    write_section(2, {c.record ? xfer("MOVE.ZIP", "Theirs") : xfer("OTHER.ZIP")});
    if (c.disk_file) write(section_dir(2) / "move.zip", "theirs");
    const std::string source = read(section_dir(1) / "XFERFILE.DAT");
    const std::string target = read(section_dir(2) / "XFERFILE.DAT");
    console.output.clear();
    show(1);
    // No Y is queued, since the refusal must come before any confirmation.
    type(c.key);
    run(move_transfer_record);
    EXPECT_EQ(read(section_dir(1) / "XFERFILE.DAT"), source);
    EXPECT_EQ(read(section_dir(2) / "XFERFILE.DAT"), target);
    EXPECT_EQ(read(section_dir(1) / "MOVE.ZIP"), "mine");
    if (c.disk_file) {
      EXPECT_EQ(read(section_dir(2) / "move.zip"), "theirs");
    }
    // The section's name is left out because it differs: the first two cases name the target, the
    // last the record's own section.
    EXPECT_NE(out().find("MOVE.ZIP is already in the "), std::string::npos);
    EXPECT_EQ(out().find("All done!"), std::string::npos);
  }
}

TEST_F(MoveFindTest, FindShowsTheFirstRecordWhoseNameBeginsWithTheText) {
  // Both README.TXT and READ.ME begin with the typed text, whatever its case; the earlier record
  // wins.
  write_section(1, {xfer("LIST.ZIP"), xfer("README.TXT"), xfer("READ.ME")});
  type("read\r");
  run(find_transfer_record);
  EXPECT_EQ(s.st.loop_index, 2);
  EXPECT_EQ(s.st.transfer_lines[1], "README.TXT");
  std::string erased;
  // "Searching..." is twelve characters long, so twelve backspaces wipe it before the record is
  // shown.
  for (int i = 0; i < 12; ++i) erased += s.st.backspace_local;
  EXPECT_NE(out().find("Searching..." + erased), std::string::npos);
  EXPECT_NE(out().find("File Name  : README.TXT"), std::string::npos);
}

TEST_F(MoveFindTest, FindOfAWholeNameShowsThatFileBeforeOneWhoseNameBeginsWithIt) {
  write_section(1, {xfer("FILE.COM"), xfer("FILE.C"), xfer("FILE.CPP")});
  // FILE.COM in record 1 also begins with file.c, yet the whole name in record 2 goes first. The
  // longer texts match no whole name and fall back to the beginnings.
  const struct {
    const char* typed;
    int record;
  } cases[] = {{"file.c\r", 2}, {"file.co\r", 1}, {"file.cp\r", 3}};
  for (const auto& c : cases) {
    type(c.typed);
    run(find_transfer_record);
    EXPECT_EQ(s.st.loop_index, c.record) << c.typed;
  }
}

TEST_F(MoveFindTest, FindOfANameNotThereLeavesSearchingOnTheScreen) {
  write_section(1, {deleted_record(), xfer("OTHER.ZIP")});
  s.st.loop_index = 2;
  // OTHER.ZIP contains an R but does not begin with one, so it is no hit, and the current record
  // number must survive the failed search.
  type("R\r");
  run(find_transfer_record);
  EXPECT_NE(out().find("Searching...not found."), std::string::npos);
  EXPECT_EQ(s.st.loop_index, 2);
}

TEST_F(MoveFindTest, EditWithoutACurrentRecordRunsTheFind) {
  write_section(1, {xfer("LIST.ZIP"), xfer("README.TXT")});
  // The keys answer the find's question. The edit stops once the record is shown and does not go
  // on to its own screen.
  type("RE\r");
  run(edit_transfer_record);
  EXPECT_EQ(s.st.transfer_lines[1], "README.TXT");
  EXPECT_EQ(out().find("Edit Xferfile"), std::string::npos);
}

}  // namespace
}  // namespace tw
