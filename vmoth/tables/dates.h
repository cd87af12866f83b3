// The dates the bartender arranges: seven for each sex, one a day; a
// dinner in clean mode, a night in a back room otherwise.
#pragma once

#include <cstdint>

#include "vmoth/visit.h"

namespace vmoth {

// Which way a date moves the player's charm.
enum class Direction { kDown, kUp };

// The bar counter's G: refused once the day's date is used, else the date
// menu. Returns to the bar counter either way.
void get_a_date(Visit& visit);

// The list of the day's dates and one choice. Any listed choice uses up
// the day's date, one the player cannot pay for too; an event or another
// key leaves it unused.
void date_menu(Visit& visit);

// The outcomes of a date the player chose: with clean mode on, and off.
// Each refuses a price above the gold in hand.
void date_dinner(Visit& visit, int32_t price, int32_t amount, Direction direction);
void date_night(Visit& visit, int32_t price, int32_t amount, Direction direction);

}  // namespace vmoth
