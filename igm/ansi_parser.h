// The ANSI parser: bytes from the line cut into text, control characters
// and ESC [ sequences. It keeps its state between writes, so a sequence
// may arrive in pieces; it knows nothing of what a sequence does.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace igm {

// One ESC [ sequence: its parameters and its final byte.
struct AnsiSequence {
  static constexpr int kMaxParameters = 10;

  uint8_t final_byte = 0;
  int count = 0;  // parameters given; an empty one takes no slot
  std::array<int, kMaxParameters> values{};

  // Parameter k; one that was not given reads as 1.
  int at(int k) const { return k < count ? values[static_cast<std::size_t>(k)] : 1; }
};

// What the parser finds, in the order it finds it: `text` gets n bytes that
// are none of the control characters, to be shown, and how many bytes from
// the first may be read (n or more: a handler may read a few past the run
// in one go, as long as it shows only n); `control` gets BEL, BS,
// TAB, LF, FF or CR; `sequence` a whole sequence, and answers false when
// its final byte is no sequence of ours, which the parser then takes as
// text.
template <typename H>
concept AnsiHandler = requires(H h, const uint8_t* bytes, std::size_t n, uint8_t c,
                               const AnsiSequence& s) {
  h.text(bytes, n, n);
  h.control(c);
  { h.sequence(s) } -> std::same_as<bool>;
};

// A handler that may know a sequence by its bytes: `recall` gets the n
// bytes of a whole sequence, from its '[' through its final byte, with
// sixteen bytes readable, and answers true when it has done what the
// sequence does without its parameters read; `remember` gets the same
// bytes with the sequence read from them, after `sequence` took it.
template <typename H>
concept RecallingHandler = AnsiHandler<H> &&
    requires(H h, const uint8_t* bytes, std::size_t n, const AnsiSequence& s) {
  { h.recall(bytes, n) } -> std::same_as<bool>;
  h.remember(bytes, n, s);
};

// A handler with a loop of its own for art: `art` gets the bytes from an
// ESC to the end of the write, does as many of the sequences and runs of
// text that follow as it can, and answers where it stopped, in text (at
// the ESC itself when it did nothing). It finds their bounds with the
// parser's `glance` and `Stops`.
template <typename H>
concept ArtHandler = RecallingHandler<H> && requires(H h, const uint8_t* bytes) {
  { h.art(bytes, bytes) } -> std::same_as<const uint8_t*>;
};

class AnsiParser {
 public:
  // Parses `bytes`, a continuation of everything fed before, and tells
  // `handler` what it found. A sequence not finished yet is kept for the
  // next call. An ESC without '[' is dropped, and so is a sequence with a
  // number past 1989: the byte that gave it away counts as text.
  template <AnsiHandler H>
  void feed(std::string_view bytes, H& handler);

  static constexpr uint8_t kEsc = 27;
  // A quicker look for a handler that knows sequences by their bytes: of
  // the sixteen from a '[', how many through the first with bit 6 set
  // (from '@' to DEL, where every final byte of ours lies, and from 0xC0
  // on), without a look at the bytes before it; 17 when there is none.
  // Only a sequence seen before, whole, with these very bytes, shows that
  // they are one.
  static std::size_t glance(const uint8_t* at);

  // The bytes of a write below a blank (every control character and ESC
  // among them), found 64 at a time, for a loop that goes from one to the
  // next: the next is found by clearing a bit and counting zeros, without
  // a wait for where the sequence and the text before it end. The places
  // from the write's end on count as such bytes.
  class Stops {
   public:
    // From `at`, itself the first.
    Stops(const uint8_t* at, const uint8_t* end) : end_(end) { scan(at); }
    // The one after the last found.
    const uint8_t* next() {
      bits_ &= bits_ - 1;
      while (__builtin_expect(bits_ == 0, 0)) scan(base_ + 64);
      return base_ + std::countr_zero(bits_);
    }

   private:
    void scan(const uint8_t* base) {
      base_ = base;
      bits_ = 0;
      std::size_t k = 0;
#if defined(__SSE2__)
      for (; k < 64 && end_ - base >= static_cast<std::ptrdiff_t>(k + 16); k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + k));
        bits_ |= uint64_t{below_blank_bits(x)} << k;
      }
#endif
      for (; k < 64 && base + k < end_; ++k) {
        bits_ |= static_cast<uint64_t>(base[k] < 0x20) << k;
      }
      if (k < 64) bits_ |= ~uint64_t{0} << k;  // the end and past it
    }

    const uint8_t* const end_;
    const uint8_t* base_ = nullptr;
    uint64_t bits_ = 0;
  };

 private:
  // The bytes that text does not show: BEL, BS, TAB, LF, FF, CR and ESC.
  static constexpr std::array<bool, 256> kControl = [] {
    std::array<bool, 256> t{};
    for (int c : {7, 8, 9, 10, 12, 13, 27}) t[static_cast<std::size_t>(c)] = true;
    return t;
  }();

  // Where a run of text from `at` ends: at the first control character,
  // or at `end`.
  static const uint8_t* text_end(const uint8_t* at, const uint8_t* end);
  // The sixteen bytes from a '[', sixteen readable: how many of them the
  // sequence has, through its final byte (0 when it ends past them), and
  // which are below a blank, as bits.
  struct Look {
    std::size_t n = 0;
    unsigned below_blank = 0;
  };
  static Look look_at(const uint8_t* at);
  // Where the text that starts `look.n` bytes into a look ends.
  static const uint8_t* text_end(const Look& look, const uint8_t* at, const uint8_t* end) {
    // Every byte before the first below a blank is text.
    const unsigned after = look.below_blank >> look.n;
    const int first = std::countr_zero(after);
    return after != 0 && kControl[at[first]] ? at + first : text_end(at, end);
  }

#if defined(__SSE2__)
  // Of sixteen bytes, those below a blank, as bits.
  static unsigned below_blank_bits(__m128i x) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x)));
  }
#endif

  enum class State : uint8_t {
    kText,        // bytes are shown
    kEscape,      // after ESC: a '[' starts a sequence
    kParameters,  // inside ESC [: digits, ';' and '?' up to the final byte
  };
  static constexpr int kNoNumber = -1;

  template <AnsiHandler H>
  const uint8_t* text(const uint8_t* at, const uint8_t* end, H& handler);
  template <AnsiHandler H>
  const uint8_t* parameters(const uint8_t* at, const uint8_t* end, H& handler);
  template <AnsiHandler H>
  const uint8_t* learn(const uint8_t* at, std::size_t n, H& handler);
  void start_sequence() {
    state_ = State::kParameters;
    sequence_.count = 0;
    number_ = kNoNumber;
  }

  State state_ = State::kText;
  AnsiSequence sequence_;
  int number_ = kNoNumber;  // the parameter being read
};

// The parser is a template so that the handler's calls, one every few
// bytes in colour art, are inlined into its loops.

template <AnsiHandler H>
void AnsiParser::feed(std::string_view bytes, H& handler) {
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* const end = at + bytes.size();
  while (at < end) {
    switch (state_) {
      case State::kText:
        at = text(at, end, handler);
        break;
      case State::kEscape:
        // Anything but '[' is read again as text; the ESC is dropped.
        state_ = State::kText;
        if (*at == '[') {
          ++at;
          start_sequence();
        }
        break;
      case State::kParameters:
        at = parameters(at, end, handler);
        break;
    }
  }
}

// Where a run of text ends: at the first control character, or at the
// end of the write. Eight bytes a step while that many are left: the runs
// of colour art are a cell or three, and a step finds where one ends
// without a branch on each byte.
inline const uint8_t* AnsiParser::text_end(const uint8_t* at, const uint8_t* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kSpaces = 0x2020202020202020ULL, kHigh = 0x8080808080808080ULL;
    while (end - at >= 8) {
      uint64_t x;
      std::memcpy(&x, at, sizeof x);
      // The first byte below a blank has its high bit set here (bytes
      // past it may too, from the borrow); every control is below a blank.
      const uint64_t below = (x - kSpaces) & ~x & kHigh;
      if (below == 0) {
        at += 8;
        continue;
      }
      at += std::countr_zero(below) >> 3;
      if (kControl[*at]) return at;
      ++at;  // a glyph below the blank, shown as any other
    }
  }
  while (at < end && !kControl[*at]) ++at;
  return at;
}

// Text up to the end of the write, or up to an ESC [ whose sequence it
// then reads on, without a turn through the states: colour art is a
// sequence every few bytes. A handler that knows sequences by their bytes
// is offered each that the write holds whole: art sends the same few over
// and over. The sixteen bytes that show where such a sequence ends mostly
// show where the text after it ends too.
template <AnsiHandler H>
const uint8_t* AnsiParser::text(const uint8_t* at, const uint8_t* end, H& handler) {
  const uint8_t* stop = text_end(at, end);
  for (;;) {
    if (stop > at) {
      handler.text(at, static_cast<std::size_t>(stop - at), static_cast<std::size_t>(end - at));
    }
    at = stop;
    if (at == end) return at;
    const uint8_t c = *at++;
    if (c != kEsc) {
      handler.control(c);
      stop = text_end(at, end);
      continue;
    }
    if (at == end || *at != '[') {
      state_ = State::kEscape;
      return at;
    }
    if constexpr (ArtHandler<H>) {
      if (const uint8_t* next = handler.art(at - 1, end); next != at - 1) {
        at = next;
        stop = text_end(at, end);
        continue;
      }
    }
    if constexpr (RecallingHandler<H>) {
      if (end - at >= 16) {
        if (const Look look = look_at(at); look.n != 0) {
          if (handler.recall(at, look.n)) {
            at += look.n;
            stop = text_end(look, at, end);
          } else {
            at = learn(at, look.n, handler);
            stop = text_end(at, end);
          }
          continue;
        }
      }
    }
    start_sequence();
    at = parameters(at + 1, end, handler);
    if (state_ != State::kText) return at;
    stop = text_end(at, end);
  }
}

// A whole sequence of n bytes from its '[' that the handler did not know:
// read, and then given to the handler to keep.
template <AnsiHandler H>
const uint8_t* AnsiParser::learn(const uint8_t* at, std::size_t n, H& handler) {
  start_sequence();
  const uint8_t* next = parameters(at + 1, at + n, handler);
  if (next == at + n) handler.remember(at, n, sequence_);
  return next;
}

inline AnsiParser::Look AnsiParser::look_at(const uint8_t* at) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i digits = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
  const __m128i inside = _mm_or_si128(digit, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(';')),
                                                          _mm_cmpeq_epi8(x, _mm_set1_epi8('?'))));
  // Byte 0 is the '['.
  const unsigned finals = ~static_cast<unsigned>(_mm_movemask_epi8(inside)) & 0xFFFEu;
  return {finals != 0 ? static_cast<std::size_t>(std::countr_zero(finals)) + 1 : 0,
          below_blank_bits(x)};
#else
  Look look;
  for (std::size_t k = 16; k-- > 1;) {
    const uint8_t c = at[k];
    if (static_cast<unsigned>(c - '0') > 9 && c != ';' && c != '?') look.n = k + 1;
    if (c < 0x20) look.below_blank |= 1u << k;
  }
  return look;
#endif
}

inline std::size_t AnsiParser::glance(const uint8_t* at) {
#if defined(__SSE2__)
  // Bit 6 of each byte to its top, where the mask takes it from: an add
  // of the bytes to themselves, without a constant to hold.
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const auto finals = static_cast<unsigned>(_mm_movemask_epi8(_mm_add_epi8(x, x))) & 0xFFFEu;
  return std::size_t{static_cast<unsigned>(__builtin_ctz(finals | 0x10000u))} + 1;
#else
  std::size_t n = 17;
  for (std::size_t k = 16; k-- > 1;) {
    if ((at[k] & 0x40) != 0) n = k + 1;
  }
  return n;
#endif
}

// Digits, ';' and '?' up to the final byte: the whole sequence in one go
// where the write holds it, else as far as it goes.
template <AnsiHandler H>
const uint8_t* AnsiParser::parameters(const uint8_t* at, const uint8_t* end, H& handler) {
  int number = number_;
  int count = sequence_.count;
  // Past the last slot the digits of further parameters run together, so
  // that a flood of them ends as a number too long.
  const auto store = [&] {
    if (count < AnsiSequence::kMaxParameters && number != kNoNumber) {
      sequence_.values[static_cast<std::size_t>(count++)] = number;
      number = kNoNumber;
    }
  };
  for (; at < end; ++at) {
    const uint8_t c = *at;
    if (static_cast<unsigned>(c - '0') <= 9) {
      if (number > 198) {  // a number this long is no sequence of ours
        state_ = State::kText;
        return at;
      }
      number = (number == kNoNumber ? 0 : number * 10) + (c - '0');
    } else if (c == ';') {
      store();
    } else if (c != '?') {  // '?', a private-mode marker, is ignored
      store();
      state_ = State::kText;
      sequence_.count = count;
      sequence_.final_byte = c;
      return handler.sequence(sequence_) ? at + 1 : at;
    }
  }
  number_ = number;
  sequence_.count = count;
  return at;
}

}  // namespace igm
