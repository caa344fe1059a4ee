// Names for the numbered elements of the session state's lists, as
// core/config_items.h names the configuration: each indexes its list
// directly (st.status_values[StatusLine::PostsToday],
// st.caller_lines[UserLine::City]).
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

// The lines of a user record (USERFILE.DAT, SYSOPUF.DAT): line k is
// caller_lines[k] and work_record[k] (lines 1-27), and its label and
// lengths user_field_labels[k], user_field_min[k], user_field_max[k].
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
  };
};

}  // namespace tw
