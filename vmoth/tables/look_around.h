// Looking around the room: gold once per visit, announced in the news.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

void look_around(Visit& visit);

}  // namespace vmoth
