// The bar counter: drinks, information, bribes and the way to a date.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// Clears the screen and runs the bar counter until the player stands up
// (S); the deadly drink ends the visit instead. Every action, a date
// included, comes back here and the counter is drawn again.
void bar_counter(Visit& visit);

// Clears the screen and draws the bar counter with its prompt.
void draw_bar_counter(Visit& visit);

}  // namespace vmoth
