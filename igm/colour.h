// Colours in the PC text-mode order (0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms), the
// ANSI sequences that set them, and the backtick colour codes of LORD's
// names and news lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace igm {

// PC colour number (0-7) to ANSI colour number: the PC has blue where ANSI
// has red, and cyan where it has brown. The swap is its own inverse, so
// the same table takes ANSI numbers back to the PC's.
inline constexpr std::array<uint8_t, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
static_assert([] {
  for (std::size_t k = 0; k < kPcToAnsi.size(); ++k) {
    if (kPcToAnsi[kPcToAnsi[k]] != k) return false;
  }
  return true;
}());

struct ColourState {
  // The current colour.
  int foreground = 3;
  int background = 0;
  int blink = 0;
  // What went out in the last sequence, so that parts that did not change
  // can be left out.
  int sent_blink = 0;
  int sent_background = 0;

  int sum() const { return foreground + background + blink; }
};

// One select-graphic-rendition sequence for (f, b, k); updates the sent
// state. A foreground outside 0-15 gets no colour part of its own, but
// the sequence is always whole.
std::string ansi_colour_sequence(ColourState& state, int f, int b, int k);

// The colour of a backtick code's character; -1 for a character that has
// none of its own (it repeats the previous code's colour).
int backtick_colour(char code);

// `text` with its backtick codes replaced by colour sequences (ANSI on,
// followed by the sequence of the current colour) or removed (ANSI off).
// The current colour does not change.
std::string backtick_translation(std::string_view text, bool ansi, ColourState& state);

}  // namespace igm
