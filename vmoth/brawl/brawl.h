// The brawl: a chain of opponents from VMOTHF.DAT, things to pick up from
// vmothw.dat, rewards, and death.
#pragma once

#include <cstdint>
#include <functional>

#include "vmoth/visit.h"

namespace vmoth {

// The main menu's B: three brawls a day. Returns to the main menu unless
// the player dies.
void start_brawl_from_menu(Visit& visit);

// One whole brawl; with visit.event_brawl_flag at 1 it starts at the first
// opponent, without the opening and the bartender's refusal.
void brawl(Visit& visit);

// Where the brawl's uniform draws "from low to high" (inclusive) come from:
// random_integer on the door's source unless a test fixes them. The gold and
// experience rewards always draw from the door's source.
using BrawlDraw = std::function<int32_t(int32_t low, int32_t high)>;
void start_brawl_from_menu(Visit& visit, const BrawlDraw& draw);
void brawl(Visit& visit, const BrawlDraw& draw);

}  // namespace vmoth
