// Sequences seen before, by their bytes, and what each came to. Art sends
// a few hundred kinds of sequence over and over, a colour or a cursor
// move every few cells: one found by its bytes costs a few instructions,
// one read digit by digit dozens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace igm {

// What colour parameters do to the attribute: attr & keep | set. Any run
// of them but the inverse (7) comes to one of these.
struct SgrEffect {
  uint8_t keep = 0xFF, set = 0;

  uint8_t apply(uint8_t attr) const { return static_cast<uint8_t>((attr & keep) | set); }
  // This effect, then `next`.
  SgrEffect then(SgrEffect next) const {
    return {static_cast<uint8_t>(keep & next.keep),
            static_cast<uint8_t>((set & next.keep) | next.set)};
  }
  bool operator==(const SgrEffect&) const = default;
};

// What a sequence came to: for colour its effect, for any other its
// parameters, when there are two at most.
struct RememberedSequence {
  SgrEffect effect;
  uint8_t count = 0;
  std::array<uint16_t, 2> values{};
};

class SequenceMemory {
 public:
  // The longest sequence remembered, from its '[' through its final byte.
  static constexpr std::size_t kMaxBytes = 15;

  // A sequence: `n` bytes from its '[' through its final byte, sixteen
  // bytes readable from `at`, the bytes between them digits, ';' and '?'
  // only. Longer sequences than the memory takes are never found, nor
  // kept.
  const RememberedSequence* find(const uint8_t* at, std::size_t n) const {
    if (n > kMaxBytes) return nullptr;
    const uint64_t k = key(at, n);
    const Slot* pair = &slots_[first_slot(k)];
    // Which of the two without a branch: either is as likely.
    const Slot& slot = pair[pair[0].key == k ? 0 : 1];
    return slot.key == k ? &slot.value : nullptr;
  }
  // Keeps what the sequence came to in the first of its two slots, and
  // what was there in the second, in place of what was there.
  void add(const uint8_t* at, std::size_t n, const RememberedSequence& value) {
    if (n > kMaxBytes) return;
    const uint64_t k = key(at, n);
    Slot* pair = &slots_[first_slot(k)];
    pair[1] = pair[0];
    pair[0] = {k, value};
  }

 private:
  // Two slots a key may take, side by side: two kinds of sequence that
  // art sends over and over and that meet in one slot would push each
  // other out at every turn.
  static constexpr int kPairBits = 10;
  static constexpr std::size_t kSlots = std::size_t{2} << kPairBits;

  // Sixteen nibbles: A (the low bits of ':', never a parameter byte) for
  // the '[', each parameter byte's low four bits (0-9, B for ';', F for
  // '?'), A for the bytes from the final on; then the final byte in
  // place of the last two, which are past it. Two sequences have the same
  // key only when their bytes are the same; and no key is 0, the key of an
  // empty slot.
  static uint64_t key(const uint8_t* at, std::size_t n) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i inside = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInside[n].data()));
    const __m128i padded =
        _mm_or_si128(_mm_and_si128(bytes, inside), _mm_andnot_si128(inside, _mm_set1_epi8(':')));
    // Each pair of bytes' two nibbles into the pair's low byte, then the
    // eight low bytes together.
    const __m128i nibbles = _mm_and_si128(padded, _mm_set1_epi8(0x0F));
    const __m128i pairs =
        _mm_and_si128(_mm_or_si128(nibbles, _mm_srli_epi16(nibbles, 4)), _mm_set1_epi16(0x00FF));
    const __m128i packed = _mm_packus_epi16(pairs, pairs);
    uint64_t k;
    std::memcpy(&k, &packed, sizeof k);
#else
    uint64_t k = 0;
    for (std::size_t i = 0; i < 16; ++i) {
      const uint64_t b = (i >= 1 && i + 1 < n ? at[i] : ':') & 0x0F;
      k |= b << (4 * i);
    }
#endif
    return (k & 0x00FFFFFFFFFFFFFFULL) | (uint64_t{at[n - 1]} << 56);
  }
  static std::size_t first_slot(uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kPairBits)) * 2;
  }

  // For a sequence of n bytes, which of the sixteen are its parameters.
  static constexpr std::array<std::array<uint8_t, 16>, kMaxBytes + 1> kInside = [] {
    std::array<std::array<uint8_t, 16>, kMaxBytes + 1> t{};
    for (std::size_t n = 0; n <= kMaxBytes; ++n) {
      for (std::size_t i = 1; i + 1 < n; ++i) t[n][i] = 0xFF;
    }
    return t;
  }();

  // A key with what it came to, in one line of the cache.
  struct Slot {
    uint64_t key = 0;
    RememberedSequence value;
  };
  alignas(64) std::array<Slot, kSlots> slots_{};
};

}  // namespace igm
