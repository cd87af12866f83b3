// Hang-up signals. Under a BBS the caller's line can vanish at any moment;
// SIGHUP and SIGPIPE must then end the visit as a lost carrier (with the
// record saved), never kill the door outright.
#pragma once

namespace igm {

// Installs handlers for SIGHUP and SIGPIPE that only raise a flag. Safe to
// call more than once.
void install_hangup_handlers();

// True once SIGHUP or SIGPIPE arrived.
bool hangup_signalled();

// A descriptor that turns readable when one of them arrives, for a wait
// to include: a wait that began just after the flag was looked at still
// ends at once. -1 before the handlers are installed.
int hangup_wake_fd();

// Tests only: lowers the flag again.
void reset_hangup_flag();

}  // namespace igm
