// Where a visit's chance comes from: a uniform draw in a range, and the
// special event check. Every attraction asks the visit's one source, so
// that a test can script all of a visit's chance in one place.
#pragma once

#include <cstdint>
#include <string_view>

namespace igm {
class Door;
}

namespace vmoth {

struct Visit;

class Chance {
 public:
  virtual ~Chance() = default;
  // A uniform integer from low to high inclusive.
  virtual int32_t draw(int32_t low, int32_t high) = 0;
  // With `chance` percent, while today's allowance lasts, one of the
  // special events; sets visit.event_flag to 1 when an event took place,
  // else 0.
  virtual void event_check(Visit& visit, std::string_view lead_in, int chance) = 0;
};

// The door's random source, re-seeded from the time of day before every
// draw, and the event check that draws from it.
class DoorChance final : public Chance {
 public:
  explicit DoorChance(igm::Door& door) : door_(door) {}
  int32_t draw(int32_t low, int32_t high) override;
  void event_check(Visit& visit, std::string_view lead_in, int chance) override;

 private:
  igm::Door& door_;
};

}  // namespace vmoth
