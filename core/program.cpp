/*
 * Turns a program name as the board writes it into a file of the board directory, and ends the
 * running body by throwing a transfer. The two throwing functions only name the target;
 * run_program_loop catches the transfer and has the path resolved and the exec done. Both lookups
 * reduce the name to its stem first.
 */
#include "core/program.h"

#include "core/config_items.h"
#include "core/control.h"
#include "core/errors.h"
#include "core/text_util.h"
#include "platform/board_files.h"

namespace tw {

void hand_over(Session&, const Text& program) {
  throw HandOverTransfer(program, HandoverKind::HANDOVER_KEEP_STATE);
}

void start_fresh(Session&, const Text& program, std::vector<Text> args) {
  throw HandOverTransfer(program, HandoverKind::HANDOVER_FRESH_START, std::move(args));
}

Text program_stem(const Text& program) {
  Text name = program;
  auto cut = name.find_last_of("\\/");
  if (cut != Text::npos) name.erase(0, cut + 1);
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  Text upper = upper_case_text(name);
  // Strictly more than four characters, so a bare ".EXE" stays whole; "C:main.exe" ends as "main",
  // its letter case kept.
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) name.resize(name.size() - 4);
  return name;
}

std::string resolve_program(const Session& s, const Text& program) {
  Text stem = program_stem(program);
  if (stem.empty() || stem == "." || stem == "..") return {};
  const Text& dir = board_dir(s.st);
  Text base = dir.empty() ? Text(".") : dir;
  // The bare stem wins when both files exist.
  for (const Text& name : {stem, stem + ".EXE"}) {
    std::string path = files::resolve(base + "\\" + name);
    if (files::file_status(path).kind == files::FileStatus::Regular) return path;
  }
  return {};
}

bool program_exists(const Session& s, const Text& program) {
  std::string path = resolve_program(s, program);
  return !path.empty() && files::open_error(path, ERR_PATH_ACCESS) == 0;
}

}  // namespace tw
