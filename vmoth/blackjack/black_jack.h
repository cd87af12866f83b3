// The black jack tables: a simple game of 21 for gold against a dealer who
// draws to 15, with a five-card rule on both sides; every win pays even money.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// Stake, hand, outcome, again, until the player stakes 0 (or nothing) or an
// invalid amount; the caller then redraws its own screen. Only the gold in
// hand changes.
void play_black_jack(Visit& visit);

}  // namespace vmoth
