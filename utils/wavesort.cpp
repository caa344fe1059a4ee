#include "utils/wavesort.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/board_files.h"
#include "platform/error_log.h"
#include "utils/key_sort.h"
#include "utils/text_screen.h"

namespace tw::utils {
namespace {

constexpr const char* USER_FILE = "USERFILE.DAT";
constexpr const char* KEY_FILE = "USERFILE.KEY";

// A copy TARNWAVE restores a lost user file from: a file holding at least
// one whole record. An empty or cut-off copy brings nothing back.
bool restorable_copy(const char* name) {
  const files::FileStatus info = files::file_status(name);
  return info.kind == files::FileStatus::Regular && info.size >= USER_RECORD_BYTES;
}
constexpr const char* SORT_FLAG = "SORTUF.FLG";
constexpr const char* PROGRAM_NAME = "WAVESORT";
constexpr int ERR_FIELD_OVERFLOW = 50;  // a record too long for its length

// The counters are redrawn every so many records (and at the last one):
// a terminal that redraws a number per record is slower than the sort.
constexpr std::uint32_t COUNTER_STEP = 1024;
constexpr std::size_t PREFETCH_BYTES = 16 * USER_RECORD_BYTES;
// With 512-byte records a window is 2048 * 512 bytes = 1 MiB. It must stay a multiple of both the
// page size, which mmap() demands of its offset, and the record size, so that no record straddles
// two windows.
constexpr std::uint64_t READ_WINDOW_BYTES = std::uint64_t{2048} * USER_RECORD_BYTES;
constexpr int FIRST_REPORT_ROW = 14;
constexpr int LAST_REPORT_ROW = 22;
constexpr double CUT_NOTICE_SECONDS = 3;
constexpr double FAILURE_NOTICE_SECONDS = 5;
constexpr int ERR_INTERNAL = 51;

void draw_double_box(TextScreen& s) {
  constexpr int left = 20, right = 60, top = 2, bottom = 12;
  // 60 - 20 - 1 = 39 bytes, one per screen column, so the corners land in columns 20 and 60.
  const std::string rule(right - left - 1, '\xCD');
  s.clear();
  // Has to follow clear(), which resets the text attributes.
  s.colour(LIGHT_BLUE);
  s.at(top, left);
  s.text("\xC9" + rule + "\xBB");
  for (int row = top + 1; row < bottom; ++row) {
    s.at(row, left);
    s.text("\xBA");
    s.at(row, right);
    s.text("\xBA");
  }
  s.at(bottom, left);
  s.text("\xC8" + rule + "\xBC");
  s.at(top + 1, left + 1);
  s.colour(LIGHT_CYAN);
}

// A title of 33 bytes starts in column (81 - 33) / 2 = 24. Light cyan is left set for whatever is
// written next.
void show_centred(TextScreen& s, int row, std::string_view text) {
  // (80 - length) / 2, a half rounded up
  s.at(row, static_cast<int>(81 - text.size()) / 2);
  s.colour(YELLOW);
  s.text(text);
  s.colour(LIGHT_CYAN);
}

void show_value(TextScreen& s, int row, int column, std::string_view value) {
  s.at(row, column);
  s.text(value);
  s.flush();
}

// PRINT USING "##.##"
std::string seconds_field(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.2f", seconds);
  std::string field = text;
  // As PRINT USING does, a value too wide for the field gets a leading "%": 7.5 gives " 7.50", but
  // 123.456 gives "123.46", six characters, and so "%123.46".
  return field.size() > 5 ? "%" + field : field;
}

class SortRun {
 public:
  SortRun(Console& console, Clock& clock) : screen_(console), clock_(clock) {}

  int run() {
    draw_frame();
    if (!read_user_file()) return fail_kept_flag();
    report_cut_names();
    sort_names();
    if (!write_key_file()) return fail_kept_flag();
    // The flag goes last: if the run dies before this point, the flag is still there and asks for
    // another sort.
    int err = files::remove_file(SORT_FLAG);
    if (err != 0 && err != 53) {  // a missing flag (started by hand) is nothing to remove
      report("SORTUF.FLG cannot be removed (error" + number_as_printed(err) + ").");
      error_ = err;
      return fail_kept_flag();
    }
    if (!table_.cut_names().empty() && screen_.console().readable_fd() >= 0) {
      screen_.flush();
      clock_.sleep(CUT_NOTICE_SECONDS);  // let the sysop see what was cut
    }
    return finish(0);
  }

 private:
  void draw_frame() {
    screen_.colour(LIGHT_CYAN);
    screen_.hide_cursor();
    draw_double_box(screen_);  // clears the screen first
    show_centred(screen_, 4, " SORTING TARN WAVE USER KEY FILE ");
    static constexpr const char* labels[] = {"Userfiles to Read :", "Userfiles Read    :",
                                             "Sorting           :", "Sort Time         :",
                                             "Writing File #    :"};
    // Labels are 19 characters from column 28, so they end in column 46 and values start in 47. "
    // No" fills columns 47 to 49, which is why sort_names() writes its "Yes" at 48.
    for (int i = 0; i < 5; ++i) {
      screen_.at(6 + i, 28);
      screen_.text(labels[i]);
      if (i == 2) {
        screen_.colour(LIGHT_GREEN);
        screen_.text(" No");
        screen_.colour(LIGHT_CYAN);
      }
    }
    screen_.colour(LIGHT_GREEN);
    screen_.flush();
  }

  bool read_user_file() {
    files::MappedReader file;
    int err = file.open(USER_FILE, false);
    if (err == ENOENT && (restorable_copy("UFORIG.DAT") || restorable_copy("UF2.DAT"))) {
      // A user file lost between two renames is restored by TARNWAVE from
      // its copy: never sorted here as an empty one.
      report("USERFILE.DAT is missing beside UFORIG.DAT or UF2.DAT.");
      error_ = 53;
      return false;
    }
    // As the board's random-access open does: a missing user file is an
    // empty one, and the key file comes out empty.
    if (err == ENOENT) err = file.open(USER_FILE, true);
    if (err != 0) return read_failed(err);
    const std::uint32_t n = user_record_count(file.size());
    show_value(screen_, 6, 47, number_as_printed(n));

    table_.reserve(n);
    // Mapped a window at a time: only the first line of each record is
    // touched, nothing is copied, and the mapping never grows with the file.
    const std::uint64_t bytes = file.size();
    for (std::uint64_t window = 0; table_.size() < n; window += READ_WINDOW_BYTES) {
      const auto length = static_cast<std::size_t>(std::min(READ_WINDOW_BYTES, bytes - window));
      std::string_view mapped;
      err = file.map(window, length, mapped);
      if (err != 0) return read_failed(err);
      const char* data = mapped.data();
      for (std::size_t at = 0; at < length && table_.size() < n; at += USER_RECORD_BYTES) {
        if (at + PREFETCH_BYTES < length) __builtin_prefetch(data + at + PREFETCH_BYTES);
        table_.add_record({data + at, std::min<std::size_t>(USER_RECORD_BYTES, length - at)});
        count_up(7, table_.size(), n);
      }
    }
    return true;
  }

  bool read_failed(int err) {
    report(std::string("USERFILE.DAT cannot be read: ") + std::strerror(err));
    error_ = files::board_error_from_errno(err);
    return false;
  }

  void count_up(int row, std::uint32_t i, std::uint32_t n) {
    if (i % COUNTER_STEP == 0 || i == n) show_value(screen_, row, 47, number_as_printed(i));
  }

  void report_cut_names() {
    const auto& cut = table_.cut_names();
    std::string log;
    for (const CutName& c : cut) log += error_log_line(clock_.wall(), ERR_FIELD_OVERFLOW, c.full_name, PROGRAM_NAME);
    if (!log.empty() && files::append("ERROR.LOG", log) != 0)
      report("ERROR.LOG cannot be written.");
    for (std::size_t i = 0; i < cut.size(); ++i) {
      if (report_row_ == LAST_REPORT_ROW && cut.size() - i > 1) {
        report(number_as_printed(static_cast<long long>(cut.size() - i)).substr(1) +
               " more names cut to fit USERFILE.KEY (see ERROR.LOG).");
        break;
      }
      report("User #" + number_as_printed(cut[i].record_number) +
             " name cut to fit USERFILE.KEY: " + std::string(table_.name(cut[i].record_number)));
    }
  }

  void sort_names() {
    show_value(screen_, 8, 48, "Yes");
    double started = clock_.monotonic();
    // The time shown covers building the key file's bytes as well as the sorting.
    key_bytes_ = key_file_bytes(table_);
    double elapsed = clock_.monotonic() - started;
    show_value(screen_, 8, 48, "No ");
    show_value(screen_, 9, 47, seconds_field(elapsed));
  }

  bool write_key_file() {
    const std::uint32_t n = table_.size();
    // One rename replaces the old key file: a crash never leaves it short.
    int err = files::write_atomic(KEY_FILE, key_bytes_);
    if (err != 0) {
      report("USERFILE.KEY cannot be written (error" + number_as_printed(err) + ").");
      error_ = err;
      return false;
    }
    // Passing n twice makes count_up() draw at once, whatever the step; with no records the field
    // stays blank.
    if (n > 0) count_up(10, n, n);
    return true;
  }

  int fail_kept_flag() {
    report("USERFILE.KEY is not rebuilt; SORTUF.FLG is kept.");
    report("The board goes on with the old key file; the next start sorts again.");
    if (files::append("ERROR.LOG", error_log_line(clock_.wall(), error_ ? error_ : ERR_INTERNAL, "USERFILE.KEY", PROGRAM_NAME)) != 0)
      report("ERROR.LOG cannot be written.");
    if (screen_.console().readable_fd() >= 0) {
      screen_.flush();
      clock_.sleep(FAILURE_NOTICE_SECONDS);  // let the sysop read why
    }
    return finish(1);
  }

  void report(const std::string& line) {
    screen_.at(report_row_, 1);
    screen_.colour(YELLOW);
    screen_.text(line);
    screen_.colour(LIGHT_GREEN);
    screen_.flush();
    // The row stops at 23, one past LAST_REPORT_ROW, which leaves row 24 to finish().
    if (report_row_ <= LAST_REPORT_ROW) ++report_row_;
  }

  // Undoes what draw_frame() and the colours did to the terminal: attributes reset, cursor visible
  // again.
  int finish(int status) {
    screen_.at(24, 1);
    screen_.text("\x1b[0m");
    screen_.show_cursor();
    screen_.flush();
    return status;
  }

  TextScreen screen_;
  Clock& clock_;
  KeyTable table_;
  std::string key_bytes_;
  int error_ = 0;  // the board's number of the failure
  int report_row_ = FIRST_REPORT_ROW;
};

}  // namespace

int run_wavesort(Console& console, Clock& clock) { return SortRun(console, clock).run(); }

}  // namespace tw::utils
