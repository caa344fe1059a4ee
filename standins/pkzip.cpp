// PKZIP: adds files to an archive ("-a", the default) or moves them in
// ("-m"). The archive is created when missing and gets ".ZIP" when its
// name has no extension; a member of the same name is replaced. Members
// are named in capitals without any directory. The sources of a move are
// deleted only once the archive has been written whole.
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/board_files.h"
#include "standins/tool_common.h"
#include "standins/tools.h"

namespace tw::tools {
namespace {

const char* const CRLF = "\r\n";

std::string archive_name(const std::string& given) {
  return base_name(given).find('.') == std::string::npos ? given + ".ZIP" : given;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int pkzip_main(int argc, char** argv) {
  std::vector<std::string> args = arguments(argc, argv);
  std::string error;
  if (!take_redirection(args, &error)) {
    std::fprintf(stderr, "PKZIP: %s\n", error.c_str());
    return 1;
  }
  bool move = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (rest.empty() && a.size() > 1 && a[0] == '-') {
      std::string o = upper(a.substr(1));
      if (o == "M") {
        move = true;
      } else if (o != "A") {
        write_out("PKZIP: option " + a + " not known" + CRLF);
        return 1;
      }
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() < 2) {
    write_out(std::string("PKZIP -a|-m ARCHIVE FILE...") + CRLF);
    return 1;
  }
  const std::string given = archive_name(rest.front());
  const std::string path = files::resolve(given);
  struct stat archive_stat{};
  bool archive_there = ::stat(path.c_str(), &archive_stat) == 0;

  // The files named, wild cards expanded; the archive itself and a second
  // file with a member name already taken are left where they are.
  struct Source {
    std::string path, member;
  };
  std::vector<Source> sources;
  std::set<std::string> taken;
  std::string out;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    std::vector<std::string> found = files::glob(rest[i]);
    if (found.empty()) out += "  No file matches " + upper(rest[i]) + CRLF;
    for (const std::string& f : found) {
      struct stat st{};
      if (::stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (archive_there && same_file(st, archive_stat)) continue;
      std::string member = upper(base_name(f));
      if (!taken.insert(member).second) {
        out += "  Skipped: " + f + " (a member " + member + " is already added)" + CRLF;
        continue;
      }
      sources.push_back({f, member});
    }
  }
  if (sources.empty()) {
    write_out(out + "PKZIP: nothing to add" + CRLF);
    return 12;
  }

  int zip_error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE, &zip_error);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, zip_error);
    write_out(out + "PKZIP: " + upper(given) + ": " + zip_error_strerror(&e) + CRLF);
    zip_error_fini(&e);
    return 1;
  }
  for (const Source& s : sources) {
    zip_source_t* src = zip_source_file(z, s.path.c_str(), 0, -1);
    // A member of the same name in another case is the same member to DOS.
    zip_int64_t index = src ? zip_name_locate(z, s.member.c_str(), ZIP_FL_NOCASE) : -1;
    bool ok = src != nullptr;
    if (ok && index >= 0) {
      auto i = static_cast<zip_uint64_t>(index);
      ok = zip_file_replace(z, i, src, 0) == 0;
      if (!ok) zip_source_free(src);
      const char* old_name = ok ? zip_get_name(z, i, 0) : nullptr;
      if (ok && old_name && s.member != old_name) ok = zip_file_rename(z, i, s.member.c_str(), 0) == 0;
    } else if (ok) {
      index = zip_file_add(z, s.member.c_str(), src, 0);
      ok = index >= 0;
      if (!ok) zip_source_free(src);
    }
    if (!ok) {
      write_out(out + "PKZIP: " + s.path + ": " + zip_error_strerror(zip_get_error(z)) + CRLF);
      zip_discard(z);
      return 1;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    out += std::string(move ? "  Moving: " : "  Adding: ") + s.member + CRLF;
  }
  // The archive is written to a temporary file and renamed into place.
  if (zip_close(z) != 0) {
    write_out(out + "PKZIP: " + upper(given) + ": " + zip_error_strerror(zip_get_error(z)) + CRLF);
    zip_discard(z);
    return 1;
  }
  int status = 0;
  if (move) {
    for (const Source& s : sources) {
      if (::unlink(s.path.c_str()) != 0) {
        out += "  Not deleted: " + s.path + CRLF;
        status = 1;
      }
    }
  }
  write_out(out);
  if (std::fflush(stdout) != 0) return 1;
  return status;
}

}  // namespace tw::tools
