// The back tables: the priest, the three trainers and the madman.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// The table choice, then the chosen table until the player leaves it;
// returns to the table service. Any key but 1 to 5 leaves at once.
void back_tables(Visit& visit);

}  // namespace vmoth
