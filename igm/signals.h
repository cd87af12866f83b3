// The signals that end a visit. Under a BBS the caller's line can vanish
// at any moment, and a BBS or an init system stops a door with a signal:
// each must end the visit as a lost carrier does (the record saved, the
// line given back), between two statements, never kill the door outright.
// The handlers only record what came; the door acts on it.
#pragma once

#include <signal.h>

#include <string_view>

namespace igm {

// Installs handlers for SIGHUP and SIGPIPE, the line gone. Safe to call
// more than once.
void install_hangup_handlers();

// True once SIGHUP or SIGPIPE arrived.
bool hangup_signalled();

// While one lives, SIGTERM, SIGINT and SIGQUIT only record that they came;
// its end puts back what was there before.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_[3];
};

// The stop signal that came, when it came before any hang-up: 0 for none.
int stop_signal();

// A signal's name as the log gives it: "SIGTERM".
std::string_view signal_name(int sig);

// A descriptor that turns readable when a hang-up or stop signal arrives, for a wait
// to include: a wait that began just after the flag was looked at still
// ends at once. -1 before the handlers are installed.
int hangup_wake_fd();

// Tests only: forgets every signal that came.
void reset_hangup_flag();

}  // namespace igm
