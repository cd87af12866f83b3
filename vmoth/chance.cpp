/*
 * Forwards draws and event checks to shared helpers; the only state held is the door reference.
 */
#include "vmoth/chance.h"

#include "vmoth/events/events.h"
#include "vmoth/helpers.h"

namespace vmoth {

int32_t DoorChance::draw(int32_t low, int32_t high) { return random_integer(door_, low, high); }

void DoorChance::event_check(Visit& visit, std::string_view lead_in, int chance) {
  drawn_event_check(visit, lead_in, chance);
}

}  // namespace vmoth
