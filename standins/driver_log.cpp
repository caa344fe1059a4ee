#include "standins/driver_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/board_files.h"
#include "standins/tool_common.h"

namespace tw::tools {

std::string driver_log_entry(const DriverResult& r) {
  // The board reads entries as comma-separated items and takes the last:
  // a comma in the path would cut the entry.
  std::string path = upper(r.path);
  std::replace(path.begin(), path.end(), ',', '_');
  std::string letter(1, r.letter);
  return ColumnLine()
      .at(1, letter)
      .at(2, right_aligned(r.bytes, 7))
      .at(10, right_aligned(std::min(r.seconds, 99999LL), 5))
      .at(15, " sec")
      .at(20, right_aligned(std::min(r.cps, 99999LL), 5))
      .at(26, "cps " + path)
      .str();
}

int append_driver_log(const std::string& dos_name, const std::string& entry) {
  std::string path = files::resolve(dos_name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  struct stat st{};
  ::fstat(fd, &st);
  off_t size = st.st_size;
  std::string bytes;
  char last = 0;
  // A DOS end-of-file mark would hide everything after it from the board.
  while (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last == '\x1a') --size;
  if (size != st.st_size && ::ftruncate(fd, size) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  if (size > 0 && last != '\n') bytes = "\r\n";
  bytes += entry + "\r\n";
  int err = 0;
  if (::pwrite(fd, bytes.data(), bytes.size(), size) != static_cast<ssize_t>(bytes.size())) err = errno ? errno : EIO;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace tw::tools
