// The run's one random source: a 24-bit linear congruential generator
// whose re-seed mixes a number into the state without discarding it.
#pragma once

#include <cstdint>

namespace igm {

class Random {
 public:
  static constexpr uint32_t kStartState = 0x050000;

  // The next value r, 0 <= r < 1, exact in single precision.
  float draw();

  // Bits 8-23 of the state become the XOR of the two high 16-bit words of
  // `x` as an IEEE double; bits 0-7 stay.
  void reseed(double x);

  uint32_t state() const { return state_; }
  void set_state(uint32_t s) { state_ = s & 0xFFFFFF; }

 private:
  uint32_t state_ = kStartState;
};

}  // namespace igm
