// The warrior, the thief and the wizard: one lesson a day between them, a
// guess at the real one of three things, a skill point for a right guess.
#pragma once

#include "vmoth/backtables/table_screen.h"
#include "vmoth/visit.h"

namespace vmoth {

enum class Trainer { kWarrior, kThief, kWizard };

// The trainer's table until the player stands up (S).
void trainer_table(Visit& visit, Trainer trainer);

}  // namespace vmoth
