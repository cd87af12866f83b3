// The events that ask the player something, each behind the check's
// common lead-in; every one returns before the closing pause.
#pragma once

#include <cstdint>
#include <string>

#include "vmoth/visit.h"

namespace vmoth::events {

// A one-key answer to an event. It is not the menus' key: the menu that
// was interrupted goes on to act on the key its player pressed, and must
// not take the answer to the event ("R" for "Return to the bar") as a
// choice of its own.
std::string event_answer(Visit& visit);

void punch_and_brawl(Visit& visit);      // 1-10; returns after the brawl
void wishing_well(Visit& visit);         // 11-20
void tripped(Visit& visit);              // 21-30
void new_love(Visit& visit);             // 31-40
void number_guessing_man(Visit& visit);  // 61-70
void mug_of_mixture(Visit& visit);       // 81-90

// The four tries at `secret` (1-50), won or lost; the money is settled.
// number_guessing_man draws the secret; tests pass their own.
void guessing_game(Visit& visit, int32_t secret);

}  // namespace vmoth::events
