// A 64 KiB display file sent to a telnet caller through the emulated
// modem, line by line as the display routine sends it, against the same
// bytes written to a plain socket in the same run. Goal: the telnet line
// keeps at least 0.8 of the plain socket's throughput (the "ratio"
// counter of BM_TelnetAgainstPlainSocket).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/telnet_modem.h"

namespace {

constexpr std::size_t FILE_BYTES = 64 * 1024;

// The display file: lines of 79 characters, CR LF on disk; the board sends
// each line with a CR and the line adds the LF.
std::vector<std::string> display_lines() {
  std::vector<std::string> lines;
  std::size_t total = 0;
  for (int n = 0; total < FILE_BYTES; ++n) {
    std::string line;
    for (int i = 0; i < 79; ++i) line.push_back(static_cast<char>(' ' + (n * 7 + i) % 95));
    total += line.size() + 2;
    lines.push_back(line);
  }
  return lines;
}

// The far end: reads and counts everything.
class Receiver {
 public:
  explicit Receiver(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~Receiver() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  // Waits until `total` bytes have come in since the start.
  void wait_for(std::size_t total) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return got_ >= total; });
  }
  std::size_t received() {
    std::lock_guard<std::mutex> lock(m_);
    return got_;
  }

 private:
  void run() {
    char buf[65536];
    for (;;) {
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return;
      std::lock_guard<std::mutex> lock(m_);
      got_ += static_cast<std::size_t>(n);
      cv_.notify_all();
    }
  }
  int fd_;
  std::mutex m_;
  std::condition_variable cv_;
  std::size_t got_ = 0;
  std::thread thread_;
};

int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  return fd;
}

// A plain TCP connection over loopback: the board's end and the far end.
struct PlainPair {
  int board = -1;
  std::unique_ptr<Receiver> far;
  PlainPair() {
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(l, 1);
    getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    int c = connect_to(ntohs(a.sin_port));
    board = accept(l, nullptr, nullptr);
    ::close(l);
    int one = 1;
    setsockopt(board, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    far = std::make_unique<Receiver>(c);
  }
  ~PlainPair() {
    far.reset();
    ::close(board);
  }
  std::size_t sent = 0;
  void send_file(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
      std::string out = line + "\r\n";
      send(board, out.data(), out.size(), MSG_NOSIGNAL);
      sent += out.size();
    }
    far->wait_for(sent);
  }
};

// The emulated modem with a caller answered on it.
struct TelnetCall {
  std::unique_ptr<tw::TelnetModemLine> modem;
  std::unique_ptr<Receiver> far;
  std::size_t sent = 0;
  TelnetCall() {
    modem = std::make_unique<tw::TelnetModemLine>(tw::TelnetModemSettings{"127.0.0.1", 0, 2400});
    modem->open("2400");
    int c = connect_to(modem->listening_port());
    while (modem->bytes_waiting() == 0) {
      pollfd p{modem->readable_fd(), POLLIN, 0};
      poll(&p, 1, 100);
    }
    modem->flush_input();
    far = std::make_unique<Receiver>(c);
    modem->write("ATA\r");
    modem->flush_input();
    sent = 15;  // the telnet negotiation: five options of three bytes
  }
  void send_file(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
      modem->write(line + "\r");
      sent += line.size() + 2;
    }
    far->wait_for(sent);
  }
};

const std::vector<std::string>& file() {
  static const auto lines = display_lines();
  return lines;
}

void BM_DisplayFileToTelnetCaller(benchmark::State& state) {
  TelnetCall call;
  for (auto _ : state) call.send_file(file());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_BYTES));
}
BENCHMARK(BM_DisplayFileToTelnetCaller)->Unit(benchmark::kMicrosecond);

void BM_DisplayFileToPlainSocket(benchmark::State& state) {
  PlainPair pair;
  for (auto _ : state) pair.send_file(file());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_BYTES));
}
BENCHMARK(BM_DisplayFileToPlainSocket)->Unit(benchmark::kMicrosecond);

// Both in turn, so that the machine's load falls on both alike.
void BM_TelnetAgainstPlainSocket(benchmark::State& state) {
  TelnetCall call;
  PlainPair pair;
  double telnet = 0, plain = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = clock::now();
    call.send_file(file());
    auto t1 = clock::now();
    pair.send_file(file());
    auto t2 = clock::now();
    telnet += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = telnet > 0 ? plain / telnet : 0;  // telnet throughput / plain throughput
  state.counters["goal"] = 0.8;
}
BENCHMARK(BM_TelnetAgainstPlainSocket)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
