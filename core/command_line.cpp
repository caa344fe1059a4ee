/*
 * Quotes the resolved program path as one shell word and leaves the arguments for the shell to
 * split.
 */
#include "core/command_line.h"

#include "core/records.h"
#include "core/text_util.h"
#include "platform/board_files.h"

namespace tw {

Text board_command_line(const Session& s, const Text& command) {
  const Text cmd = trim_and_squeeze(command);
  const auto blank = cmd.find(' ');
  const std::string path = files::resolve(board_file(s, cmd.substr(0, blank)));
  Text line = "'";
  // A path a'b comes out as 'a'\''b'.
  for (char c : path) line += (c == '\'') ? Text("'\\''") : Text(1, c);
  line += "'";
  if (blank != Text::npos) line += cmd.substr(blank);
  return line;
}

}  // namespace tw
