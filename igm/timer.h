// The caller's time: minutes left counted down by the clock, the two
// time-outs, and the status line on row 25 of the local screen.
#pragma once

#include <cstdint>
#include <string>

namespace igm {

class Door;

// The time budget: minutes left counted down by the clock, and what the
// status line shows now.
struct TimerState {
  int mark_minute = 0;
  int end_minute = 0;
  int16_t value_after_update = 0;
  bool have_mark = false;
  int16_t last_shown = 0;
  bool shown_once = false;
  std::string last_status_text;
};

// Recomputes minutes left from the clock; a change made from outside (the
// sysop keys) takes a new end mark first.
void minutes_left_update(Door& door);

// Redraws row 25 when what it shows has changed.
void status_line(Door& door);

// The debug form's text.
std::string debug_status_text(Door& door);

enum class TimeOut {
  kTimeExpired,  // the minutes of the visit are used up
  kKeyboard,     // nobody typed for the keyboard time-out
};

// Saves and ends the run, saying which time ran out.
[[noreturn]] void time_out_stop(Door& door, TimeOut kind);

}  // namespace igm
