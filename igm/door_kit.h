// The door as the kit's own operations see it: the line, the console and
// the state of the run that the game never touches. Only the kit's files
// include this; the game works through what door.h shows.
#pragma once

#include <string>
#include <string_view>

#include "igm/door.h"

namespace igm {

class DoorKit {
 public:
  explicit DoorKit(Door& door) : door_(door) {}

  // True once start-up has finished: a stop then saves what it can.
  bool is_open() const { return door_.open_; }

  Console& console() { return *door_.console_; }
  Link& link() { return *door_.link_; }
  TimerState& timer() { return door_.timer_; }
  KeyDecoder& caller_keys() { return door_.caller_keys_; }
  CallerTerminal& caller_terminal() { return door_.caller_terminal_; }

  void present() { door_.present(); }
  void wait_for_input(int ms) { door_.wait_for_input(ms); }
  void send(std::string_view bytes) { door_.send(bytes); }
  void emit(std::string_view bytes) { door_.emit(bytes); }
  void check_carrier() { door_.check_carrier(); }
  void check_line_after_wait() { door_.check_line_after_wait(); }
  void reset_caller_modes() { door_.reset_caller_modes(); }
  void system_log(std::string_view message) { door_.system_log(message); }
  // A message that no error log took, for the sysop's terminal once the
  // door has given it back.
  void unlogged(std::string message) { door_.unlogged_.push_back(std::move(message)); }

  // Where the door's directories came from, for the messages.
  const NameOrigins& origins() const { return door_.origins_; }
  // A host path as the sysop can look it up: relative ones from the
  // current directory.
  std::string absolute(std::string_view host_path) { return door_.absolute(host_path); }

  // Names the file whose error stops the run: door exit does not try it
  // again.
  void set_stop_file(std::string_view host_path) { door_.stop_file_ = host_path; }

  // Start-up reads its files while the credit lines stand: an operation
  // that would wait or stop then throws instead, and start-up reads them
  // again after the credits' second.
  bool reading_ahead() const { return door_.reading_ahead_; }

  // The innermost of the kit's operations that is being tried again, or
  // nullptr (kept by Retry).
  Retry*& retry() { return door_.retry_; }

 private:
  Door& door_;
};

inline DoorKit kit(Door& door) { return DoorKit(door); }

// The error trap's waits in a row in the operation being tried again; 0
// when none is.
int waits_in_a_row(Door& door);

}  // namespace igm
