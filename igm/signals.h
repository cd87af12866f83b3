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

// Tests only: lowers the flag again.
void reset_hangup_flag();

}  // namespace igm
