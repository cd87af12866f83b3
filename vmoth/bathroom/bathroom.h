// The bathroom: hit points once a day, and the wall of writing.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// Shows the bathroom and handles its choices until the player leaves.
void bathroom(Visit& visit);

// The G choice: once a day 5 hit points, unless a special event comes
// first (the day's use is gone then all the same).
void use_bathroom(Visit& visit);

// The wall between its two rules.
void show_wall(Visit& visit);

// Asks for a text; unless it is empty or a single blank, writes it on the
// wall under the player's name (cut to 70 characters).
void add_wall_line(Visit& visit);

}  // namespace vmoth
