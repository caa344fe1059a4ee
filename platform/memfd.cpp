#include "platform/memfd.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tw::proc {

namespace {
constexpr const char* kMemfdName = "tarnwave-state";
}  // namespace

int fill_memfd(int reuse, std::size_t size, const std::function<void(char*)>& fill) {
  int fd = reuse;
  if (fd < 0) fd = memfd_create(kMemfdName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  void* map = MAP_FAILED;
  // Cut or grown from what the last fill took.
  if (ftruncate(fd, static_cast<off_t>(size)) == 0)
    map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  fill(static_cast<char*>(map));
  munmap(map, size);
  return fd;
}

// A memfd made for the state has sealing allowed and no seal set.
bool is_carrier_memfd(int fd) { return fcntl(fd, F_GET_SEALS) == 0; }

MemfdBytes::MemfdBytes(int fd) : fd_(fd) {
  struct stat st{};
  if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size <= 0) return;
  void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
  if (map == MAP_FAILED) return;
  map_ = map;
  size_ = static_cast<std::size_t>(st.st_size);
}

MemfdBytes::~MemfdBytes() {
  if (map_) munmap(map_, size_);
  if (fd_ >= 0) ::close(fd_);
}

int MemfdBytes::release() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0) (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace tw::proc
