// The bar counter's three purchases; each returns to the counter, which
// then draws itself again.
#pragma once

#include "vmoth/visit.h"

namespace vmoth::bar {

// O: one of seven drinks, five a day. The seventh ends the visit.
void order_drink(Visit& visit);

// A: one of six pieces of information, once a day.
void buy_information(Visit& visit);

// B: whatever the player slips the bartender; no daily limit.
void bribe_bartender(Visit& visit);

}  // namespace vmoth::bar
