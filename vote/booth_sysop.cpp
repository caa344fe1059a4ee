// The sysop's booth commands: a directory listing, loading a file into the
// line editor and saving it back, and the vote-file adjustment after an
// issue was added to or deleted from the booth file.
#include <functional>

#include "core/config_items.h"
#include "core/control.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/text_util.h"
#include "mail/editor.h"
#include "platform/board_files.h"
#include "platform/process.h"
#include "vote/ballots.h"

namespace tw {

namespace {

constexpr const char* kListingFile = "TEMP";  // in the current directory
constexpr std::size_t kFilespecLength = 25;

bool holds_control_char(const Text& t) {
  for (unsigned char c : t)
    if (c < ' ') return true;
  return false;
}

// The lister's output in TEMP. The lister runs by argv, never through a
// shell; one that is not there says so in the listing, as the command
// interpreter would.
void list_directory(Session& s, const Text& filespec) {
  const Text lister = s.st.ansi_mode == 0 ? "DIR" : "DR";
  const std::string listing = files::resolve(kListingFile);
  const std::string path = resolve_program(s, lister);
  if (path.empty() || proc::run_tool({path, filespec}, listing) < 0)
    (void)files::write_atomic(listing, "Bad command or file name\r\n");
}

// A booth file the adjustment cannot do without: the error trap's
// recovery to the booth prompt.
[[noreturn]] void unreadable_for_adjustment(Session& s) {
  handle_system_error(s, ERR_BAD_FILE_NUMBER);
  throw ResumeMenuTransfer{};
}

struct Adjustment {
  const char* booth_file;  // the issue list is taken from it
  int header_colour;       // -1: the header as stored
  const char* question;
  int confirm_colour;
  std::function<std::vector<Text>(const std::vector<Text>&, int)> adjust;
};

const Adjustment kDeleted{"VBORIG.DAT", 2, "Which one did you delete? [A=abort] ", 7, votes_after_delete};
const Adjustment kAdded{"BALLOTS.DAT", -1, "Which one did you add? [A=abort] ", 1, votes_after_add};

void run_adjustment(Session& s, const Adjustment& a) {
  auto& st = s.st;
  for (;;) {
    std::vector<Text> booth;
    if (!read_booth_file(s, a.booth_file, booth)) unreadable_for_adjustment(s);
    const std::vector<Text> headers = issue_headers(booth);
    for (const Text& header : headers) {
      print_line(s, rule_line(s));
      print_line(s, (a.header_colour < 0 ? Text() : colour(s, a.header_colour)) + header);
    }
    print_line(s, rule_line(s) + st.crlf);

    print_text(s, st.crlf + colour(s, 3) + a.question + colour(s, 6) + prompt_tail(st) + " ");
    read_menu_key(s);
    const Text key = st.reply;
    if (key == "A") return;
    if (key.size() != 1 || key[0] < '1' || key[0] > '9') {
      show_invalid_command(s);
      continue;
    }
    const int issue = key[0] - '0';
    const Text header =
        static_cast<std::size_t>(issue) <= headers.size() ? headers[static_cast<std::size_t>(issue - 1)] : "";
    print_line(s, st.crlf + colour(s, 2) + "You chose:" + st.crlf + st.crlf + header + st.crlf);
    print_text(s, st.crlf + colour(s, a.confirm_colour) + "PLEASE CONFIRM! [Y/n/abort] " + colour(s, 6) +
                      prompt_tail(st) + " ");
    st.default_yes = TRUE_FLAG;
    read_yes_no_abort(s);
    if (st.answer_no) continue;
    if (st.bad_answer) return;

    std::vector<Text> votes;
    if (!read_booth_file(s, "USERVOTE.DAT", votes)) unreadable_for_adjustment(s);
    const std::vector<Text> adjusted = a.adjust(votes, issue);
    // UV2.DAT stays as the copy; the vote file changes only once it is whole.
    if (!write_booth_file(s, "UV2.DAT", adjusted) || !write_booth_file(s, "USERVOTE.DAT", adjusted)) return;
    print_line(s, st.crlf + colour(s, 3) + "All Done!");
    return;
  }
}

}  // namespace

void show_disk_directory(Session& s) {
  auto& st = s.st;
  st.input_default = st.file_name.empty() ? Text("*.*") : st.file_name;
  st.show_default = 1;
  print_text(s, st.crlf + colour(s, 2) + "Enter filespec " + colour(s, 6) + prompt_tail(st) + " ");
  st.upper_case = TRUE_FLAG;
  st.input_max = static_cast<int>(kFilespecLength);
  read_input_line(s);
  const Text filespec = st.reply;
  // Pipes and redirections name no files; Ctrl-C cancels.
  if (filespec.empty() || filespec.find_first_of("|<>") != Text::npos || holds_control_char(filespec)) return;

  clear_screen(s);
  list_directory(s, filespec);
  st.file_name = kListingFile;
  show_text_file(s);
  (void)files::remove_file(kListingFile);
  show_status_line(s);
  st.file_name = filespec;
}

void load_booth_file(Session& s) {
  auto& st = s.st;
  st.input_default = board_file(s, "BALLOTS.DAT");
  st.show_default = 1;
  print_text(s, st.crlf + colour(s, 2) + "Load file " + colour(s, 6) + prompt_tail(st) + " ");
  st.upper_case = TRUE_FLAG;
  read_input_line(s);
  if (st.reply.empty() || static_cast<unsigned char>(st.reply[0]) < '!') return;

  const Text name = upper_case_text(st.reply);
  st.file_name = name;
  // Whatever keeps the file from being read (missing, a directory, no
  // permission) reads as not found: a mistyped name never ends the call.
  auto file = files::read_lines(name);
  if (!file) {
    print_line(s, colour(s, 1) + st.crlf + st.quote_char + name + st.quote_char + " " + not_found_text(st));
    return;
  }
  print_text(s, st.crlf + colour(s, 5) + "Loading " + st.quote_char + name + st.quote_char);
  clear_editor_buffer(s);
  int loaded = 0;
  for (const Text& line : *file) {
    if (loaded == BOOTH_BUFFER_LINES) break;
    // An empty line would end the editor's text.
    st.editor_lines[static_cast<std::size_t>(++loaded)] = line.empty() ? Text(" ") : line.substr(0, LOADED_LINE_WIDTH);
  }
  print_line(s, colour(s, 3) + number_as_printed(loaded) + " lines loaded.");

  st.editor_max_lines = BOOTH_BUFFER_LINES;
  s.editor_line_count = loaded + 1;
  s.three_line_mode = 0;
  run_line_editor_loaded(s);
  st.file_name = name;
  if (st.output_aborted) {
    clear_editor_buffer(s);
    return;
  }

  print_text(s, st.crlf + colour(s, 7) + "Saving " + name + "... ");
  std::vector<Text> text;
  for (int i = 1; i <= BOOTH_BUFFER_LINES && !st.editor_lines[static_cast<std::size_t>(i)].empty(); ++i)
    text.push_back(st.editor_lines[static_cast<std::size_t>(i)]);
  const bool saved = open_file_for_output(s, text);
  clear_editor_buffer(s);
  // A save that failed is not reported as done, and the vote file is
  // left alone.
  if (!saved) return;
  print_line(s, colour(s, 5) + " " + name + " saved.");
  adjust_vote_file(s);
}

void adjust_vote_file(Session& s) {
  auto& st = s.st;
  for (;;) {
    print_line(s, st.crlf + colour(s, 3) + "Did you:" + st.crlf);
    print_line(s, colour(s, 6) + "[A]dd an Issue and it's responses?");
    print_line(s, colour(s, 6) + "[D]elete an Issue and it's responses?");
    print_line(s, colour(s, 2) + "[E]xit to Voting Booth Menu (abort)" + st.crlf);
    print_text(s, colour(s, 3) + "Select one " + colour(s, 6) + prompt_tail(st) + " ");
    read_menu_key(s);
    const Text key = st.reply;
    if (key == "A") return run_adjustment(s, kAdded);
    if (key == "D") return run_adjustment(s, kDeleted);
    if (key == "E") return;
    show_invalid_command(s);
  }
}

}  // namespace tw
