// The protocol driver's command and words, the download time and the
// protocol menu's keys, as POSTHALL's packet and ARCPEEK's download use them.
#include "core/protocol_driver.h"

#include "core/config_items.h"
#include "core/tests/io_test_support.h"

namespace tw {
namespace {

using testing::IoTest;

class ProtocolDriverTest : public IoTest {
 protected:
  ProtocolDriverTest() { protocol_driver(s.st) = "DSZ"; }
};

TEST_F(ProtocolDriverTest, CommandAndWordsForTheChosenProtocol) {
  struct Case {
    int protocol;
    int port;
    std::string file;
    std::string command;
    std::vector<std::string> words;  // after the driver's path
  } cases[] = {
      {4, 1, "C:\\WORK\\TARN1.ZIP", "DSZ CON port 1 handshake both sz -m C:\\WORK\\TARN1.ZIP",
       {"CON", "port", "1", "handshake", "both", "sz", "-m", "C:\\WORK\\TARN1.ZIP"}},
      {1, 2, "A.ZIP", "DSZ CON port 2 handshake both sx -c A.ZIP",
       {"CON", "port", "2", "handshake", "both", "sx", "-c", "A.ZIP"}},
      // None chosen (or out of range): entry 0's options, empty here.
      {0, 1, "A.ZIP", "DSZ CON port 1 handshake bothA.ZIP", {"CON", "port", "1", "handshake", "both", "A.ZIP"}},
      {5, 1, "A.ZIP", "DSZ CON port 1 handshake bothA.ZIP", {"CON", "port", "1", "handshake", "both", "A.ZIP"}},
      // A name with blanks or a shell's characters is still one word.
      {3, 0, "MY FILE;rm -rf", "DSZ CON port 0 handshake both sb -k MY FILE;rm -rf",
       {"CON", "port", "0", "handshake", "both", "sb", "-k", "MY FILE;rm -rf"}},
  };
  s.st.protocol_send_options[0] = "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    s.st.protocol = c.protocol;
    s.st.port_number = c.port;
    EXPECT_EQ(driver_command(s, c.file), c.command);
    std::vector<std::string> words{"/board/DSZ"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(driver_words(s, "/board/DSZ", c.file), words);
  }
}

TEST(DownloadSeconds, RoundsToTheNearestEvenSecond) {
  struct Case {
    double bytes;
    int cps;
    int protocol;
    long seconds;
  } cases[] = {
      {270, 240, 4, 1},    // 1.25
      {324, 240, 4, 2},    // 1.5: to the even second
      {540, 240, 4, 2},    // 2.5
      {90000, 240, 4, 417},  // 416.7 at 240 x 0.9
      {180, 240, 2, 1},    // 1.0 at 240 x 0.75
      {0, 240, 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(download_seconds(c.bytes, c.cps, c.protocol), c.seconds) << c.bytes;
}

TEST_F(ProtocolDriverTest, TheMenuTakesOneOfItsFourKeys) {
  struct Case {
    std::string typed;
    bool taken;
    int protocol;
  } cases[] = {{"z", true, 4}, {"C", true, 1}, {"X", false, 2}, {"\r", false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    clear_output();
    s.st.protocol = 2;
    line.type(c.typed);
    EXPECT_EQ(read_protocol_key(s), c.taken);
    EXPECT_EQ(s.st.protocol, c.protocol);
    EXPECT_TRUE(line.sent.starts_with("\r\n(C) Xmodem CRC\r\n(K) Xmodem 1k \r\n(Y) Ymodem Bat\r\n(Z) Zmodem    \r\n"))
        << line.sent;
    EXPECT_NE(line.sent.find("PROTOCOL > "), std::string::npos) << line.sent;
  }
}

}  // namespace
}  // namespace tw
