// The ANSI interpreter: what each control character and sequence that the
// parser finds does to the local screen.
#pragma once

#include <algorithm>
#include <array>

#include "igm/ansi_parser.h"
#include "igm/colour.h"
#include "igm/screen.h"

namespace igm {

// What an SGR parameter does to the attribute: attr & keep | set. The
// inverse (7) swaps and has no entry.
struct SgrEffect {
  uint8_t keep = 0xFF, set = 0;
};
inline constexpr int kSgrValues = 49;  // the last, past every number of ours, does nothing
inline constexpr int kSgrNoEffect = kSgrValues - 1;
inline constexpr std::array<SgrEffect, kSgrValues> kSgr = [] {
  std::array<SgrEffect, kSgrValues> t{};
  t[0] = {0, 7};        // reset
  t[1] = {0xFF, 8};     // bright
  t[5] = {0xFF, 0x80};  // blink
  // ANSI colour numbers go to PC ones through the same table as the other
  // way: it is its own inverse.
  for (std::size_t k = 0; k < 8; ++k) {
    t[30 + k] = {0xF8, kPcToAnsi[k]};
    t[40 + k] = {0x8F, static_cast<uint8_t>(kPcToAnsi[k] << 4)};
  }
  return t;
}();

// The parser's handler for the local screen.
class ScreenInterpreter {
 public:
  explicit ScreenInterpreter(Screen& screen) : screen_(screen) {}

  void text(const uint8_t* bytes, std::size_t n, std::size_t readable) {
    screen_.write_text(bytes, n, readable);
  }
  void control(uint8_t c);
  bool sequence(const AnsiSequence& sequence) {
    // Colour is nearly every sequence there is: inline, in the parser's
    // loop.
    if (sequence.final_byte == 'm') {
      select_graphic_rendition(sequence);
      return true;
    }
    return other_sequence(sequence);
  }

 private:
  void select_graphic_rendition(const AnsiSequence& q) {
    uint8_t attr = screen_.attribute();
    if (q.count == 0) attr = 7;  // ESC [ m is a reset
    // Four steps whatever the count, a step past it with no effect: one to
    // four parameters is nearly every colour there is, and their number
    // says nothing in advance. An inverse among them, or more of them, is
    // taken one by one.
    bool inverse = q.count > 4;
    for (int k = 0; k < 4; ++k) {
      const int v = std::min(k < q.count ? q.values[static_cast<std::size_t>(k)] : kSgrNoEffect,
                             kSgrNoEffect);
      inverse |= v == 7;
      const SgrEffect e = kSgr[static_cast<std::size_t>(v)];
      attr = static_cast<uint8_t>((attr & e.keep) | e.set);
    }
    if (inverse) attr = rendition_one_by_one(q);
    screen_.set_attribute(attr);
  }
  uint8_t rendition_one_by_one(const AnsiSequence& q) const;
  bool other_sequence(const AnsiSequence& sequence);

  Screen& screen_;
};

}  // namespace igm
