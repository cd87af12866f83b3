// Makes the special event check come out as a test wants: its first draw
// (whether an event happens) and its second (which event), by choosing the
// low byte of the random source that the clock's re-seed leaves alone.
#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>

#include "igm/clock.h"
#include "igm/random.h"
#include "tests/support/fakes.h"

namespace testing_support {

struct DrawRange {
  int32_t low, high;
  bool holds(int32_t v) const { return low <= v && v <= high; }
};

// The check made `after_ms` from now draws its first number in `first` and
// then an event numbered in `event`. The clock may be moved on by whole
// ticks to find such a draw. False when none was found.
inline bool plan_event_check(FakeClock& clock, igm::Random& random, int after_ms, DrawRange first,
                             DrawRange event) {
  auto draw = [](igm::Random& r, float seconds, int32_t high) {
    r.reseed(seconds);
    return static_cast<int32_t>(std::floor(static_cast<double>(high) * r.draw() + 1.0));
  };
  for (int tick = 0; tick < 2000; ++tick, clock.advance_ms(55)) {
    clock.advance_ms(after_ms);
    const float seconds = igm::seconds_since_midnight(clock.now());
    clock.advance_ms(-after_ms);
    for (uint32_t low = 0; low < 256; ++low) {
      igm::Random r;
      r.set_state(low);
      if (!first.holds(draw(r, seconds, 1000))) continue;
      if (!event.holds(draw(r, seconds, 200))) continue;
      random.set_state(low);
      return true;
    }
  }
  return false;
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
