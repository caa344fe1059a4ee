// Pieces that sending, forwarding and the archive share inside the mail
// library.
#pragma once

#include "core/session.h"

namespace tw {

// Asks for a user name (at most 25 characters, capitals at word starts);
// false when none was given. mail_recipient holds it trimmed and squeezed,
// `typed` the reply as typed.
bool ask_recipient_name(Session& s, const Text& question, Text& typed);
// The name as typed names the sysop: any leading part of the sysop's name
// (exact case), or the word "Sysop".
bool names_the_sysop(const Session& s, const Text& typed);
// Looks mail_recipient up in the key file and reads the record: on success
// mailbox_owner and mail_recipient (the stored name) are set, and
// name_was_partial tells whether the name given was shorter.
bool find_mail_recipient(Session& s);
// mail_recipient as the screens show it: a stored name comes from a record
// or a letter as the file holds it.
Text shown_recipient(const Session& s);
// Line 12 of the owner's record (SYSOPUF.DAT for 0000).
Text last_call_date(Session& s, int owner);
// "<name> last called on <date> and has N message(s)."
void show_last_call(Session& s, Colour name_colour);
// True (with the message) when the counted mailbox can take no letter.
bool refuse_full_mailbox(Session& s);
// The sending rule: a caller with access 0 writes only to the sysop.
bool sender_may_write(Session& s);

}  // namespace tw
