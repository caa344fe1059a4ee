// The output floor of a long listing: "OUTFLOOR PORT CONSOLE LINE" takes
// one telnet caller on 127.0.0.1:PORT and, at each "A" he sends, writes the
// bytes of file CONSOLE to its console (standard output) and those of file
// LINE to him, as they crossed in a listing: in pieces of 8 KB, the two
// sides in turns, nothing worked out on the way. "Q" or the caller's
// hang-up ends it.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kPiece = 8192;

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool put(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string console = slurp(argv[2]), line = slurp(argv[3]);
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 1) != 0) return 1;
  std::printf("Floor ready\r\n");
  std::fflush(stdout);
  int caller = ::accept(listener, nullptr, nullptr);
  if (caller < 0) return 1;
  ::setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // as the board's line
  for (char key = 0; ::read(caller, &key, 1) == 1 && key != 'Q';) {
    if (key != 'A') continue;
    for (std::size_t c = 0, l = 0; c < console.size() || l < line.size();) {
      const std::size_t cn = std::min(kPiece, console.size() - c), ln = std::min(kPiece, line.size() - l);
      if (!put(STDOUT_FILENO, console.data() + c, cn) || !put(caller, line.data() + l, ln)) return 1;
      c += cn;
      l += ln;
    }
  }
  return 0;
}
