// Names for the numbered elements of the session state's lists, as
// core/config_items.h names the configuration: each indexes its list
// directly (st.status_values[StatusLine::PostsToday],
// st.caller_lines[UserLine::City]); colour(s, Colour::BrightCyan), or
// bright_cyan(s) in output code (core/output.h), picks an element of the
// colour table.
#pragma once

namespace tw {

// The lines of STATUS.LOG: line k is status_texts[k], status_values[k]
// (lines 5-12) and its label stat_labels[k].
struct StatusLine {
  enum : int {
    StatsDate = 1,
    LastCaller,
    LastCallerLogoff,
    LastCallerMinutes,
    CallsTotal,
    CallsToday,
    PostsToday,
    ReadsToday,
    UploadsToday,
    DownloadsToday,
    MinutesToday,
    NewUsersToday,
  };
};

// The lines of a user record (USERFILE.DAT, SYSOPUF.DAT), as
// rec.line(UserLine::City): line k is caller_lines[k] and work_record[k]
// (lines 1-27), and its label and lengths user_field_labels[k],
// user_field_min[k], user_field_max[k].
struct UserLine {
  enum : int {
    UserName = 1,
    Address,
    City,
    State,
    ApplicationField5,
    AreaCode,
    PhoneNumber,
    Password,
    MessageLevel,
    TransferLevel,
    DownloadRatio,
    LastCallDate,
    CallCount,
    PostCount,
    ReadCount,
    UploadBytes,
    DownloadBytes,
    DailyMinutesUsed,
    AutoPauseChoice,
    DefaultProtocol,
    DailyTimeLimit,
    FirstCallDate,
    ApplicationField23,
    ComputerType,
    // 25-27 are kept as they come; the session carries lines 1-27.
    LastHeadLine = 27,
  };
  // The line of the highest message read in message base b (1-10):
  // last_read[b], last_read_lines[b], work_record_tail[b].
  static constexpr int last_read(int base) { return LastHeadLine + base; }
};

// The lines of a transfer record (XFERFILE.DAT), as
// rec.line(TransferLine::FileName): line k is transfer_lines[k], and its
// label and lengths transfer_field_labels[k], transfer_field_min[k],
// transfer_field_max[k]. Description1 may begin with the private or held
// mark.
struct TransferLine {
  enum : int {
    FileName = 1,
    FileBytes,
    UploadDate,
    Uploader,
    DownloadCount,
    Description1,
    Description2,
    Description3,
  };
};

// The elements of the colour table (colours): the bright colours on black
// at 0-7, the same colours at normal intensity at 10-17; 8, 9 and 18 are
// always empty, and every element is empty for a caller without ANSI.
enum class Colour : int {
  BrightBlack = 0,
  BrightRed,
  BrightGreen,
  BrightYellow,
  BrightBlue,
  BrightMagenta,
  BrightCyan,
  BrightWhite,
  NormalBlack = 10,
  NormalRed,
  NormalGreen,
  NormalYellow,
  NormalBlue,
  NormalMagenta,
  NormalCyan,
  NormalWhite,
};

}  // namespace tw
