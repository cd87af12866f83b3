// The bar's bank: six kinds of goods kept in the daily record, and its totals.
#pragma once

#include <array>
#include <cstdint>

#include "vmoth/visit.h"

namespace vmoth {

// Runs the bank on a cleared screen until the player leaves.
void bank(Visit& visit);

// For a day that could not be saved: the balances go back to `saved`, as
// the daily file still holds them, and the player record takes back what
// was deposited and gives up what was withdrawn since.
void undo_bank_moves(Visit& visit, const std::array<int16_t, 6>& saved);

}  // namespace vmoth
