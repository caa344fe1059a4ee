#include "core/protocol_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/process.h"

namespace tw {

namespace {

// Lets one descriptor through to the child for the length of a scope.
class InheritedFd {
 public:
  explicit InheritedFd(int fd) : fd_(fd) {
    if (fd_ < 0) return;
    flags_ = fcntl(fd_, F_GETFD);
    if (flags_ >= 0) fcntl(fd_, F_SETFD, flags_ & ~FD_CLOEXEC);
  }
  ~InheritedFd() {
    if (fd_ >= 0 && flags_ >= 0) fcntl(fd_, F_SETFD, flags_);
  }
  InheritedFd(const InheritedFd&) = delete;
  InheritedFd& operator=(const InheritedFd&) = delete;

 private:
  int fd_;
  int flags_ = -1;
};

}  // namespace

int run_protocol_driver(Session& s, const std::vector<std::string>& argv) {
  int fd = s.line.handover_fd();
  InheritedFd keep(fd);
  if (fd >= 0) {
    setenv("TW_LINE_FD", std::to_string(fd).c_str(), 1);
    setenv("TW_LINE_KIND", s.line.handover_info().c_str(), 1);
  } else {
    unsetenv("TW_LINE_FD");
    unsetenv("TW_LINE_KIND");
  }
  int rc = proc::run_tool(argv);
  unsetenv("TW_LINE_FD");
  unsetenv("TW_LINE_KIND");
  return rc;
}

}  // namespace tw
