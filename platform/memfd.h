// Memory files that carry bytes across an exec: made close-on-exec with
// sealing allowed and never sealed, so that no other kind of descriptor
// (a file, a pipe, a socket, a sealed memfd) passes for one.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace tw::proc {

// Writes `size` bytes through `fill` (handed the mapped bytes) into
// `reuse`, a memfd of this kind cut or grown to the size, or into a new
// one when `reuse` is -1. The descriptor, or -1 with errno set (`reuse`
// is then closed).
int fill_memfd(int reuse, std::size_t size, const std::function<void(char*)>& fill);

// Whether `fd` is a memfd of this kind.
bool is_carrier_memfd(int fd);

// The bytes of a memfd, mapped read-only and read in at once. The
// mapping and the descriptor (taken over) go with the object.
class MemfdBytes {
 public:
  explicit MemfdBytes(int fd);
  ~MemfdBytes();
  MemfdBytes(const MemfdBytes&) = delete;
  MemfdBytes& operator=(const MemfdBytes&) = delete;

  // False for an empty memfd or one that cannot be mapped.
  bool mapped() const { return map_ != nullptr; }
  std::string_view bytes() const { return {static_cast<const char*>(map_), size_}; }
  // The descriptor back, close-on-exec, for another fill_memfd; -1 when
  // already given.
  int release();

 private:
  int fd_ = -1;
  void* map_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tw::proc
