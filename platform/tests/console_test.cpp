#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tw {
namespace {

// All keys from the front of `bytes`; a partial sequence at the end is
// given up as plain bytes.
std::vector<Key> decode(const KeyDecoder& d, std::string bytes) {
  std::vector<Key> keys;
  Key k;
  for (;;) {
    auto step = d.next(bytes, k, false);
    if (step == KeyDecoder::Step::Partial) step = d.next(bytes, k, true);
    if (step != KeyDecoder::Step::Key) break;
    keys.push_back(k);
  }
  return keys;
}

KeyDecoder xterm_decoder() {
  KeyDecoder d;
  EXPECT_TRUE(d.load_terminfo("xterm"));
  return d;
}

TEST(KeyDecoder, TerminfoFunctionKeysBecomeDosExtendedCodes) {
  KeyDecoder d = xterm_decoder();
  struct Case {
    std::string bytes;
    int scan;
  };
  const Case cases[] = {
      {"\x1bOP", SCAN_F1},       {"\x1bOS", 62},          {"\x1b[15~", 63},
      {"\x1b[21~", SCAN_F10},    {"\x1b[21;3~", SCAN_ALT_F10},  // xterm's Alt form
      {"\x1b\x1b[21~", SCAN_ALT_F10},                         // Meta sends ESC first
      {"\x1b[1;3P", 104},        {"\x1b[24~", 134},
  };
  for (const auto& c : cases) {
    auto keys = decode(d, c.bytes);
    ASSERT_EQ(keys.size(), 1u) << c.bytes.substr(1);
    EXPECT_TRUE(keys[0].extended());
    EXPECT_EQ(keys[0].code, 0);
    EXPECT_EQ(keys[0].scan, c.scan) << c.bytes.substr(1);
    EXPECT_EQ(keys[0].source, KeySource::Local);
  }
}

TEST(KeyDecoder, PlainKeysAndEscape) {
  KeyDecoder d = xterm_decoder();
  auto keys = decode(d, std::string("a\r\x7f\x03", 4) + std::string(1, '\0'));
  ASSERT_EQ(keys.size(), 5u);
  const int codes[] = {'a', 13, 127, 3, 0};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(keys[i].code, codes[i]);
    EXPECT_FALSE(keys[i].extended());
  }

  // A lone ESC waits for the rest of a sequence, then counts as a key.
  std::string buf = "\x1b";
  Key k;
  EXPECT_EQ(d.next(buf, k, false), KeyDecoder::Step::Partial);
  EXPECT_EQ(d.next(buf, k, true), KeyDecoder::Step::Key);
  EXPECT_EQ(k.code, 27);
  buf = "\x1b[2";
  EXPECT_EQ(d.next(buf, k, false), KeyDecoder::Step::Partial);

  // Keys the board has no use for (the arrows as sent in normal mode) are
  // dropped whole; ESC and a letter stay two keys.
  auto rest = decode(d, "\x1b[A\x1b[1;5Dz\x1bx");
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[0].code, 'z');
  EXPECT_EQ(rest[1].code, 27);
  EXPECT_EQ(rest[2].code, 'x');
}

TEST(KeyDecoder, Utf8TypedKeysArriveAsCp437) {
  KeyDecoder d = xterm_decoder();
  d.set_utf8(true);
  auto keys = decode(d, "\xC3\xA9\xE2\x94\x80\xE2\x82\xAC" "b");  // é, ─, € (no CP437 form), b
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].code, 130);
  EXPECT_EQ(keys[1].code, 196);
  EXPECT_EQ(keys[2].code, 'b');
  std::string half = "\xC3";
  Key k;
  EXPECT_EQ(d.next(half, k, false), KeyDecoder::Step::Partial);

  KeyDecoder raw = xterm_decoder();
  auto bytes = decode(raw, "\xC3");
  ASSERT_EQ(bytes.size(), 1u);
  EXPECT_EQ(bytes[0].code, 0xC3);
}

TEST(KeySource, ExtendedKeysComeOnlyFromTheLocalKeyboard) {
  EXPECT_TRUE((Key{0, SCAN_F1, KeySource::Local}).extended());
  EXPECT_FALSE((Key{0, SCAN_F1, KeySource::Remote}).extended());
  Key nul = key_from_line(0);
  EXPECT_EQ(nul.code, 0);
  EXPECT_EQ(nul.source, KeySource::Remote);
  EXPECT_FALSE(nul.extended());
  EXPECT_EQ(key_from_line(0x1C8).code, 0xC8);  // a byte, whatever the int held
}

TEST(ScreenFilter, Cp437AsUtf8AndClearScreenHomes) {
  ScreenFilter f(true);
  EXPECT_EQ(f.feed("\xC4\xDB\xB3 A\x80\xFF"), "\u2500\u2588\u2502 A\u00C7\u00A0");
  EXPECT_EQ(f.feed("\x1b[0;1;36;40m\x1b[2J"), "\x1b[0;1;36;40m\x1b[2J\x1b[H");
  // A sequence split between writes is still seen whole.
  EXPECT_EQ(f.feed("\x1b["), "\x1b[");
  EXPECT_EQ(f.feed("2J."), "2J\x1b[H.");
  EXPECT_EQ(f.feed("\x1b[1;73H\x1b[K"), "\x1b[1;73H\x1b[K");

  ScreenFilter plain(false);
  EXPECT_EQ(plain.feed("\xC4\x1b[2J"), "\xC4\x1b[2J\x1b[H");
}

// The art's club, note and sun are glyphs on the console, never the
// answer-back request and the character-set shifts they are as bytes.
TEST(ScreenFilter, ArtGlyphsAmongTheControlBytes) {
  ScreenFilter f(true);
  EXPECT_EQ(f.feed("a\x05\x0e\x0f\a\b\t\r\n"), "a\u2663\u266B\u263C\a\b\t\r\n");
  ScreenFilter plain(false);
  EXPECT_EQ(plain.feed("a\x05\x0e\x0f" "b\r\n"), "ab\r\n");
}

// Long plain runs go in one piece: a byte to change is found wherever it
// falls among them.
TEST(ScreenFilter, ChangesAByteAnywhereInALongLine) {
  const std::string plain = "Download Directory - General";  // 28 bytes
  struct Case {
    std::string byte, shown;
  };
  const Case cases[] = {{"\x05", "\u2663"}, {"\x0e", "\u266B"}, {"\x0f", "\u263C"}, {"\xC4", "\u2500"},
                        {"\x1b[2J", "\x1b[2J\x1b[H"}};
  for (const auto& c : cases) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      ScreenFilter f(true);
      EXPECT_EQ(f.feed(plain.substr(0, at) + c.byte + plain.substr(at)), plain.substr(0, at) + c.shown + plain.substr(at))
          << at;
    }
  }
  EXPECT_EQ(plain_screen_run(plain + "\xC4" + plain, false), 2 * plain.size() + 1);
  EXPECT_EQ(plain_screen_run(plain + "\xC4" + plain, true), plain.size());
}

TEST(ScreenFilter, EveryHighByteHasItsGlyph) {
  struct Case {
    unsigned char c;
    const char* glyph;
  };
  const Case cases[] = {{128, "\u00C7"}, {176, "\u2591"}, {196, "\u2500"}, {201, "\u2554"},
                        {219, "\u2588"}, {224, "\u03B1"}, {254, "\u25A0"}, {255, "\u00A0"}};
  for (const auto& c : cases) EXPECT_EQ(cp437_to_utf8(c.c), c.glyph) << int(c.c);
  for (int c = 128; c < 256; ++c) EXPECT_GE(cp437_to_utf8(static_cast<unsigned char>(c)).size(), 2u) << c;
}

TEST(ColumnTracker, FollowsTheBoardsOutput) {
  struct Case {
    std::string bytes;
    int column;
  };
  const Case cases[] = {
      {"abc", 4},
      {"abc\r", 1},
      {"\t", 9},
      {"1234567\t", 9},
      {"12345678\t", 17},
      {"\b\b", 1},
      {"ab\b", 2},
      {"x\x1b[0;1;36;40m", 2},  // colours move nothing
      {"\x1b[5;20H", 20},
      {"abc\x1b[2J", 1},
      {"ab\x1b[s\x1b[1;73Hxx\x1b[u", 3},
      {"a\x1b[3C", 5},
      {"abcd\x1b[2D", 3},
      {std::string(80, 'x'), 1},  // the 80th character wraps
      {"\xC4\xC4", 3},
      {"\x05\x0e\x0f", 4},  // the art's club, note and sun
      {"ab\n\a", 3},
      // What came before the last CR counts only through a saved column.
      {"abcdef\rgh", 3},
      {"abcdef\r\tx\r\b", 1},
      {"ab\x1b[s" + std::string(30, 'x') + "\r12\x1b[u", 3},
      {std::string(100, 'x') + "\r" + std::string(85, 'y'), 6},
  };
  for (const auto& c : cases) {
    ColumnTracker t;
    t.feed(c.bytes);
    EXPECT_EQ(t.column(), c.column) << c.bytes;
  }
}

// The real console on a pty: raw keys, F-keys through terminfo, UTF-8
// output, and the terminal put back on exit and on a signal.
class PtyConsole : public ::testing::Test {
 protected:
  int master = -1;
  int slave_keep = -1;  // a master reads nothing while no slave is open
  std::string slave_name;
  termios before{};

  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave_name = ptsname(master);
    slave_keep = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_keep, 0);
    ASSERT_EQ(tcgetattr(slave_keep, &before), 0);
  }
  void TearDown() override {
    close(slave_keep);
    if (master >= 0) close(master);
  }

  // Runs `child` with the pty slave as fd 0 and 1; returns its wait status.
  template <class F> pid_t start(F child) {
    pid_t pid = fork();
    if (pid == 0) {
      int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
      dup2(slave, 0);
      dup2(slave, 1);
      setenv("TERM", "xterm", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      child();
      _exit(0);
    }
    return pid;
  }
  std::string read_master(std::size_t want) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  termios now() {
    termios t{};
    tcgetattr(slave_keep, &t);
    return t;
  }
  // The program ended by itself and left the terminal as the test found it.
  void expect_ended_as_found(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    termios after = now();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
};

// The sysop closes the board's terminal: a board that is not the
// terminal's own process (started under make) ends as on a hang-up instead
// of polling the dead terminal for ever.
TEST_F(PtyConsole, AClosedTerminalEndsTheBoard) {
  pid_t pid = start([&] {
    close(master);  // the terminal's window is the test's alone
    Console& c = local_console();
    c.write("ready");
    for (int rounds = 0; rounds < 50; ++rounds) {
      pollfd p{c.readable_fd(), POLLIN, 0};
      poll(&p, 1, 100);
      while (c.read_key()) {
      }
    }
    std::exit(0);  // still running after five seconds
  });
  EXPECT_EQ(read_master(5), "ready");
  close(master);
  master = -1;
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "wait status " << status;
}

TEST_F(PtyConsole, RawKeysThenTheTerminalAsItWas) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t pid = start([&] {
    Console& c = local_console();
    c.write("\xC4" "ready");
    std::string seen;
    for (int rounds = 0; seen.size() < 4 && rounds < 50; ++rounds) {
      pollfd p{c.readable_fd(), POLLIN, 0};
      poll(&p, 1, 100);
      while (auto k = c.read_key())
        seen.push_back(k->extended() ? static_cast<char>(k->scan) : static_cast<char>(k->code));
    }
    (void)!write(report[1], seen.data(), seen.size());
    std::exit(0);  // an ordinary end of the program
  });
  close(report[1]);
  EXPECT_EQ(read_master(8), "\u2500ready");
  termios raw = now();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  // Ctrl-C and Ctrl-S reach the board as keys, CR stays CR, Alt-F10 decodes.
  ASSERT_EQ(write(master, "\x03\x13\r\x1b[21;3~", 10), 10);
  char got[8] = {};
  ssize_t n = read(report[0], got, sizeof got);
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(n > 0 ? n : 0)), "\x03\x13\r\x71");
  expect_ended_as_found(pid);
  close(report[0]);
}

// A prompt that discards type-ahead while a function key's sequence is
// half read keeps its start: the rest arrives as the key, not as "[21~".
TEST_F(PtyConsole, FlushKeepsTheStartOfASplitKey) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t pid = start([&] {
    Console& c = local_console();
    c.write("go");
    pollfd p{c.readable_fd(), POLLIN, 0};
    poll(&p, 1, 5000);  // "x" and the ESC have come
    usleep(20000);
    c.flush_keys();
    std::string seen;
    for (int rounds = 0; seen.empty() && rounds < 50; ++rounds) {
      poll(&p, 1, 100);
      while (auto k = c.read_key())
        seen.push_back(k->extended() ? static_cast<char>(k->scan) : static_cast<char>(k->code));
    }
    (void)!write(report[1], seen.data(), seen.size());
    std::exit(0);
  });
  close(report[1]);
  EXPECT_EQ(read_master(2), "go");
  ASSERT_EQ(write(master, "x\x1b", 2), 2);
  usleep(100000);
  ASSERT_EQ(write(master, "[21~", 4), 4);  // F10
  char got[8] = {};
  ssize_t n = read(report[0], got, sizeof got);
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(n > 0 ? n : 0)), std::string(1, static_cast<char>(SCAN_F10)));
  int status = 0;
  waitpid(pid, &status, 0);
  close(report[0]);
}

// A hand-over execs the next program with the terminal still raw (keys
// typed meanwhile neither echo nor signal), and the program that ends the
// board puts back the settings the first one found.
TEST_F(PtyConsole, AHandOverKeepsTheTerminalRawAndTheLastProgramPutsItBack) {
  pid_t pid = start([] {
    unsetenv("TARNWAVE_CONSOLE_MODES");
    local_console().write("A");
    execl(CONSOLE_PROBE, CONSOLE_PROBE, static_cast<char*>(nullptr));
  });
  EXPECT_EQ(read_master(7), "Araw up");
  expect_ended_as_found(pid);
}

TEST_F(PtyConsole, ASignalStillRestoresTheTerminal) {
  pid_t pid = start([] {
    local_console().write("up");
    sleep(10);  // until the signal
  });
  EXPECT_EQ(read_master(2), "up");
  EXPECT_EQ(now().c_lflag & ICANON, 0u);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(now().c_lflag, before.c_lflag);
}

}  // namespace
}  // namespace tw
