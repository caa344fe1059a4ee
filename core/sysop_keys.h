// Sysop function keys, chat and access change.
//
// The key waits pass every local F1-F10 to handle_sysop_key (through the
// Session's sysop_key seam): F1 chat, F2 end of chat, F3 sysop menu, F7
// access change for this call, F9 orderly end of the call, F10 end of the
// session at once. F4, F5, F6 and F8 do nothing.
#pragma once

#include "core/session.h"

namespace tw {

constexpr int SCAN_F2 = 60;
constexpr int SCAN_F3 = 61;
constexpr int SCAN_F7 = 65;
constexpr int SCAN_F9 = 67;

void handle_sysop_key(Session& s, int scan);
void run_sysop_chat(Session& s);
// At a menu prompt: the chat the sysop asked for with F1 during one-key
// input (sysop_chat), which it clears as the chat starts. true when a chat
// ran; the key read is then no choice.
bool run_requested_chat(Session& s);
void change_caller_access(Session& s);
void show_access_denied(Session& s);
void show_sysop_only(Session& s);

// Who is on line. The sysop is whoever came in through the sysop key of
// the waiting screen (the flag is set there only), never merely a caller
// carrying the sysop's name. The guest is the record whose name equals
// guest_name without regard to case.
bool is_sysop_session(const Session& s);
// The caller on line bears the sysop's name: mailbox 0000, every private
// upload, and the sysop's rights over messages (dates in the alias base,
// any thread's delete). The sysop's own session bears his name too.
bool caller_is_sysop(const Session& s);

// Who may drive the sysop menu and the sysop tools from the caller's line:
// the sysop's own session (or a local one), or a caller holding the
// sysop's right. For anyone else the sysop drives them at the local
// keyboard while the caller waits: keep_sysop_tool_local, called as the
// menu or tool starts, shuts the line (Session::line_shut) for the rest
// of the program, so that no record, password or private upload reaches
// the caller and the caller's keys choose nothing.
bool line_may_drive_sysop_tools(const Session& s);
void keep_sysop_tool_local(Session& s);
// In a sysop menu or tool, shuts or opens the line again after the
// caller's access changed (F7, a pending access change taken up).
void recheck_sysop_tool_line(Session& s);
bool is_guest_name(const Session& s, const Text& name);
bool is_guest_caller(const Session& s);

}  // namespace tw
