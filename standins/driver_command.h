// The protocol driver's command line as the board builds it ("CON port 1
// handshake both sz -m FILE", "sx -c", "sx -k", "sb -k") and the lrzsz
// program that carries it out.
#pragma once

#include <string>
#include <vector>

namespace tw::tools {

struct SendCommand {
  std::string program;  // "sz", "sx" or "sb"
  bool one_k = false;
  std::string file;     // as the board named it
  std::string error;    // why the line cannot be carried out
};

SendCommand parse(const std::vector<std::string>& args);
// The result letter of a good send: Z, Y, X (Xmodem CRC) or K (Xmodem 1k).
char protocol_letter(const SendCommand& cmd);
std::vector<std::string> lrzsz_argv(const SendCommand& cmd, const std::string& path);

}  // namespace tw::tools
