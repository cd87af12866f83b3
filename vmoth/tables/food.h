// The tables' food: one meal a day from six dishes, each of which may make
// the player sick.
#pragma once

#include <cstdint>

#include "vmoth/visit.h"

namespace vmoth {

// The day's meal: refused once it was had, else the food menu and one
// order. The sickness draw, 1..100, is drawn once the
// order is not interrupted, whatever key was pressed.
void order_food(Visit& visit);

// A draw of 1 to `chance` makes the player sick: the price is paid, the
// meal counted, the hit points fall to 1 and the news hears of it; returns
// 1 then. A higher draw changes nothing and returns 0.
int food_poisoning_check(Visit& visit, int32_t draw, int chance, int32_t price);

}  // namespace vmoth
