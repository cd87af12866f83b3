/*
 * Advances and re-seeds the generator, keeping its state within 24 bits.
 */
#include "igm/random.h"

#include <cstring>

namespace igm {

float Random::draw() {
  // Wrapping at 32 bits does no harm, as the mask keeps only the low 24.
  state_ = (state_ * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  return static_cast<float>(state_) / 16777216.0f;
}

void Random::reseed(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const uint32_t w1 = static_cast<uint32_t>(bits >> 32) & 0xFFFF;
  const uint32_t w2 = static_cast<uint32_t>(bits >> 48) & 0xFFFF;
  state_ = ((w1 ^ w2) << 8) | (state_ & 0xFF);
}

}  // namespace igm
