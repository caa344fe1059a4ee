// Names for the numbered elements of the session state's lists, as
// core/config_items.h names the configuration: each indexes its list
// directly (st.status_values[StatusLine::PostsToday]).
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

}  // namespace tw
