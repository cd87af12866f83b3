// The brawl: a chain of opponents from VMOTHF.DAT, things to pick up from
// vmothw.dat, rewards, and death.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// The main menu's B: three brawls a day. Returns to the main menu unless
// the player dies.
void start_brawl_from_menu(Visit& visit);

// One whole brawl; with visit.event_brawl_flag at 1 it starts at the first
// opponent, without the opening and the bartender's refusal. Its draws
// come from the visit's chance; the gold and experience rewards draw from
// the door's source itself, as the kit's gold table does.
void brawl(Visit& visit);

}  // namespace vmoth
