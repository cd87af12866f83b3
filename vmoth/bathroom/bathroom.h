// The bathroom: hit points once a day, and the wall of writing.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// Clears the screen and runs the bathroom until the player leaves.
void bathroom(Visit& visit);

}  // namespace vmoth
