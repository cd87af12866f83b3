// The stats screen: the player's standing as LORD keeps it.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

void stats_screen(Visit& visit);

}  // namespace vmoth
