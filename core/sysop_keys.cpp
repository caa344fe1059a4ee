// Placeholder until the sysop keys land.
#include "core/sysop_keys.h"

namespace tw {

void handle_sysop_key(Session&, int) {}
void run_sysop_chat(Session&) {}
void change_caller_access(Session&) {}
void show_access_denied(Session&) {}
void show_sysop_only(Session&) {}

}  // namespace tw
