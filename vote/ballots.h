// BALLOTS: the voting booth. Callers see the issues put to the vote with
// their statistics and vote; the sysop lists a directory, loads and edits
// the booth file and adjusts the vote file after an issue was added or
// deleted.
//
// BALLOTS.DAT: five-line issue blocks (a header, then four choice lines
// with the choice's text in columns 1-64 and its count from column 65).
// USERVOTE.DAT: ten-line voter blocks (the caller's name, then the vote on
// issues 1-9: a choice 1-4, or 0).
//
// Routines that "never return" end in a control transfer (a hand-over or
// the hang-up sequence).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/session.h"

namespace tw {

// The booth's own values (not kept across a hand-over).
struct Booth {
  std::array<int, 51> caller_votes{};  // 1..9 used; 1..50 cleared at the loop top
  int issues_shown = 0;
  bool show_statistics = false;
};

constexpr int ISSUE_LINES = 5;
constexpr int VOTER_LINES = 10;
constexpr int VOTED_ISSUES = 9;
constexpr int CHOICES = 4;
constexpr std::size_t CHOICE_TEXT_WIDTH = 64;
constexpr int BOOTH_BUFFER_LINES = 500;
constexpr std::size_t LOADED_LINE_WIDTH = 75;
constexpr int COUNT_LIMIT = 32767;  // counts are the board's 16-bit integers

// ---- the booth files (pure helpers) ---------------------------------------

// The count of a choice line: the value of the text from column 65.
long long choice_count(const Text& line);
// The choice line with a new count: its text padded to column 64, then the
// count's digits (0..32767, no sign).
Text with_count(const Text& line, long long count);
// The percentage of one count in its issue's total, as the board rounds it
// (integer part; 0 without votes).
int choice_percent(long long count, long long total);
// A choice line as the list shows it: " 1) " + the line, the padding, the
// percentage and "%", after bright green.
Text choice_display_line(const Session& s, int choice, const Text& line, long long total);

// The group (1-15) under which a header is open to an access word, or 0.
int issue_group(const Text& header, int access_word);
inline bool issue_open_to(const Text& header, int access_word) { return issue_group(header, access_word) != 0; }

// USERVOTE.DAT work: the caller's votes on issues 1..9 (later blocks of
// the same name win; a vote outside 1..4 reads as none), the file with the
// caller's vote on issue n set to choice c, and the adjustments after an
// issue was deleted or added.
std::array<int, VOTED_ISSUES + 1> votes_of(const std::vector<Text>& lines, const Text& name);
std::vector<Text> with_vote(std::vector<Text> lines, const Text& name, int issue, int choice);
std::vector<Text> votes_after_delete(const std::vector<Text>& lines, int issue);
std::vector<Text> votes_after_add(const std::vector<Text>& lines, int issue);

// The headers of a booth file's blocks, in order.
std::vector<Text> issue_headers(const std::vector<Text>& booth_lines);

// ---- pieces the booth's screens and commands share ---------------------------

// bright blue + 75 rule characters.
Text rule_line(const Session& s);
// CR LF, bright yellow, "#  Issue ... Date ... For"; and bright yellow, "#  Question
// ... Votes  %".
Text issue_heading(const Session& s);
Text question_heading(const Session& s);
// A booth file in board_dir read whole, file_name left naming it; false
// (with the board's error number in *error) when it cannot be read.
bool read_booth_file(Session& s, const char* name, std::vector<Text>& lines, int* error = nullptr);
// Rewrites a booth file in board_dir whole, in one step; false when the
// error trap resumed after a failure.
bool write_booth_file(Session& s, const char* name, const std::vector<Text>& lines);

// ---- the program ------------------------------------------------------------

// The program body: wires the sysop keys, then loops on the booth prompt.
[[noreturn]] void run_ballots_program(Session& s, Booth& b);
// One pass from the loop top: the prompt (with the menu as often as asked
// for) and one command. Returns at the loop top.
void run_booth_once(Session& s, Booth& b);
void booth_loop_top(Session& s, Booth& b);
// One command key as read at the prompt; false when the key is not a
// command here (the invalid-command text is shown, and the prompt comes
// back without a return to the loop top).
bool run_booth_command(Session& s, Booth& b, const Text& key);
void show_booth_menu(Session& s);

// The issue list (show_statistics in; issues_shown, the booth file in the
// editor buffer, output_aborted out).
void list_ballot_issues(Session& s, Booth& b);
void show_voting_statistics(Session& s, Booth& b);

// ---- voting -----------------------------------------------------------------

void vote_on_issue(Session& s, Booth& b);

// ---- sysop commands ---------------------------------------------------------

void show_disk_directory(Session& s);
void load_booth_file(Session& s);
void adjust_vote_file(Session& s);

}  // namespace tw
