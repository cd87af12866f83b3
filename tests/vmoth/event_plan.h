// A test of an attraction's check, through the real check: the next
// special event check draws `first_draw` (1-1000: whether an event comes at
// the check's chance) and then, unless `number` is 0, event `number`.
#pragma once

#include <cstdint>
#include <ostream>

#include "tests/support/chance.h"

namespace testing_support {

inline void plan_event_check(ScriptedChance& chance, int32_t first_draw, int number) {
  chance.real_checks += 1;
  chance.values.push_back(first_draw);
  if (number != 0) chance.values.push_back(number);
}

// A row of a test of a check's chance: the first draw, and whether it is
// an event.
struct EventDraw {
  const char* name;
  int32_t first_draw;
  bool event;
};

inline void PrintTo(const EventDraw& e, std::ostream* os) { *os << e.name; }

}  // namespace testing_support
