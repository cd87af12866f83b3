// Flirting with the waitress or waiter, once a day: the outcome depends on
// the charm alone.
#pragma once

#include <string_view>

#include "vmoth/visit.h"

namespace vmoth {

// Refused once the day's flirt is used up; else the flirt menu and, unless
// an event interrupts or the key offers nothing, one flirt; the day's flirt
// is used up once an outcome was shown.
void flirt_menu(Visit& visit);

// One flirt of choice 1..6 ("1".."6"), with the waitress's or waiter's
// object pronoun: a smile at a charm of at least 10 x choice + 10, else a
// slap. Ends before the pause.
void flirt(Visit& visit, std::string_view choice, std::string_view pronoun);

}  // namespace vmoth
