// Sequences seen before, by their bytes, and what each came to. Art sends
// a few hundred kinds of sequence over and over, a colour or a cursor
// move every few cells: one found by its bytes costs a few instructions,
// one read digit by digit dozens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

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
  // The effect's keep and set eight times over, for eight cells at once;
  // the memory makes them as it keeps the sequence.
  uint64_t keep8 = ~uint64_t{0}, set8 = 0;
};

class SequenceMemory {
  struct Slot;  // a key and what it came to, below

 public:
  // The longest sequence remembered, from its '[' through its final byte.
  static constexpr std::size_t kMaxBytes = 15;

  // A sequence: `n` bytes from its '[' through its final byte, sixteen
  // bytes readable from `at`, the bytes between them digits, ';' and '?'
  // only. Longer sequences than the memory takes are never found, nor
  // kept. `find` may be asked about any n bytes: only the bytes of a
  // sequence kept are found, so a caller may guess where one ends.
  const RememberedSequence* find(const uint8_t* at, std::size_t n) const {
    return n > kMaxBytes ? nullptr : find_guess(at, n);
  }
  // The same for any n up to 17, without a test of n: a guess past the
  // longest kept has bytes where every key kept has zeros.
  const RememberedSequence* find_guess(const uint8_t* at, std::size_t n) const {
    return slots_ ? find_in(slots_.get(), at, n) : nullptr;
  }

  // The memory as a loop that asks it over and over holds it: a pointer
  // the loop's own stores to the screen cannot move, where the memory's
  // would be read again after each of them. Null when no sequence was
  // kept yet (and then so for good: a loop asks for it afresh).
  class Lookup {
   public:
    explicit operator bool() const { return slots_ != nullptr; }
    const RememberedSequence* find_guess(const uint8_t* at, std::size_t n) const {
      return find_in(slots_, at, n);
    }

   private:
    friend class SequenceMemory;
    explicit Lookup(const Slot* slots) : slots_(slots) {}
    const Slot* slots_;
  };
  Lookup lookup() const { return Lookup(slots_.get()); }
  // Keeps what the sequence came to in the first of its two slots, and
  // what was there in the second, in place of what was there.
  void add(const uint8_t* at, std::size_t n, const RememberedSequence& value) {
    if (n > kMaxBytes) return;
    if (!slots_) slots_.reset(new Slot[kSlots]());
    const Key k = key(at, n);
    Slot* pair = &slots_[first_slot(k)];
    pair[1] = pair[0];
    pair[0] = {k, value};
    pair[0].value.keep8 = 0x0101010101010101ULL * value.effect.keep;
    pair[0].value.set8 = 0x0101010101010101ULL * value.effect.set;
  }

 private:
  // Two slots a key may take, side by side: two kinds of sequence that
  // art sends over and over and that meet in one slot would push each
  // other out at every turn. A slot is a line of the cache, and the first
  // of a pair is where a sequence is nearly always found.
  static constexpr int kPairBits = 10;
  static constexpr std::size_t kSlots = std::size_t{2} << kPairBits;

  // The sixteen bytes from the '[', those past the final byte as zeros:
  // two loads and two masks. No key is all zeros, the key of an empty
  // slot, for the first byte is the '['.
  struct Key {
    uint64_t low = 0, high = 0;
    bool operator==(const Key& k) const { return ((low ^ k.low) | (high ^ k.high)) == 0; }
  };
  static Key key(const uint8_t* at, std::size_t n) {
    Key k;
    std::memcpy(&k, at, sizeof k);
    Key through;
    std::memcpy(&through, kThrough[n].data(), sizeof through);
    return {k.low & through.low, k.high & through.high};
  }
  static std::size_t first_slot(const Key& k) { return pair_of(k.low ^ k.high); }
  // The first slot of the pair for a key whose two halves xor to `fold`.
  static std::size_t pair_of(uint64_t fold) {
    return static_cast<std::size_t>((fold * 0x9E3779B97F4A7C15ULL) >> (64 - kPairBits)) * 2;
  }

  // For a sequence of n bytes, which of the sixteen are its.
  static constexpr std::size_t kLongestGuess = 17;
  alignas(16) static constexpr std::array<std::array<uint8_t, 16>, kLongestGuess + 1> kThrough =
      [] {
        std::array<std::array<uint8_t, 16>, kLongestGuess + 1> t{};
        for (std::size_t n = 0; n <= kLongestGuess; ++n) {
          for (std::size_t i = 0; i < n && i < 16; ++i) t[n][i] = 0xFF;
        }
        return t;
      }();

  static const RememberedSequence* find_in(const Slot* slots, const uint8_t* at, std::size_t n) {
#if defined(__SSE2__)
    // The key made, hashed and compared in one register; which of the two
    // slots without a branch, as below.
    const __m128i k = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(&kThrough[n])));
    const auto fold =
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_xor_si128(k, _mm_unpackhi_epi64(k, k))));
    const Slot* pair = &slots[pair_of(fold)];
    const auto same = [&](const Slot& slot) {
      return _mm_movemask_epi8(_mm_cmpeq_epi8(
                 k, _mm_load_si128(reinterpret_cast<const __m128i*>(&slot.key)))) == 0xFFFF;
    };
    const Slot& slot = pair[same(pair[0]) ? 0 : 1];
    return same(slot) ? &slot.value : nullptr;
#else
    const Key k = key(at, n);
    const Slot* pair = &slots[first_slot(k)];
    // Which of the two without a branch: either is as likely.
    const Slot& slot = pair[pair[0].key == k ? 0 : 1];
    return slot.key == k ? &slot.value : nullptr;
#endif
  }

  // A key with what it came to, in one line of the cache.
  struct alignas(64) Slot {
    Key key;
    RememberedSequence value;
  };

  // Made at the first sequence kept: its 128 KiB are not cleared, page by
  // page, before the door's first byte reaches the caller.
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace igm
