// Sysop function keys, chat and access change.
#pragma once

#include "core/session.h"

namespace tw {

void handle_sysop_key(Session& s, int scan);
void run_sysop_chat(Session& s);
void change_caller_access(Session& s);
void show_access_denied(Session& s);
void show_sysop_only(Session& s);

}  // namespace tw
