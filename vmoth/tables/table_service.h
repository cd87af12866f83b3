// The tables: food, flirting with the waitress or waiter, black jack, and the way to the back
// tables.
#pragma once

#include <cstdint>
#include <functional>

#include "vmoth/blackjack/cards.h"
#include "vmoth/visit.h"

namespace vmoth {

// Where the table service's chance comes from: the door's random source
// unless a test fixes it.
struct TableDraws {
  std::function<int32_t()> meal;  // a meal's sickness draw, 1..100
  blackjack::CardDraw cards;      // black jack's card numbers, 1..52
};

// Clears the screen and runs the table service until the player leaves for
// the main bar.
void table_service(Visit& visit);
void table_service(Visit& visit, const TableDraws& draws);

}  // namespace vmoth
