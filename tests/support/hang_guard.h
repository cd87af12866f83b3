// For a test of code that must never block: should it block all the same,
// the alarm's default action ends the test's process, a failure, instead of
// leaving it hanging until the runner's time-out. A passing test never
// meets the alarm.
#pragma once

#include <unistd.h>

#include <csignal>

namespace testing_support {

class HangGuard {
 public:
  explicit HangGuard(unsigned seconds = 20) {
    std::signal(SIGALRM, SIG_DFL);
    alarm(seconds);
  }
  ~HangGuard() { alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

}  // namespace testing_support
