// The bar's bank: six kinds of goods kept in the daily record, and its totals.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// Runs the bank on a cleared screen until the player leaves.
void bank(Visit& visit);

}  // namespace vmoth
