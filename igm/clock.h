// The clock: time of day, date and sleeping behind one interface, so that
// tests can run a whole visit without waiting for real time.
#pragma once

#include <cstdint>
#include <span>

namespace igm {

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month and day are 1-based
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
};

// The PC's timer ticks 1193180 / 65536 times a second (about 18.2).
inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;

class Clock {
 public:
  virtual ~Clock() = default;

  virtual LocalTime now() = 0;

  // Blocks for the given time.
  virtual void sleep_ms(int ms) = 0;

  // Steady time, in nanoseconds from an arbitrary start; it never jumps
  // with the time of day. A wait counted from a moment before some work
  // then ends when it would have without the work.
  virtual int64_t steady_ns() = 0;
  // Blocks until steady time reaches `ns`; returns at once when it has.
  virtual void sleep_until_ns(int64_t ns) = 0;

  // Blocks until one of the descriptors is readable (or has hung up), or
  // the timeout has passed. Returns at once when `fds` holds a descriptor
  // that is already readable. Descriptors below 0 are ignored.
  virtual void wait_readable(std::span<const int> fds, int timeout_ms) = 0;
};

// Seconds since midnight, advancing in whole ticks of the PC timer, as
// single precision: the value the random source re-seeds from.
float seconds_since_midnight(const LocalTime& t);

// Minutes since midnight (hours * 60 + minutes); seconds are ignored.
inline int clock_minute(const LocalTime& t) { return t.hour * 60 + t.minute; }

// The real clock: local time of the system, poll(2) for waiting.
class SystemClock final : public Clock {
 public:
  LocalTime now() override;
  void sleep_ms(int ms) override;
  int64_t steady_ns() override;
  void sleep_until_ns(int64_t ns) override;
  void wait_readable(std::span<const int> fds, int timeout_ms) override;
};

}  // namespace igm
