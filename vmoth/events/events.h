// The special events that can interrupt nearly every choice in the bar.
#pragma once

#include <string_view>

#include "vmoth/visit.h"

namespace vmoth {

// With `chance` percent, while today's allowance lasts, shows the lead-in
// and one of twenty events; sets visit.event_flag to 1 when an event took
// place, else 0. Event 1-10 runs a brawl, which can end the visit.
void special_event_check(Visit& visit, std::string_view lead_in, int chance);

}  // namespace vmoth
