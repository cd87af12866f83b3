// The ANSI interpreter: what each control character and sequence that the
// parser finds does to the local screen.
#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include "igm/ansi_parser.h"
#include "igm/colour.h"
#include "igm/screen.h"
#include "igm/sequence_memory.h"

namespace igm {

// What each SGR parameter does to the attribute. The inverse (7) swaps
// and has no entry.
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
  // `memory` keeps the sequences seen from one write to the next.
  ScreenInterpreter(Screen& screen, SequenceMemory& memory) : screen_(screen), memory_(memory) {}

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
  // A sequence seen before is done by its bytes.
  bool recall(const uint8_t* bytes, std::size_t n) {
    const RememberedSequence* r = memory_.find(bytes, n);
    if (r == nullptr) return false;
    const uint8_t final_byte = bytes[n - 1];
    if (final_byte == 'm') {
      screen_.set_attribute(r->effect.apply(screen_.attribute()));
    } else {
      AnsiSequence q;
      q.final_byte = final_byte;
      q.count = r->count;
      q.values[0] = r->values[0];
      q.values[1] = r->values[1];
      other_sequence(q);
    }
    return true;
  }
  // Art: a sequence seen before and a few cells, over and over, done with
  // the cursor and the attribute in the screen's pen. It stops at what the
  // screen must do itself: a run that reaches the row's end, a control
  // character, a sequence not seen or not a colour or cursor move, the
  // write's last bytes.
  const uint8_t* art(const uint8_t* at, const uint8_t* end);
  // Only what `sequence` took: what it did not is text, which is read
  // again each time.
  void remember(const uint8_t* bytes, std::size_t n, const AnsiSequence& sequence) {
    RememberedSequence r;
    if (sequence.final_byte == 'm') {
      const auto effect = rendition_effect(sequence);
      if (!effect) return;
      r.effect = *effect;
    } else {
      if (sequence.count > 2) return;
      r.count = static_cast<uint8_t>(sequence.count);
      for (int k = 0; k < sequence.count; ++k) {
        r.values[static_cast<std::size_t>(k)] =
            static_cast<uint16_t>(sequence.values[static_cast<std::size_t>(k)]);
      }
    }
    memory_.add(bytes, n, r);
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
  // What the parameters come to whatever the attribute was; none with an
  // inverse among them.
  static std::optional<SgrEffect> rendition_effect(const AnsiSequence& q);
  bool other_sequence(const AnsiSequence& sequence);
  // The cursor's moves, on the screen or on its pen. They count 0 as 1,
  // and keep inside the window.
  template <typename Cursor>
  [[gnu::always_inline]] static bool move_cursor(Cursor& s, uint8_t final_byte, int first,
                                                 int second) {
    const int n = std::max(first, 1);
    switch (final_byte) {
      case 'H':  // CUP: cursor position, row;column
      case 'f':  // HVP: the same
        s.set_cursor(n + s.top() - 1, std::max(second, 1) + s.left() - 1);
        return true;
      case 'A':  // CUU: cursor up
        s.set_cursor(s.row() - n, s.column());
        return true;
      case 'B':  // CUD: cursor down
        s.set_cursor(s.row() + n, s.column());
        return true;
      case 'C':  // CUF: cursor forward
        s.set_cursor(s.row(), s.column() + n);
        return true;
      case 'D':  // CUB: cursor back
        s.set_cursor(s.row(), s.column() - n);
        return true;
      default:
        return false;
    }
  }

  Screen& screen_;
  SequenceMemory& memory_;
};

}  // namespace igm
