// The off-line packet: the collection over the bases, the archive made by
// the PKZIP stand-in, the protocol menu, the download estimate, the
// driver's command line and the pointer question.
#include <sys/stat.h>
#include <zip.h>

#include "core/errors.h"
#include "messages/tests/message_fixture.h"
#include "platform/tests/full_disk.h"

namespace tw::testing {
namespace {

class Packet : public MessageBoard {
 protected:
  void SetUp() override {
    MessageBoard::SetUp();
    fs::create_symlink(fs::path(BOARD_BIN_DIR) / "PKZIP", root / "PKZIP");
    s.st.protocol = 4;
    s.st.line_cps = 240;
  }
  // Z at the menu, confirmed; the menu is left with M afterwards.
  Outcome collect(const std::string& keys) { return menu("Z\r" + keys + "M"); }
  fs::path archive() const { return root / "WORK" / "TARNMSGS.ZIP"; }
  // The one member of the archive.
  std::string packet_text() const {
    int err = 0;
    zip_t* z = zip_open(archive().c_str(), ZIP_RDONLY, &err);
    if (!z) return "";
    std::string text;
    zip_stat_t st;
    if (zip_get_num_entries(z, 0) == 1 && zip_stat_index(z, 0, 0, &st) == 0) {
      text.resize(st.size);
      zip_file_t* f = zip_fopen_index(z, 0, 0);
      if (f) {
        zip_fread(f, text.data(), st.size);
        zip_fclose(f);
      }
    }
    zip_close(z);
    return text;
  }
  // Z in base 1 alone, messages 1 and 2, the pointers kept; the visit
  // goes on.
  void first_packet_of_the_visit() {
    s.st.access_word = RIGHT_NO_TIME_LIMIT | 1;
    set_index({2});
    fill(1, 1, 2);
    type("Z\rY");
    run([this] {
      message_menu_top(s, m);
      run_message_menu(s, m);
    });
  }
  void fake_driver() {
    write(root / "DSZ", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/DRIVER.ARGS\"\n");
    fs::permissions(root / "DSZ", fs::perms::owner_all);
  }
};

TEST_F(Packet, PacketNameFromThePrefix) {
  const std::pair<const char*, const char*> cases[] = {{"ABC", "ABCMSGS"}, {"ABCDEFGHIJ", "ABCDMSGS"}};
  for (const auto& [prefix, name] : cases) {
    MessageArea fresh;
    zip_name_prefix(s.st) = prefix;
    show_packet_banner(s, fresh);
    EXPECT_EQ(fresh.packet_name, name);
    EXPECT_TRUE(shown(std::string("Get ready to DL the file ") + name + ".ZIP"));
  }
}

TEST_F(Packet, CollectsEveryNewMessageBaseByBase) {
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 2 | 64;  // bases 2 and 7
  s.st.current_base = 2;
  set_index({0, 5, 0, 0, 0, 0, 3});
  fill(2, 1, 5);
  fill(7, 1, 3);
  collect("Y");
  EXPECT_TRUE(shown("Adding 5 Linux messages"));
  EXPECT_TRUE(shown("Adding 3 Music messages"));
  EXPECT_FALSE(shown("Text of 1")) << "nothing of the messages is shown";
  EXPECT_TRUE(shown("ZIPping up your messages...."));
  EXPECT_FALSE(fs::exists(root / "WORK" / "TARNMSGS.TXT")) << "moved into the archive";
  const std::string text = packet_text();
  ASSERT_FALSE(text.empty());
  std::size_t blocks = 0;
  for (auto p = text.find(" \r\n\r\n"); p != std::string::npos; p = text.find(" \r\n\r\n", p + 1)) ++blocks;
  EXPECT_EQ(blocks, 8u);
  EXPECT_EQ(text.find(" \r\n\r\nLinux Message # 1 of 5\r\n\r\nTo  : All\r\n"), 0u);
  EXPECT_LT(text.find("Linux Message # 5 of 5"), text.find("Music Message # 1 of 3"));
  // The open footer gets its line end in the packet.
  const std::string footer = "Mary Jones from Here, XX - Replies: \r\n";
  EXPECT_EQ(text.substr(text.size() - footer.size()), footer);
  EXPECT_EQ(s.st.caller_lines[UserLine::ReadCount], "18");
  EXPECT_EQ(last_read(2), 5);
  EXPECT_EQ(last_read(7), 3);
  EXPECT_TRUE(shown("Do you wish to update your high message read:  (Y/n)? > "));
  EXPECT_EQ(s.st.current_base, 7);
}

TEST_F(Packet, NoPutsThePointersBackAndALocalCallerRunsNoDriver) {
  fake_driver();
  set_index({4});
  fill(1, 1, 4);
  s.st.last_read[1] = 1;
  collect("N");
  EXPECT_TRUE(fs::exists(archive()));
  EXPECT_FALSE(fs::exists(root / "DRIVER.ARGS"));
  EXPECT_EQ(last_read(1), 1);
  EXPECT_TRUE(shown("Ready to Send file. Enter Receive mode now. Ctrl X twice will Abort."));
}

TEST_F(Packet, RemoteCallerGetsTheDriver) {
  fake_driver();
  s.st.local_session = FALSE_FLAG;
  s.st.port_number = 1;
  s.st.carrier_bits = MSR_DCD;
  line_speed(s.st) = "2400";
  set_index({4});
  fill(1, 1, 4);
  collect("Y");
  const std::string args = read(root / "DRIVER.ARGS");
  const std::string zip = work_dir(s.st) + "\\TARNMSGS.ZIP";
  EXPECT_EQ(args, "CON\nport\n1\nhandshake\nboth\nsz\n-m\n" + zip + "\n");
  EXPECT_EQ(driver_command(s, zip), "DSZ CON port 1 handshake both sz -m " + zip);
  EXPECT_NE(line.sent.find("Do you wish to update your high message read"), std::string::npos);
}

TEST_F(Packet, ProtocolMenuWhenNoneIsChosen) {
  s.st.protocol = 0;
  set_index({1});
  fill(1, 1, 1);
  // A key outside CKYZ and a No show the menu again.
  collect("X" "ZN" "C\r" "Y");
  EXPECT_EQ(count_shown("PROTOCOL > "), 3u);
  EXPECT_TRUE(shown("(C) Xmodem CRC\r\n(K) Xmodem 1k \r\n(Y) Ymodem Bat\r\n(Z) Zmodem    \r\n"));
  EXPECT_TRUE(shown("Protocol now set to: Zmodem"));
  EXPECT_TRUE(shown("Is this the protocol you want? (Yes/no/abort) > "));
  EXPECT_EQ(s.st.protocol, 1);
  EXPECT_TRUE(shown("DL Time    :"));
}

TEST_F(Packet, AbortAtTheProtocolMenuKeepsTheArchiveAndThePointers) {
  s.st.protocol = 0;
  set_index({2});
  fill(1, 1, 2);
  collect("KA");
  EXPECT_EQ(s.st.protocol, 2) << "the choice stays";
  EXPECT_TRUE(fs::exists(archive()));
  EXPECT_EQ(last_read(1), 2);
  EXPECT_FALSE(shown("Ready to Send file"));
  EXPECT_FALSE(shown("Do you wish to update"));
}

TEST_F(Packet, SecondPacketOfTheVisitShowsNoBanner) {
  first_packet_of_the_visit();
  fill(1, 3, 3);
  set_index({3});
  collect("Y");
  EXPECT_EQ(count_shown("Collecting all new messages"), 1u);
  EXPECT_EQ(count_shown("ZIPping up your messages"), 2u);
  EXPECT_NE(packet_text().find("General Message # 3 of 3"), std::string::npos);
  EXPECT_EQ(packet_text().find("General Message # 1 of"), std::string::npos) << "the new text replaced the old";
}

// Text a packet left in the work directory without reaching the archiver
// (a call cut off while it collected) is not sent with the next packet.
TEST_F(Packet, TextLeftInTheWorkDirectoryIsNotSentAgain) {
  write(root / "WORK" / "TARNMSGS.TXT", "Linux Message # 7 of 9\r\nleft over\r\n");
  set_index({1});
  fill(1, 1, 1);
  collect("Y");
  const std::string text = packet_text();
  EXPECT_EQ(count_in(text, "General Message # 1 of 1"), 1u);
  EXPECT_EQ(text.find("left over"), std::string::npos);
}

TEST_F(Packet, NothingNewMakesNoArchive) {
  set_index({2});
  s.st.last_read[1] = 2;
  collect("");
  EXPECT_TRUE(shown("No NEW General messages"));
  EXPECT_TRUE(shown("That's all!"));
  EXPECT_FALSE(shown("ZIPping"));
  EXPECT_FALSE(fs::exists(archive()));
}

TEST_F(Packet, ArchiverMissingPutsThePointersBack) {
  fs::remove(root / "PKZIP");
  set_index({2});
  fill(1, 1, 2);
  collect("");
  EXPECT_TRUE(shown("Sorry, the message packet could not be made."));
  EXPECT_EQ(last_read(1), 0);
  EXPECT_FALSE(fs::exists(root / "WORK" / "TARNMSGS.TXT"));
  EXPECT_NE(read(root / "ERROR.LOG").find(" - message packet: PKZIP not run\r\n"), std::string::npos);
}

// PKZIP fails on the second Z of the visit: the archive of the first is
// not offered again, no pointer moves and no text is left to grow; the
// next Z with a working archiver sends the new message once.
TEST_F(Packet, FailingArchiverSendsNothingAndMovesNoPointer) {
  s.program_name = "POSTHALL";
  first_packet_of_the_visit();
  ASSERT_TRUE(fs::exists(archive()));
  fill(1, 3, 3);
  set_index({3});
  fs::remove(root / "PKZIP");
  write(root / "PKZIP", "#!/bin/sh\nexit 2\n");
  fs::permissions(root / "PKZIP", fs::perms::owner_all);
  clear_screen_log();
  collect("");
  EXPECT_TRUE(shown("Sorry, the message packet could not be made."));
  EXPECT_FALSE(shown("Ready to Send file"));
  EXPECT_FALSE(fs::exists(archive())) << "no stale packet";
  EXPECT_FALSE(fs::exists(root / "WORK" / "TARNMSGS.TXT"));
  EXPECT_EQ(last_read(1), 2);
  const std::string log = read(root / "ERROR.LOG");
  EXPECT_EQ(log.find("Error - 51 at "), 0u) << log;
  EXPECT_TRUE(log.ends_with(" - John Smith - POSTHALL - message packet: PKZIP ended with 2\r\n")) << log;

  fs::remove(root / "PKZIP");
  fs::create_symlink(fs::path(BOARD_BIN_DIR) / "PKZIP", root / "PKZIP");
  collect("Y");
  EXPECT_TRUE(shown("Ready to Send file"));
  const std::string text = packet_text();
  EXPECT_EQ(count_in(text, "General Message # 3 of 3"), 1u);
  EXPECT_EQ(text.find("General Message # 1 of"), std::string::npos);
  EXPECT_EQ(last_read(1), 3);
}

// The error trap cuts a packet off half collected: nothing of it is sent
// by the next Z, and the pointers are as before the first.
TEST_F(Packet, PacketCutOffByTheErrorTrapIsNotSentTwice) {
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 1 | 2;
  set_index({2, 2});
  fill(1, 1, 2);
  fill(2, 1, 2);
  bool text_left = true;
  int pointer_after_trap = -1;
  console.when_shown("Adding 2 Linux messages", [&] {
    console.when_shown("Linux [2] > ", [&] {
      text_left = fs::exists(root / "WORK" / "TARNMSGS.TXT");
      pointer_after_trap = last_read(1);
    });
    handle_system_error(s, ERR_INPUT_PAST_END);
  });
  // The trap leaves the caller in base 2; "1" goes back for the next Z.
  type("Z\r" "1");
  collect("Y");
  EXPECT_TRUE(shown("Input Past End Of Line error. MAIN MENU recover"));
  EXPECT_FALSE(text_left);
  EXPECT_EQ(pointer_after_trap, 0);
  const std::string text = packet_text();
  EXPECT_EQ(count_in(text, "General Message # 1 of 2"), 1u);
  EXPECT_EQ(count_in(text, "Linux Message # 2 of 2"), 1u);
  EXPECT_EQ(last_read(1), 2);
}

// The packet's text finds no room in the work directory: no packet, the
// pointers as before Z (the record saved at the end of the call gets
// them), one line in ERROR.LOG, and the call goes on at the menu; once
// the sysop has made room the next Z sends every message.
TEST_F(Packet, AFullDiskMakesNoPacketAndPutsThePointersBack) {
  FullDisk disk((root / "WORK").string());
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  s.program_name = "POSTHALL";
  s.st.access_word = RIGHT_NO_TIME_LIMIT | 1 | 2;
  set_index({3, 2});
  fill(1, 1, 3);
  fill(2, 1, 2);
  s.st.last_read[1] = 1;
  disk.fill();
  const Outcome o = collect("");
  EXPECT_EQ(o.kind, Outcome::HandOver);
  EXPECT_EQ(o.program, "MAIN.EXE") << "the call goes on";
  EXPECT_FALSE(shown("System Error #"));
  EXPECT_EQ(count_shown("Sorry, the message packet could not be made."), 1u);
  EXPECT_FALSE(shown("Adding 2 Linux messages")) << "the collection stops";
  EXPECT_FALSE(shown("ZIPping"));
  EXPECT_EQ(last_read(1), 1);
  EXPECT_EQ(last_read(2), 0);
  EXPECT_EQ(s.st.caller_lines[UserLine::ReadCount], "10") << "nothing counted as read";
  EXPECT_FALSE(fs::exists(root / "WORK" / "TARNMSGS.TXT"));
  const std::string log = read(root / "ERROR.LOG");
  EXPECT_EQ(count_in(log, "Error - 61 at "), 1u) << log;
  EXPECT_TRUE(log.ends_with(" - John Smith - POSTHALL - message packet not written\r\n")) << log;

  fs::remove(root / "WORK" / "FILL.TMP");
  clear_screen_log();
  collect("Y");
  const std::string text = packet_text();
  EXPECT_EQ(count_in(text, "General Message # 2 of 3"), 1u);
  EXPECT_EQ(count_in(text, "Linux Message # 2 of 2"), 1u);
  EXPECT_EQ(last_read(1), 3);
  EXPECT_EQ(last_read(2), 2);
}

TEST_F(Packet, DownloadTimeEstimate) {
  struct Case {
    long bytes;
    int cps;
    int protocol;
    const char* text;
  } cases[] = {
      {90000, 240, 4, "DL Time    : 6 mins 57 secs\r\n"},
      {4575, 100, 1, "DL Time    : 1 min 1 sec"},       // the line stays open
      {225, 100, 4, "DL Time    : 0 mins 2 secs\r\n"},  // 2.5 goes to the even 2
      {315, 100, 3, "DL Time    : 0 mins 4 secs\r\n"},  // 3.5 goes to the even 4
      {0, 240, 2, "DL Time    : 0 mins 0 secs\r\n"},
      {1000, 0, 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    clear_screen_log();
    download_size_text(s.st) = std::to_string(c.bytes);
    s.st.line_cps = c.cps;
    s.st.protocol = c.protocol;
    estimate_download_time(s);
    EXPECT_EQ(screen(), c.text);
  }
}

}  // namespace
}  // namespace tw::testing
