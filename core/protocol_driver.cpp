/*
 * Runs outside programs for a transfer: the protocol driver on the caller's line and PKZIP for the
 * archive to send. The chosen protocol in the session state, set by the menu here, selects the
 * send options and the speed factor of the time estimate. A send resolves the driver in the board
 * directory, builds its words, flushes held text and then lends the line's descriptor to the child
 * through two environment variables.
 */
#include "core/protocol_driver.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/text_util.h"
#include "platform/board_files.h"
#include "platform/process.h"

namespace tw {

namespace {

constexpr const char* PROTOCOL_KEYS = "CKYZ";
// The longest the caller may take over the text that waits for him
// before a transfer.
constexpr double HELD_OUTPUT_SECONDS = 60;

// Without a protocol chosen the send options of entry 0 stand.
const Text& send_options(const Session& s) {
  // Entry 0 also guards the index: a protocol outside 1 to 4 never reaches the array.
  return s.st.protocol_send_options[static_cast<std::size_t>(protocol_chosen(s) ? s.st.protocol : 0)];
}

}  // namespace

bool protocol_chosen(const Session& s) { return s.st.protocol >= 1 && s.st.protocol <= 4; }

Text driver_command(const Session& s, const Text& file) {
  return protocol_driver(s.st) + " CON port" + number_as_printed(s.st.port_number) + " handshake both" +
         send_options(s) + file;
}

std::vector<std::string> driver_words(const Session& s, const std::string& driver_path, const Text& file) {
  std::vector<std::string> argv{driver_path, "CON", "port", plain_number(s.st.port_number), "handshake", "both"};
  // The stream splits at blanks and drops runs of them, so options cannot yield empty words; the
  // file is added afterwards and is never split.
  std::istringstream options(send_options(s));
  for (std::string w; options >> w;) argv.push_back(w);
  argv.push_back(file);
  return argv;
}

int run_protocol_driver(Session& s, const std::vector<std::string>& argv) {
  // The driver writes to the line itself: what still waits for the caller
  // ("Ready to Send file ...") goes before the transfer, or the caller is
  // gone.
  if (!s.line.send_held_output(HELD_OUTPUT_SECONDS)) return -1;
  int fd = s.line.handover_fd();
  // Must stay in scope until run_tool returns, since the driver uses the descriptor for the whole
  // transfer.
  proc::InheritedFd keep(fd);
  if (fd >= 0) {
    proc::set_environment("TW_LINE_FD", std::to_string(fd));
    proc::set_environment("TW_LINE_KIND", s.line.tool_info());
  } else {
    // With no descriptor to lend, values left in the environment must not reach the driver.
    proc::unset_environment("TW_LINE_FD");
    proc::unset_environment("TW_LINE_KIND");
  }
  int rc = proc::run_tool(argv);
  proc::unset_environment("TW_LINE_FD");
  proc::unset_environment("TW_LINE_KIND");
  return rc;
}

int send_with_protocol_driver(Session& s, const Text& file) {
  const std::string driver = resolve_program(s, protocol_driver(s.st));
  if (driver.empty()) return -1;
  return run_protocol_driver(s, driver_words(s, driver, file));
}

long download_seconds(double bytes, int cps, int protocol) {
  // Protocol 0, none chosen, also takes the lower factor. 96000 bytes at 960 cps: protocol 1 gives
  // 96000 / 720, so 133 seconds; protocol 3 gives 96000 / 864, so 111. The caller must keep cps
  // above zero, as this divides by it.
  const double factor = protocol <= 2 ? 0.75 : 0.9;
  // To the nearest second, a half to the even one.
  return static_cast<long>(std::nearbyint(bytes / (cps * factor)));
}

void print_download_time(Session& s, const Text& lead) {
  if (s.st.line_cps <= 0) return;
  const long seconds =
      download_seconds(static_cast<double>(text_value(download_size_text(s.st))), s.st.line_cps, s.st.protocol);
  const long minutes = seconds / 60;
  const long rest = seconds % 60;
  print_text(s, lead + "DL Time    :" + number_as_printed(minutes) + " min");
  if (minutes != 1) print_text(s, "s");
  print_text(s, number_as_printed(rest) + " sec");
  if (rest != 1) print_line(s, "s");
}

bool read_protocol_key(Session& s) {
  auto& st = s.st;
  print_line(s, "");
  for (int k = 1; k <= 4; ++k)
    print_line(s, bright_yellow(s) + "(" + PROTOCOL_KEYS[k - 1] + ") " + bright_cyan(s) +
                      st.protocol_names[static_cast<std::size_t>(k)]);
  print_text(s, st.crlf + bright_green(s) + "PROTOCOL " + bright_cyan(s) + prompt_tail(st) + " ");
  read_menu_key(s);
  const auto at = Text(PROTOCOL_KEYS).find(st.reply);
  // The size test is needed because find reports position 0 for an empty reply and would match
  // "CK" too. "Y" is at 2 and sets protocol 3; on false the earlier choice stands.
  if (st.reply.size() != 1 || at == Text::npos) return false;
  st.protocol = static_cast<int>(at) + 1;
  return true;
}

int pack_for_download(Session& s, const Text& stem, const Text& file, const Text& what) {
  const std::string pkzip = resolve_program(s, "PKZIP");
  // -1 covers a missing PKZIP as well as one that could not be started, so both end in the "not
  // run" text below.
  const int status = pkzip.empty() ? -1 : proc::run_tool({pkzip, "-m", stem, file});
  const Text archive = stem + ".ZIP";
  // Exit status 0 alone is not enough: the archive must also exist.
  if (status == 0 && files::exists(archive)) return 0;
  (void)files::remove_file(archive);
  const int number = status > 0 ? ERR_INTERNAL : ERR_FILE_NOT_FOUND;
  const Text why = status < 0 ? Text("PKZIP not run")
                              : status > 0 ? "PKZIP ended with" + number_as_printed(status) : Text("PKZIP made no archive");
  (void)append_error_log(s, number, what + ": " + why);
  return number;
}

}  // namespace tw
