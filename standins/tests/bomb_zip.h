// A small archive with one huge member (a zip bomb), written by hand: one
// line of text followed by copies of it, 258 bytes to every 15 bits of the
// deflate stream, and sizes in the ZIP64 fields, so that the stated size
// can be any figure (more than any disk holds, when the member is never
// meant to be unpacked).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tw::testing {

class DeflateBits {
 public:
  void put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      acc_ |= ((value >> i) & 1u) << fill_;
      if (++fill_ == 8) flush_byte();
    }
  }
  // A Huffman code goes in from its highest bit.
  void put_code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) put((code >> i) & 1u, 1);
  }
  std::string finish() {
    if (fill_) flush_byte();
    return out_;
  }

 private:
  void flush_byte() {
    out_ += static_cast<char>(acc_);
    acc_ = 0;
    fill_ = 0;
  }
  std::string out_;
  std::uint32_t acc_ = 0;
  int fill_ = 0;
};

// The 32-byte line the member repeats.
inline std::string bomb_line() {
  std::string line = "A line of the zip bomb";
  line.resize(30, '.');
  return line + "\r\n";
}

// The member's real size for `copies` copies of 258 bytes after the line.
inline std::uint64_t bomb_real_size(std::uint64_t copies) { return 32 + copies * 258; }

// Writes the archive with the member `name`; stated_size 0 states the real
// size.
inline void write_bomb_zip(const std::string& path, const std::string& name, std::uint64_t copies,
                           std::uint64_t stated_size = 0) {
  DeflateBits bits;
  bits.put(1, 1);  // the last block
  bits.put(1, 2);  // fixed Huffman codes
  for (unsigned char c : bomb_line()) bits.put_code(0x30u + c, 8);  // literals 0-143
  for (std::uint64_t i = 0; i < copies; ++i) {
    bits.put_code(0xC5, 8);  // length 258 (code 285)
    bits.put_code(9, 5);     // distance 25-32 ...
    bits.put(7, 3);          // ... 32
  }
  bits.put_code(0, 7);  // end of block
  const std::string data = bits.finish();
  const std::uint64_t size = stated_size ? stated_size : bomb_real_size(copies);

  std::string out;
  auto le = [&out](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const std::uint16_t dos_date = ((2026 - 1980) << 9) | (3 << 5) | 15, dos_time = 12 << 11;
  auto sizes_extra = [&] {
    le(0x0001, 2);
    le(16, 2);
    le(size, 8);
    le(data.size(), 8);
  };
  le(0x04034b50, 4);
  le(45, 2);
  le(0, 2);
  le(8, 2);
  le(dos_time, 2);
  le(dos_date, 2);
  le(0, 4);  // the CRC: the bomb is never read to its end
  le(0xFFFFFFFF, 4);
  le(0xFFFFFFFF, 4);
  le(name.size(), 2);
  le(20, 2);
  out += name;
  sizes_extra();
  out += data;
  const std::size_t directory = out.size();
  le(0x02014b50, 4);
  le(45, 2);
  le(45, 2);
  le(0, 2);
  le(8, 2);
  le(dos_time, 2);
  le(dos_date, 2);
  le(0, 4);
  le(0xFFFFFFFF, 4);
  le(0xFFFFFFFF, 4);
  le(name.size(), 2);
  le(20, 2);
  le(0, 2);  // comment
  le(0, 2);  // disk
  le(0, 2);  // internal attributes
  le(0, 4);  // external attributes
  le(0, 4);  // local header offset
  out += name;
  sizes_extra();
  const std::size_t directory_size = out.size() - directory;
  le(0x06054b50, 4);
  le(0, 2);
  le(0, 2);
  le(1, 2);
  le(1, 2);
  le(directory_size, 4);
  le(directory, 4);
  le(0, 2);
  std::ofstream(path, std::ios::binary) << out;
}

}  // namespace tw::testing
