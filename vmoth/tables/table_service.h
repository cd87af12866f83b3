// The tables: food, flirting with the waitress or waiter, black jack, and the way to the back
// tables.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// Clears the screen and runs the table service until the player leaves for
// the main bar.
void table_service(Visit& visit);

}  // namespace vmoth
