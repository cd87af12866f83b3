#include "vmoth/events/events.h"

namespace vmoth {

void special_event_check(Visit& visit, std::string_view, int) { visit.event_flag = 0; }

}  // namespace vmoth
