// The special events that can interrupt nearly every choice in the bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "vmoth/visit.h"

namespace vmoth {

// With `chance` percent, while today's allowance lasts, shows the lead-in
// and one of twenty events; sets visit.event_flag to 1 when an event took
// place, else 0. Event 1-10 runs a brawl, which can end the visit. The
// visit's chance decides: every attraction calls this.
void special_event_check(Visit& visit, std::string_view lead_in, int chance);

// The check itself, on two draws of the visit's chance: whether (1-1000,
// see event_happens) and which (1-200).
void drawn_event_check(Visit& visit, std::string_view lead_in, int chance);

// What the check does once it has drawn event `number`: counts it against
// the day, sets the event flag and runs it.
void special_event(Visit& visit, int number, std::string_view lead_in);

// The check's decision on its first draw (1-1000): the draw divided by 10,
// a half going to the even neighbour, must not exceed `chance`.
bool event_happens(int32_t first_draw, int chance);

// Shows `lead_in` and the event of `number` (1-200) as the check does once
// it has decided and drawn the number. Leaves the event flag and
// events_today alone. The check's own second half, and the seam by which
// tests force an event.
void run_event(Visit& visit, int number, std::string_view lead_in = {});

}  // namespace vmoth
