// The sysop's booth commands: a directory listing, loading a file into the
// line editor and saving it back, and the vote-file adjustment after an
// issue was added to or deleted from the booth file.
#include <algorithm>
#include <functional>
#include <optional>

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

// A name without the board directory in front (the booth offers full
// names there); the board directory's own name may hold a "/" of the host.
Text without_board_dir(const Session& s, const Text& name) {
  const Text prefix = upper_case_text(board_dir(s.st) + "\\");
  if (trim_and_squeeze(board_dir(s.st)).empty() || !upper_case_text(name).starts_with(prefix)) return name;
  return name.substr(prefix.size());
}

// The plain name a reply gives in the board directory; "" for anything
// that names another place (a drive, a directory, a parent).
Text board_dir_name(const Session& s, const Text& reply) {
  const Text name = without_board_dir(s, reply);
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != Text::npos) return "";
  return name;
}

void say_not_in_board_dir(Session& s, const Text& reply) {
  print_line(s, s.st.crlf + bright_red(s) + s.st.quote_char + reply + s.st.quote_char + " is not in the board directory.");
}

// The filespec as the lister's words, as the command interpreter and the
// lister split it: at blanks, and before every "/" that starts a switch
// ("*.DAT/W" as "*.DAT /W"); each name taken in the board directory. false
// when a name is not a plain name there or a switch is not one letter.
bool lister_arguments(const Session& s, const Text& filespec, std::vector<std::string>& args) {
  bool named = false;
  std::size_t at = 0;
  while ((at = filespec.find_first_not_of(' ', at)) != Text::npos) {
    const std::size_t end = std::min(filespec.find(' ', at), filespec.size());
    const Text word = without_board_dir(s, filespec.substr(at, end - at));
    at = end;
    std::size_t slash = word.find('/');
    if (slash != 0) {
      const Text plain = board_dir_name(s, word.substr(0, slash));
      if (plain.empty()) return false;
      args.push_back(board_file(s, plain));
      named = true;
    }
    while (slash != Text::npos) {
      const std::size_t next = word.find('/', slash + 1);
      const Text option = word.substr(slash, next == Text::npos ? Text::npos : next - slash);
      // A switch is one letter; anything longer would name a place.
      if (option.size() != 2 || option[1] < 'A' || option[1] > 'Z') return false;
      args.push_back(option);
      slash = next;
    }
  }
  if (!named) args.insert(args.begin(), board_file(s, "*.*"));
  return true;
}

// The lister's output in TEMP. The lister runs by argv, never through a
// shell; one that is not there says so in the listing, as the command
// interpreter would.
void list_directory(Session& s, const std::vector<std::string>& args) {
  const Text lister = s.st.ansi_mode == 0 ? "DIR" : "DR";
  const std::string listing = files::resolve(kListingFile);
  const std::string path = resolve_program(s, lister);
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  if (path.empty() || proc::run_tool(argv, listing) < 0)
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
  std::optional<Colour> header_colour;  // none: the header as stored
  const char* question;
  Colour confirm_colour;
  std::function<std::vector<Text>(const std::vector<Text>&, int)> adjust;
};

const Adjustment kDeleted{"VBORIG.DAT", Colour::BrightGreen, "Which one did you delete? [A=abort] ", Colour::BrightWhite,
                          votes_after_delete};
const Adjustment kAdded{"BALLOTS.DAT", std::nullopt, "Which one did you add? [A=abort] ", Colour::BrightRed,
                        votes_after_add};

void run_adjustment(Session& s, const Adjustment& a) {
  auto& st = s.st;
  for (;;) {
    std::vector<Text> booth;
    if (!read_booth_file(s, a.booth_file, booth)) unreadable_for_adjustment(s);
    const std::vector<Text> headers = issue_headers(booth);
    for (const Text& header : headers) {
      print_line(s, rule_line(s));
      print_line(s, (a.header_colour ? colour(s, *a.header_colour) : Text()) + display_safe_text(header));
    }
    print_line(s, rule_line(s) + st.crlf);

    print_text(s, st.crlf + bright_yellow(s) + a.question + bright_cyan(s) + prompt_tail(st) + " ");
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
    print_line(s, st.crlf + bright_green(s) + "You chose:" + st.crlf + st.crlf + display_safe_text(header) + st.crlf);
    print_text(s, st.crlf + colour(s, a.confirm_colour) + "PLEASE CONFIRM! [Y/n/abort] " + bright_cyan(s) +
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
    print_line(s, st.crlf + bright_yellow(s) + "All Done!");
    return;
  }
}

}  // namespace

void show_disk_directory(Session& s) {
  auto& st = s.st;
  print_text(s, st.crlf + bright_green(s) + "Enter filespec " + bright_cyan(s) + prompt_tail(st) + " ");
  const Text filespec = ask_line(s, {.max = static_cast<int>(kFilespecLength),
                                     .preset = st.file_name.empty() ? Text("*.*") : st.file_name,
                                     .upper = true});
  // Pipes and redirections name no files; Ctrl-C cancels.
  if (filespec.empty() || filespec.find_first_of("|<>") != Text::npos || holds_control_char(filespec)) return;
  std::vector<std::string> args;
  if (!lister_arguments(s, filespec, args)) {
    say_not_in_board_dir(s, filespec);
    return;
  }

  clear_screen(s);
  list_directory(s, args);
  st.file_name = kListingFile;
  show_caller_text_file(s);  // the names of files callers may have sent
  (void)files::remove_file(kListingFile);
  show_status_line(s);
  st.file_name = filespec;
}

void load_booth_file(Session& s) {
  auto& st = s.st;
  print_text(s, st.crlf + bright_green(s) + "Load file " + bright_cyan(s) + prompt_tail(st) + " ");
  const Text typed = ask_line(s, {.preset = board_file(s, "BALLOTS.DAT"), .upper = true});
  if (typed.empty() || static_cast<unsigned char>(typed[0]) < '!') return;

  const Text name = upper_case_text(typed);
  const Text plain = board_dir_name(s, name);
  if (plain.empty()) {
    say_not_in_board_dir(s, name);
    return;
  }
  st.file_name = name;
  // Whatever keeps the file from being read (missing, a directory, no
  // permission) reads as not found: a mistyped name never ends the call.
  auto file = files::read_lines(board_file(s, plain));
  if (!file) {
    print_line(s, bright_red(s) + st.crlf + st.quote_char + name + st.quote_char + " " + not_found_text(st));
    return;
  }
  // Saved back, a file the editor cannot hold whole would lose the rest.
  const bool fits = file->size() <= static_cast<std::size_t>(BOOTH_BUFFER_LINES) &&
                    std::all_of(file->begin(), file->end(), [](const Text& l) { return l.size() <= LOADED_LINE_WIDTH; });
  if (!fits) {
    print_line(s, st.crlf + bright_red(s) + st.quote_char + name + st.quote_char + " is too big to edit: " +
                      plain_number(BOOTH_BUFFER_LINES) + " lines of " + plain_number(LOADED_LINE_WIDTH) +
                      " characters at most.");
    return;
  }
  print_text(s, st.crlf + bright_magenta(s) + "Loading " + st.quote_char + name + st.quote_char);
  clear_editor_buffer(s);
  int loaded = 0;
  for (const Text& line : *file) {
    // An empty line would end the editor's text.
    st.editor_lines[static_cast<std::size_t>(++loaded)] = line.empty() ? Text(" ") : line;
  }
  print_line(s, bright_yellow(s) + number_as_printed(loaded) + " lines loaded.");

  st.editor_max_lines = BOOTH_BUFFER_LINES;
  s.editor_line_count = loaded + 1;
  s.three_line_mode = 0;
  run_line_editor_loaded(s);
  st.file_name = name;
  if (st.output_aborted) {
    clear_editor_buffer(s);
    return;
  }

  print_text(s, st.crlf + bright_white(s) + "Saving " + name + "... ");
  std::vector<Text> text;
  for (int i = 1; i <= BOOTH_BUFFER_LINES && !st.editor_lines[static_cast<std::size_t>(i)].empty(); ++i)
    text.push_back(st.editor_lines[static_cast<std::size_t>(i)]);
  st.file_name = board_file(s, plain);
  const bool saved = open_file_for_output(s, text);
  st.file_name = name;
  clear_editor_buffer(s);
  // A save that failed is not reported as done, and the vote file is
  // left alone.
  if (!saved) return;
  print_line(s, bright_magenta(s) + " " + name + " saved.");
  adjust_vote_file(s);
}

void adjust_vote_file(Session& s) {
  auto& st = s.st;
  for (;;) {
    print_line(s, st.crlf + bright_yellow(s) + "Did you:" + st.crlf);
    print_line(s, bright_cyan(s) + "[A]dd an Issue and it's responses?");
    print_line(s, bright_cyan(s) + "[D]elete an Issue and it's responses?");
    print_line(s, bright_green(s) + "[E]xit to Voting Booth Menu (abort)" + st.crlf);
    print_text(s, bright_yellow(s) + "Select one " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    const Text key = st.reply;
    if (key == "A") return run_adjustment(s, kAdded);
    if (key == "D") return run_adjustment(s, kDeleted);
    if (key == "E") return;
    show_invalid_command(s);
  }
}

}  // namespace tw
