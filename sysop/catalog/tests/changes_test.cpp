// Adding, editing and deleting transfer records, and the upload credit of
// a released held upload.
#include <gtest/gtest.h>

#include "core/text_util.h"
#include "platform/tests/full_disk.h"
#include "sysop/catalog/tests/catalog_fixture.h"

namespace tw {
namespace {

using testing::deleted_record;
using testing::Lines;
using testing::xfer;
namespace fs = std::filesystem;

// Runs the add, edit and delete commands with typed keys against files in a temporary board
// directory, then checks stored records, user bytes, listings, screen text and session state. A
// test usually writes its files, makes a record current with show, queues the keys with type and
// runs the command. The keys answer the prompts strictly in turn, so a prompt added or dropped in
// the commands shifts the meaning of every key after it.
constexpr const char* RULER_6 = "         Min length > *-----------------------------* < Max length.";

class ChangesTest : public testing::CatalogBoard {
 protected:
  void SetUp() override {
    CatalogBoard::SetUp();
    refresh_date_text(s);
  }
  // John Smith's user record 1 with `uploaded` bytes on line 16.
  void write_uploader(const std::string& name, const std::string& uploaded) {
    write_users({{1, name}});
    files::RecordFile f = open_user_file(s);
    UserRecord u;
    read_user_record(f, 1, u);
    u.line(16) = uploaded;
    ASSERT_EQ(write_user_record(s, f, 1, u), 0);
  }
  UserRecord user(int n) {
    files::RecordFile f = open_user_file(s);
    UserRecord u;
    read_user_record(f, n, u);
    return u;
  }
};

// After the name, four ENTERs accept the defaults of fields 2 to 5. The description loses its
// spare blanks, the empty field 7 ends the entry, and the last ENTER takes the default Yes at the
// confirmation.
TEST_F(ChangesTest, AddFillsTheFirstFreeRecordWithTheDefaultsAndRebuildsTheListing) {
  write_section(1, {xfer("ONE.ZIP"), deleted_record(), xfer("THREE.ZIP")});
  write(section_dir(1) / "NEW.ZIP", std::string(1234, 'x'));
  // Field 2 offers the file's size, 3 today, 4 the sysop, 5 no downloads;
  // an empty field 7 ends the entry.
  type("new.zip\r\r\r\r\r  A   new file \r\r\r");
  run(add_transfer_record);
  EXPECT_NE(out().find("Add File - General Section - Xferfile # 2"), std::string::npos);
  const auto records = section_records(1);
  // The new record reuses free slot 2, so the count grows from three to four only through the
  // listing's own record.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1], (Lines{"NEW.ZIP", "1234", s.st.today, "Pat Sysop", "0", "A new file", "  ", "  "}));
  EXPECT_NE(out().find("Adding NEW.ZIP to xferfiles... "), std::string::npos);
  EXPECT_EQ(out().find("Desc 3     : "), std::string::npos);
  // The listing's own record is the current record now.
  EXPECT_NE(listing(1).find("2   NEW.ZIP         1234 27 Dec 26   0 A new file"), std::string::npos);
  EXPECT_EQ(records[3][0], "DIR-A.TXT");
  EXPECT_EQ(s.st.loop_index, 4);
  EXPECT_EQ(s.st.transfer_lines[1], "DIR-A.TXT");
}

// Names of one or three characters still mark a record as used, so the new one is appended as
// number 3. The size is typed because no NEW.ZIP is on disk: field 2 has no default, and an empty
// reply there would abandon the add.
TEST_F(ChangesTest, AddTakesNoRecordWhoseFileNameIsShort) {
  directory_listing_switch(s.st) = "NO";
  write_section(1, {xfer("A.C"), xfer("B")});
  type("new.zip\r1\r\r\r\rNew\r\rY");
  run(add_transfer_record);
  const auto records = section_records(1);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], xfer("A.C"));
  EXPECT_EQ(records[1], xfer("B"));
  EXPECT_EQ(records[2][0], "NEW.ZIP");
}

TEST_F(ChangesTest, AddAsksAgainForAShortFieldAndEndsAtATwoCharacterSecondDescription) {
  write_section(1, {xfer("ONE.ZIP")});
  type("X.ZIP\r500\r\r\r\rab\rGood one\rxy\r\r");
  run(add_transfer_record);
  EXPECT_NE(out().find("The length of the entered data is too short. (Minimum Length = 3)"), std::string::npos);
  // The ruler is printed for each attempt at field 6: once for "ab", which is under the minimum of
  // 3, and once for "Good one".
  EXPECT_EQ(count_of(RULER_6), 2u);
  EXPECT_EQ(section_records(1)[1], (Lines{"X.ZIP", "500", s.st.today, "Pat Sysop", "0", "Good one", "xy", "  "}));
}

// In the second case N rejects the first entry and Y.ZIP begins another, which Ctrl-C cancels at
// field 2. The backup is taken before the first round, so ONE.ZIP comes back even then.
TEST_F(ChangesTest, AddThatIsAbandonedOrAbortedWritesNothingAndKeepsTheCurrentRecord) {
  write_section(1, {xfer("ONE.ZIP")});
  const std::string before = read(section_dir(1) / "XFERFILE.DAT");
  show(1);
  const struct {
    const char* what;
    const char* keys;
  } cases[] = {
      // Ctrl-X empties field 3's offered date.
      {"empty reply at field 3", "X.ZIP\r500\r\x18\r"},
      {"No starts again, Abort ends", "X.ZIP\r500\r\r\r\rGood one\r\rNY.ZIP\r\x03"},
      {"Abort at the confirmation", "X.ZIP\r500\r\r\r\rGood one\r\rA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    type(c.keys);
    run(add_transfer_record);
    EXPECT_EQ(read(section_dir(1) / "XFERFILE.DAT"), before);
    EXPECT_FALSE(fs::exists(section_dir(1) / "DIR-A.TXT"));
    EXPECT_EQ(s.st.loop_index, 1);
    EXPECT_EQ(s.st.transfer_lines[1], "ONE.ZIP");
  }
  // The output is kept across the cases: one heading each for the first and third, two for the
  // second.
  EXPECT_EQ(count_of("Add File - "), 4u);
}

TEST_F(ChangesTest, EditOfTwoBlankSecondDescriptionEndsTheEntryAndCtrlCShowsTheRecord) {
  write_section(1, {xfer("OLD.ZIP", "Old text")});
  show(1);
  // Seven ENTERs keep fields 1 to 7 and the eighth confirms. Field 7 offers its two stored blanks;
  // the edit does not trim them, so the reply has length 2 and ends the entry before field 8.
  type("\r\r\r\r\r\r\r\r");
  run(edit_transfer_record);
  EXPECT_NE(out().find("Edit Xferfile # 1 - ENTER leaves the field unchanged. Ctrl-C will EXIT."), std::string::npos);
  EXPECT_EQ(out().find("Desc 3     : "), std::string::npos);
  EXPECT_EQ(section_records(1)[0], xfer("OLD.ZIP", "Old text"));
  EXPECT_NE(out().find("Resaving OLD.ZIP's edited xferfile... "), std::string::npos);

  console.output.clear();
  // The rebuild after the first edit leaves the listing's own record current, so record 1 has to
  // be shown again.
  show(1);
  // Ctrl-C at field 2 keeps the name already entered and goes to the confirmation, where Y saves
  // it.
  type("NEW.ZIP\r\x03Y");
  run(edit_transfer_record);
  EXPECT_NE(screen().find("File Name  : NEW.ZIP\r\nSize       : 1000\r\n"), std::string::npos);
  EXPECT_EQ(section_records(1)[0][0], "NEW.ZIP");
}

TEST_F(ChangesTest, EditThatIsAbortedKeepsTheRecordAsStored) {
  write_section(1, {xfer("OLD.ZIP", "!Held text")});
  show(1);
  // The release answered Yes then No puts the mark back; then an edit
  // that is aborted.
  type("YNNNEW.ZIP\r\x03" "A");
  // The keys are Y to release, N at the confirmation, N to refuse the release, then a new name,
  // Ctrl-C and A. The literal is split before A because "\x03A" would be read as one hex escape.
  run(edit_transfer_record);
  EXPECT_EQ(section_records(1)[0], xfer("OLD.ZIP", "!Held text"));
  EXPECT_EQ(s.st.transfer_lines[1], "OLD.ZIP");
  EXPECT_EQ(s.st.transfer_lines[6], "!Held text");
  // The second question appears only if the first No has put the "!" back.
  EXPECT_EQ(count_of("Remove Private Flag and Credit User's UL Bytes?"), 2u);
}

TEST_F(ChangesTest, ReleaseDropsTheMarkAndCreditsTheUploadersBytes) {
  write_uploader("John Smith", "100");
  write_section(1, {xfer("HELD.ZIP", "!Cool tool", "John Smith", "250")});
  show(1);
  // The first Y releases the upload and the second confirms the save; 100 + 250 then gives 350.
  type("YY");
  run(edit_transfer_record);
  EXPECT_EQ(section_records(1)[0][5], "Cool tool");
  EXPECT_EQ(user(1).line(16), "350");
  const auto after = out().find("UL Bytes After Update  = 350");
  const auto before = out().find("UL Bytes Before Update = 100");
  ASSERT_NE(after, std::string::npos);
  ASSERT_NE(before, std::string::npos);
  // The new total is printed above the old one.
  EXPECT_LT(after, before);
  EXPECT_EQ(s.st.work_record[UserLine::UploadBytes], "350");
  EXPECT_TRUE(fs::exists(root / "SORTUF.FLG"));
  EXPECT_EQ(s.st.caller_record_number, 0);
  // Released, the upload is listed in the rebuild.
  EXPECT_NE(listing(1).find("HELD.ZIP"), std::string::npos);
}

// A kill the moment the credit is written finds the re-sort flag made.
TEST_F(ChangesTest, AKillAfterTheCreditIsWrittenFindsTheReSortFlagMade) {
  struct Killed {};
  write_uploader("John Smith", "100");
  // Starting without the flag makes its presence at the end the work of the release.
  fs::remove(root / "SORTUF.FLG");
  write_section(1, {xfer("HELD.ZIP", "!Cool tool", "John Smith", "250")});
  show(1);
  type("YY");
  bool killed = false;
  // Throwing from the write hook cuts the command off at the credit, before anything that follows
  // the write can run.
  user_record_write_watch = [](std::int64_t) { throw Killed{}; };
  try {
    edit_transfer_record(s);
  } catch (const Killed&) {
    killed = true;
  }
  // Cleared before the checks, so that no later write throws.
  user_record_write_watch = nullptr;
  EXPECT_TRUE(killed);
  EXPECT_EQ(user(1).line(16), "350");
  EXPECT_TRUE(fs::exists(root / "SORTUF.FLG"));
}

TEST_F(ChangesTest, ReleaseWithTheListingSwitchedOffKeepsTheCurrentRecord) {
  directory_listing_switch(s.st) = "NO";
  write_uploader("John Smith", "100");
  write_section(1, {xfer("ONE.ZIP"), xfer("HELD.ZIP", "!Cool tool", "John Smith", "250")});
  show(2);
  type("YY");
  run(edit_transfer_record);
  EXPECT_EQ(user(1).line(16), "350");
  // The key lookup puts the user's number, 1, into loop_index. Finding 2 here shows that the
  // release restored it, and with the listing off no rebuild changes it afterwards.
  EXPECT_EQ(s.st.loop_index, 2);
  EXPECT_FALSE(fs::exists(section_dir(1) / "DIR-A.TXT"));
}

TEST_F(ChangesTest, ReleaseOfTheCallerOnLineCarriesTheCreditIntoTheCallersRecord) {
  write_uploader("John Smith", "100");
  write_section(1, {xfer("HELD.ZIP", "!Cool tool", "John Smith", "250")});
  // Name and record number must both match the credited user before the caller's copy is changed.
  s.st.caller_name = "John Smith";
  s.st.caller_record_number = 1;
  s.st.caller_lines[UserLine::UploadBytes] = "100";
  show(1);
  type("YY");
  run(edit_transfer_record);
  EXPECT_EQ(s.st.caller_lines[UserLine::UploadBytes], "350");
}

TEST_F(ChangesTest, ReleaseCreditsTheUploaderAndNotALongerNameThatBeginsAlike) {
  // The longer name comes first in the file, so a match on the beginning alone could credit record
  // 1.
  write_users({{1, "John Smithers"}, {2, "John Smith"}});
  write_section(1, {xfer("HELD.ZIP", "!Cool tool", "John Smith", "250")});
  show(1);
  type("YY");
  run(edit_transfer_record);
  EXPECT_EQ(out().find("not in userfile."), std::string::npos) << out();
  EXPECT_EQ(user(2).line(16), "250");
  EXPECT_EQ(user(1).line(16), "0");
}

TEST_F(ChangesTest, ReleaseCreditsTheUploaderWhateverBlanksFollowTheName) {
  const struct {
    const char* uploader;   // transfer record line 4
    const char* user_name;  // user record line 1
  } cases[] = {{"John Smith ", "John Smith"}, {"John Smith", "John Smith  "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uploader);
    console.output.clear();
    // Both files are written anew for each case, since the pass before has raised the bytes and
    // removed the mark.
    write_uploader(c.user_name, "100");
    write_section(1, {xfer("HELD.ZIP", "!Cool tool", c.uploader, "250")});
    show(1);
    type("YY");
    run(edit_transfer_record);
    EXPECT_EQ(out().find("not in userfile."), std::string::npos);
    EXPECT_EQ(user(1).line(16), "350");
  }
}

TEST_F(ChangesTest, ReleaseForAnUploaderNotInTheUserFileSavesTheRecordOnly) {
  const struct {
    const char* what;
    const char* user_name;
  } cases[] = {{"no such user", "Ann Other"}, {"a name that only begins the same", "John Smithers"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    console.output.clear();
    write_uploader(c.user_name, "100");
    write_section(1, {xfer("HELD.ZIP", "!Cool tool", "John Smith", "250")});
    show(1);
    type("YY");
    run(edit_transfer_record);
    EXPECT_NE(out().find("\r\nJohn Smith not in userfile."), std::string::npos);
    // The record is saved before the credit is tried, so the mark stays off although no user is
    // credited. The edit then stops before the rebuild, which is why no listing appears.
    EXPECT_EQ(section_records(1)[0][5], "Cool tool");
    EXPECT_EQ(user(1).line(16), "100");
    EXPECT_FALSE(fs::exists(root / "SORTUF.FLG"));
    EXPECT_FALSE(fs::exists(section_dir(1) / "DIR-A.TXT"));
  }
}

TEST_F(ChangesTest, DeleteBlanksTheRecordAndDeletesTheFileOnlyWhenAsked) {
  write_section(1, {xfer("GONE.ZIP"), xfer("KEPT.ZIP")});
  write(section_dir(1) / "GONE.ZIP", "data");
  run(rebuild_section_listing);
  // The rebuild has moved the current record to the listing's own, so GONE.ZIP is chosen again.
  show(1);
  type("YN");
  run(delete_transfer_record);
  // Ten blanked lines of a space, CR and LF take 3 bytes each, hence 30.
  EXPECT_EQ(read(section_dir(1) / "XFERFILE.DAT").substr(0, 30), [] {
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += " \r\n";
    return ten;
  }());
  EXPECT_TRUE(fs::exists(section_dir(1) / "GONE.ZIP"));
  // Not rebuilt: the listing still shows it.
  EXPECT_NE(listing(1).find("GONE.ZIP"), std::string::npos);
  // The deleted record is no current record: V and D ask for one, and E
  // finds one instead of bringing it back.
  console.output.clear();
  // The one ENTER answers the file name question that the edit falls back to, which ends the
  // search. Move and delete stop before reading a key.
  type("\r");
  run(edit_transfer_record);
  run(move_transfer_record);
  run(delete_transfer_record);
  EXPECT_EQ(count_of("Find & display xferfile first."), 2u);
  EXPECT_EQ(count_of("Enter Filename: "), 1u);
  EXPECT_EQ(section_records(1)[0], Lines(8, " "));

  write_section(1, {xfer("GONE.ZIP"), xfer("KEPT.ZIP")});
  show(1);
  type("YY");
  run(delete_transfer_record);
  EXPECT_FALSE(fs::exists(section_dir(1) / "GONE.ZIP"));
  EXPECT_EQ(listing(1).find("GONE.ZIP"), std::string::npos);
  EXPECT_NE(listing(1).find("KEPT.ZIP"), std::string::npos);
  // The rebuild makes the listing's own record current, so this holds only because delete clears
  // the current record again afterwards.
  EXPECT_FALSE(has_current_record(s));
}

// A change on a full disk, in a section grown since its last listing, is
// kept; the listing it cannot rebuild stays as it was, with one line in
// ERROR.LOG, and CATALOG goes on.
TEST_F(ChangesTest, AChangeOnAFullDiskKeepsTheOldListing) {
  // Only the section's directory lies on the small disk, so ERROR.LOG in the board directory can
  // still be written.
  testing::FullDisk disk(section_dir(1).string());
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  write_section(1, {xfer("GONE.ZIP"), xfer("KEPT.ZIP")});
  run(rebuild_section_listing);
  const std::string old = listing(1);
  ASSERT_NE(old.find("GONE.ZIP"), std::string::npos);
  std::vector<Lines> grown = section_records(1);
  // The 120 extra records make the new listing need more room than the old one.
  for (int i = 0; i < 120; ++i) grown.push_back(xfer("NEW" + std::to_string(i) + ".ZIP"));
  write_section(1, grown);
  show(1);
  // Filled only after the records are written; blanking one rewrites it in place and needs no new
  // space.
  disk.fill();
  type("YY");  // the record and its file (gone already): a rebuild follows
  run(delete_transfer_record);
  EXPECT_EQ(section_records(1)[0], Lines(8, " "));
  EXPECT_EQ(listing(1), old);
  const std::string log = read(root / "ERROR.LOG");
  EXPECT_EQ(testing::count_in(log, "Error - 61 at "), 1u) << log;
  EXPECT_TRUE(log.ends_with(" - DIR-A.TXT not written\r\n")) << log;
}

TEST_F(ChangesTest, DeleteNeedsACurrentRecordAndNeverLeavesTheSectionDirectory) {
  run(delete_transfer_record);
  EXPECT_NE(out().find("Find & display xferfile first."), std::string::npos);

  write_users({{1, "John Smith"}});
  // From the section's directory this name climbs two levels to the board's user file.
  // section_file gives no path for a name with backslashes, so the record is blanked but no file
  // is removed.
  write_section(1, {xfer("..\\..\\USERFILE.DAT")});
  show(1);
  type("YY");
  run(delete_transfer_record);
  EXPECT_NE(out().find("Deleting Xferfile # 1"), std::string::npos);
  EXPECT_TRUE(fs::exists(root / "USERFILE.DAT"));
}

}  // namespace
}  // namespace tw
