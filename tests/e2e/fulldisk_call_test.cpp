// A full disk under the board directory, end to end: a post that finds no
// room stays in the editor, the call goes on, and the post goes in once
// the sysop has made room.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "platform/tests/full_disk.h"
#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kGeneral = "General [1] > ";

// The board directory moved onto a small disk of its own (a tmpfs mounted
// on the same path, so the configuration's paths stand), the programs
// linked in from beside it. Needs the right to mount (the test skips).
class BoardOnSmallDisk {
 public:
  explicit BoardOnSmallDisk(const BoardDir& board) : path_(board.path()), aside_(board.path() + ".aside") {
    fs::create_directory(aside_);
    for (const auto& e : fs::directory_iterator(path_)) fs::rename(e.path(), aside_ / e.path().filename());
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=2m") == 0;
    for (const auto& e : fs::directory_iterator(aside_)) {
      const fs::path to = fs::path(path_) / e.path().filename();
      const bool program =
          e.is_regular_file() && (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
      if (!mounted_)
        fs::rename(e.path(), to);
      else if (program)
        fs::create_symlink(e.path(), to);
      else
        fs::copy(e.path(), to, fs::copy_options::recursive);
    }
  }
  ~BoardOnSmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(aside_, ec))
      fs::rename(e.path(), fs::path(path_) / e.path().filename(), ec);
    fs::remove_all(aside_, ec);
  }
  BoardOnSmallDisk(const BoardOnSmallDisk&) = delete;
  BoardOnSmallDisk& operator=(const BoardOnSmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  void fill() const { testing::fill_disk(path_); }
  void make_room() const { fs::remove(fs::path(path_) / "FILL.TMP"); }

 private:
  std::string path_;
  fs::path aside_;
  bool mounted_ = false;
};

class FullDiskScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "POSTHALL"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    write_user_file(board, {{.name = "John Smith", .password = "SECRET"}});
    board.write_file("INDEX.MSB", " 4 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    // A log with room left in its last block, as most logs have.
    board.write_file("ERROR.LOG", "Error - 5 at 00:00:00 on 01-01-2026 - TARN - MAIN\r\n");
    disk = std::make_unique<BoardOnSmallDisk>(board);
    if (!disk->mounted()) GTEST_SKIP() << "no small disk to fill here";
    StartOptions o;
    o.start_at = "2026-12-27 12:00:00";
    o.speed = 20;
    start_board(o);
  }
  void TearDown() override {
    sysop.reset();  // the board off the disk before it goes
    disk.reset();
  }
  std::unique_ptr<BoardOnSmallDisk> disk;
};

TEST_F(FullDiskScenario, APostOnAFullDiskStaysInTheEditorAndTheCallGoesOn) {
  auto john = at_main_menu("John Smith;secret");
  john->type("A");
  ASSERT_TRUE(john->expect(kGeneral, 20));
  disk->fill();
  john->type("P");
  answer(*john, "To  : All", "\r");
  answer(*john, "Subj: ", "full disk\r");
  answer(*john, "Correct (Y/n/abort)? ", "Y");
  answer(*john, "1  : ", "Not lost.\r");
  answer(*john, "2  : ", "\r");
  answer(*john, "LINE EDITOR > ", "S");
  ASSERT_TRUE(john->expect("Sorry, the message could not be saved. The sysop has been told."));
  ASSERT_TRUE(john->expect("Your text is still in the editor: save it again or abort it."));
  ASSERT_TRUE(john->expect("LINE EDITOR > "));
  const std::string log = board.read_file("ERROR.LOG");
  std::size_t lines = 0;
  for (auto at = log.find("Error - 61 at "); at != std::string::npos; at = log.find("Error - 61 at ", at + 1)) ++lines;
  EXPECT_EQ(1u, lines) << log;
  EXPECT_NE(std::string::npos, log.find(" on 12-27-2026 - John Smith - POSTHALL\r\n")) << log;
  EXPECT_EQ(" 4 \r\n", board.read_file("INDEX.MSB").substr(0, 5)) << "no number spent";
  EXPECT_FALSE(fs::exists(board.file("MSGS/MB1/MSG00005")));

  disk->make_room();
  john->type("S");
  ASSERT_TRUE(john->expect("Saving Message...  Message 5 saved."));
  ASSERT_TRUE(john->expect(kGeneral, 20)) << "the call goes on";
  EXPECT_EQ(std::string::npos, john->screen().find("System Error #"));
  EXPECT_NE(std::string::npos, board.read_file("MSGS/MB1/MSG00005").find("\r\nNot lost.\r\n"));
  EXPECT_EQ(" 5 \r\n", board.read_file("INDEX.MSB").substr(0, 5));
  john->drop();
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));
}

}  // namespace
}  // namespace tw::e2e
