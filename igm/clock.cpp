/*
 * Reads wall time for dates and the time of day, but measures and waits out deadlines on the
 * monotonic clock, so a change of the system's time moves no deadline.
 */
#include "igm/clock.h"

#include <poll.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <vector>

namespace igm {

float seconds_since_midnight(const LocalTime& t) {
  const double exact = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
  // Rounded down to a whole tick: 1.000 s is 18.2 ticks, kept as 18, which gives about 0.9887 s.
  const double ticks = std::floor(exact * kTicksPerSecond);
  return static_cast<float>(ticks / kTicksPerSecond);
}

LocalTime SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  // tm_sec can be 60 in a leap second; it is held at 59.
  t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return t;
}

void SystemClock::sleep_ms(int ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  // A signal leaves the unslept remainder in `left`, so the next turn sleeps only that.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

int64_t SystemClock::steady_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

void SystemClock::sleep_until_ns(int64_t ns) {
  const timespec until{static_cast<time_t>(ns / 1'000'000'000),
                       static_cast<long>(ns % 1'000'000'000)};
  // Returns the error itself, not through errno; the deadline is absolute, so a retry needs no
  // remainder.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void SystemClock::wait_readable(std::span<const int> fds, int timeout_ms) {
  std::vector<pollfd> set;
  for (int fd : fds) {
    // With no descriptor left, poll simply sleeps out the timeout.
    if (fd >= 0) set.push_back(pollfd{fd, POLLIN, 0});
  }
  // A signal (the caller's hang-up) cuts the wait short; the caller of the
  // wait checks the carrier next, so there is nothing to resume.
  poll(set.data(), set.size(), timeout_ms);
}

}  // namespace igm
