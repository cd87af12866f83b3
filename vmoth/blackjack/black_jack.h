// The black jack tables: a simple game of 21 for gold against a dealer who
// draws to 15, with a five-card rule on both sides; every win pays even money.
#pragma once

#include "vmoth/blackjack/cards.h"
#include "vmoth/visit.h"

namespace vmoth {

// Stake, hand, outcome, again, until the player stakes 0 (or nothing) or an
// invalid amount; the caller then redraws its own screen. Only the gold in
// hand changes.
void play_black_jack(Visit& visit);

// The same with the hands' card numbers drawn by `draw`.
void play_black_jack(Visit& visit, const blackjack::CardDraw& draw);

}  // namespace vmoth
