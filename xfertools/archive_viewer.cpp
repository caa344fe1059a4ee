// The archive viewer: the two-up member list, the view and extract
// commands, the closing question and the hand-back to XFER.
#include <cerrno>

#include "core/config_items.h"
#include "core/control.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/sysop_keys.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"
#include "platform/process.h"
#include "xfertools/arcpeek.h"

namespace tw::arcpeek {

namespace {

constexpr std::size_t ENTRY_WIDTH = 33;
constexpr std::size_t NAME_COLUMN = 48;  // 1-based columns of the PKUNZIP -vb list
constexpr std::size_t NAME_WIDTH = 12;
constexpr std::size_t DATE_COLUMN = 31;
constexpr std::size_t DATE_WIDTH = 8;
constexpr std::size_t LENGTH_WIDTH = 7;
constexpr int VIEW_HEADING_LINES = 7;  // PKUNZIP -c's own heading

Text columns(const Text& line, std::size_t from, std::size_t width) {
  return line.size() < from ? Text() : line.substr(from - 1, width);
}

Text padded(Text t, std::size_t width) {
  if (t.size() < width) t.append(width - t.size(), ' ');
  return t;
}

Text rule(const Session& s) {
  Text r;
  for (std::size_t i = 0; i < ENTRY_WIDTH; ++i) r += s.st.rule_char;
  return r;
}

Text trimmed(const Text& t) {
  const auto b = t.find_first_not_of(' ');
  if (b == Text::npos) return "";
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

Text tmp_name(const Session& s) { return board_file(s, "TMP"); }

// PKUNZIP's command line; empty when the archiver is not on the board.
std::vector<std::string> pkunzip_argv(Session& s, const std::vector<std::string>& args) {
  const std::string pkunzip = resolve_program(s, "PKUNZIP");
  if (pkunzip.empty()) return {};
  std::vector<std::string> argv{pkunzip};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// PKUNZIP with its output in TMP (or nowhere): its exit status, -1 when it
// did not run. Nothing runs when the archiver is not on the board, which
// shows up as a missing TMP.
int run_pkunzip(Session& s, const std::vector<std::string>& args, bool into_tmp) {
  const std::vector<std::string> argv = pkunzip_argv(s, args);
  if (argv.empty()) return -1;
  return proc::run_tool(argv, into_tmp ? files::resolve(tmp_name(s)) : std::string());
}

// PKUNZIP's status for a disk too full to take the member.
constexpr int PKUNZIP_DISK_FULL = 50;
// A viewed line longer than this comes in pieces: a member of one endless
// line is still shown page by page.
constexpr std::size_t VIEW_LINE_PIECE = 4096;

void report_missing_tmp(Session& s) {
  auto& st = s.st;
  print_line(s, st.quote_char + upper_case_text(tmp_name(s)) + st.quote_char + " " + not_found_text(st));
  st.output_aborted = TRUE_FLAG;
}

// TMP's lines, or the not-found report with output_aborted set.
bool open_tmp(Session& s, std::vector<Text>& lines) {
  auto& st = s.st;
  st.last_error = 0;
  st.file_name = tmp_name(s);
  open_file_for_input(s, lines);
  if (st.last_error == 0) return true;
  if (st.last_error == ERR_FILE_NOT_FOUND)
    report_missing_tmp(s);
  else if (st.last_error == ERR_BAD_FILE_NAME)
    print_line(s, not_found_text(st));
  st.output_aborted = TRUE_FLAG;
  return false;
}

void empty_work_dir(Session& s) {
  // Without a work directory there is nothing of ours to delete: the
  // pattern would name the root directory.
  if (trimmed(work_dir(s.st)).empty()) return;
  files::remove_matching(work_dir(s.st) + "\\*.*");
}

void show_totals(Session& s, const ArcPeek& a, const Text& line) {
  auto& st = s.st;
  if (a.column == 1)
    print_line(s, bright_blue(s) + rule(s) + st.crlf + rule(s) + bright_green(s));
  else
    print_line(s, bright_blue(s) + rule(s) + "     " + rule(s) + bright_green(s));
  print_line(s, bright_cyan(s) +
                    totals_text(trimmed(columns(line, NAME_COLUMN, NAME_WIDTH)), trimmed(columns(line, 1, LENGTH_WIDTH))));
}

// The member's file in work_dir can be opened: 0, or the board's number.
int member_file_error(Session& s, const Text& path) {
  // A directory of that name is no member.
  return trapped(s, [&] { return files::open_error(path, ERR_FILE_NOT_FOUND); });
}

}  // namespace

Text member_entry(const Text& line) {
  return padded(screen_safe_text(columns(line, NAME_COLUMN, NAME_WIDTH)), 15) +
         padded(columns(line, DATE_COLUMN, DATE_WIDTH), 11) +
         columns(line, 1, LENGTH_WIDTH);
}

Text totals_text(const Text& files, const Text& bytes) {
  const Text t = "Totals: " + files + " Files " + bytes + " Bytes";
  const std::size_t blanks = t.size() < ENTRY_WIDTH ? ENTRY_WIDTH - t.size() : 0;
  const std::size_t first = (blanks + 1) / 2;
  return "Totals: " + Text(first, ' ') + files + " Files " + Text(blanks - first, ' ') + bytes + " Bytes";
}

bool acceptable_member_name(const Text& reply, bool extracting) {
  if (reply.find_first_of("|<>") != Text::npos) return false;
  return !extracting || reply.find_first_of("\\/:") == Text::npos;
}

void start_archive_viewer(Session& s, ArcPeek& a) {
  if (!s.sysop_key) s.sysop_key = handle_sysop_key;
  a = ArcPeek{};
  run_archive_viewer(s, a);
}

void run_archive_viewer(Session& s, ArcPeek& a) {
  for (;;) {
    if (view_archive_once(s, a) == Next::StartOver) continue;
    if (ask_closing_question(s, a)) continue;
    hand_back_to_xfer(s);
  }
}

Next view_archive_once(Session& s, ArcPeek& a) {
  end_call_if_time_is_up(s);
  empty_work_dir(s);
  clear_screen(s);
  // Every page pauses in here; the caller's own choice is kept aside.
  force_paging(s, 1);
  a.view = a.extract = false;
  list_archive(s, a);
  return run_archive_command(s, a);
}

void list_archive(Session& s, ArcPeek& a) {
  auto& st = s.st;
  run_pkunzip(s, {"-vb", archive_path(st)}, true);
  print_line(s, bright_cyan(s));
  std::vector<Text> lines;
  if (!open_tmp(s, lines)) return;
  a.listing_started = false;
  a.column = 0;
  st.line_count = 0;
  print_line(s, bright_cyan(s) + "Archive View of " + screen_safe_text(st.transfer_lines[TransferLine::FileName]) + st.crlf);
  const Text heading = "Name" + Text(13, ' ') + "Date" + Text(6, ' ') + "Length";
  print_line(s, bright_yellow(s) + heading + "     " + heading);
  print_line(s, bright_blue(s) + rule(s) + "     " + rule(s));
  for (const Text& line : lines) {
    const Text at_name = columns(line, NAME_COLUMN, 4);
    if (!a.listing_started) {
      a.listing_started = at_name == "Name";
      continue;
    }
    // A line that does not reach the name column is neither a member nor
    // the totals.
    if (at_name.empty() || at_name == "----") continue;
    if (at_name[0] == ' ') {
      show_totals(s, a, line);
      continue;
    }
    ++a.column;
    if (a.column == 1) {
      print_text(s, bright_green(s) + member_entry(line) + "     ");
      continue;
    }
    print_line(s, bright_green(s) + member_entry(line));
    a.column = 0;
    check_page_break(s);
    check_output_keys(s);
    if (st.output_aborted) break;
  }
  files::remove_file(tmp_name(s));
}

Next run_archive_command(Session& s, ArcPeek& a) {
  auto& st = s.st;
  for (;;) {
    print_line(s, bright_blue(s) + rule(s) + bright_green(s));
    print_text(s, "[V]iew, [E]xtract, or [Q]uit? " + bright_cyan(s) + prompt_tail(st) + " ");
    read_menu_key(s);
    if (st.reply == "V") {
      a.view = true;
      break;
    }
    if (st.reply == "E") {
      if (st.new_caller) {
        show_access_denied(s);
        continue;
      }
      a.extract = true;
      break;
    }
    if (st.reply == "Q") return Next::ClosingQuestion;
    show_invalid_command(s);
  }

  print_text(s, st.crlf + bright_cyan(s) + (a.view ? "Select file to view by name " : "Select file to Extract by name ") +
                    bright_cyan(s) + prompt_tail(st) + " ");
  // The name goes onto the archiver's command line, which never took the
  // blanks around it; Ctrl-C cancels.
  const Text reply = trimmed(ask_line(s));
  if (reply.empty() || reply == "\x03" || !acceptable_member_name(reply, a.extract)) return Next::ClosingQuestion;
  const Text member = upper_case_text(reply);
  print_line(s, "");

  if (a.view && (member.ends_with("EXE") || member.ends_with("COM") || member.ends_with("OVL"))) {
    print_line(s, st.crlf_twice + bright_red(s) + "You can't view one of those!");
    wait_seconds(s, 3);
    return Next::StartOver;
  }
  clear_screen(s);
  if (a.extract) {
    ++st.rezip_count;
    a.download_name = zip_name_prefix(st).substr(0, 6) + plain_number(st.rezip_count);
    // The archiver extracts nothing that would leave the disk without room.
    if (run_pkunzip(s, {"-x", archive_path(st), member, work_dir(st)}, false) == PKUNZIP_DISK_FULL) {
      print_line(s, st.crlf + bright_red(s) + member + " is too big to extract: not enough disk space.");
      wait_seconds(s, 3);
      return Next::StartOver;
    }
    extracted_member(st) = member;
    return download_extracted_member(s, a);
  }
  show_viewed_member(s, member);
  return Next::ClosingQuestion;
}

void show_viewed_member(Session& s, const Text& member) {
  auto& st = s.st;
  st.line_count = 1;
  st.output_aborted = FALSE_FLAG;
  st.next_message_allowed = FALSE_FLAG;
  // The member comes straight from the archiver as the caller pages
  // through it: nothing of it goes to disk, and no more of it is unpacked
  // than is shown.
  proc::ToolLines lines(pkunzip_argv(s, {"-c", archive_path(st), member}));
  if (!lines.started()) {
    report_missing_tmp(s);
    return;
  }
  int number = 0;
  Text line;
  while (!st.output_aborted && lines.next_line(line, VIEW_LINE_PIECE)) {
    if (++number > VIEW_HEADING_LINES) {
      st.scratch_text = line;
      show_text_line(s);
    }
    if (!st.output_aborted) check_page_break(s);
  }
}

Next download_extracted_member(Session& s, ArcPeek& a) {
  auto& st = s.st;
  const Text member = extracted_member(st);
  if (const int error = member_file_error(s, work_dir(st) + "\\" + member)) {
    print_line(s, st.crlf + number_as_printed(error) + bright_red(s) + member + " " + not_found_text(st));
    wait_seconds(s, 3);
    return Next::StartOver;
  }
  return download_member(s, a);
}

bool ask_closing_question(Session& s, const ArcPeek& a) {
  auto& st = s.st;
  end_forced_paging(s);
  if (!a.view && !a.extract) return false;
  print_text(s, st.crlf + bright_yellow(s) +
                    (a.view ? "Want to view another?  (N/y/abort) " : "Want to extract another?  (N/y/abort) ") +
                    bright_cyan(s) + prompt_tail(st) + " ");
  st.default_yes = FALSE_FLAG;
  read_yes_no_abort(s);
  return st.answer_yes != 0;
}

void hand_back_to_xfer(Session& s) {
  auto& st = s.st;
  st.entry_code = (st.bad_answer || st.answer_no) ? ENTRY_DOWNLOAD_ABORTED : ENTRY_DOWNLOAD_DONE;
  if (program_exists(s, "XFER")) hand_over(s, "XFER");
  // Without the transfer section the caller goes to the main menu rather
  // than round this viewer for ever.
  if (program_exists(s, "MAIN")) {
    st.entry_code = ENTRY_MENU;
    hand_over(s, "MAIN");
  }
  show_invalid_command(s);
  throw ResumeMenuTransfer{};
}

}  // namespace tw::arcpeek
