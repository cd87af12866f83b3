// The madman: one dose a day, headache medicine in clean mode and pills
// otherwise; one of the three is bad.
#pragma once

#include "vmoth/backtables/table_screen.h"
#include "vmoth/visit.h"

namespace vmoth {

// The madman's table until the player stands up (S).
void madman_table(Visit& visit);

}  // namespace vmoth
