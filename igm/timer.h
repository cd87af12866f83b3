// The caller's time: minutes left counted down by the clock, the two
// time-outs, and the status line on row 25 of the local screen.
#pragma once

#include <string>

namespace igm {

class Door;

// Recomputes minutes left from the clock; a change made from outside (the
// sysop keys) takes a new end mark first.
void minutes_left_update(Door& door);

// Redraws row 25 when what it shows has changed.
void status_line(Door& door);

// The debug form's text.
std::string debug_status_text(Door& door);

// kind 1: time expired; kind 2: keyboard time-out. Saves and ends the run.
[[noreturn]] void time_out_stop(Door& door, int kind);

}  // namespace igm
