// The bar counter: drinks, information, bribes and the way to a date.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// Clears the screen and runs the bar counter until the player stands up; the deadly drink ends the visit instead.
void bar_counter(Visit& visit);

}  // namespace vmoth
