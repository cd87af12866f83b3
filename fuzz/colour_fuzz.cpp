// Colour codes in any text: backtick codes (player names, news lines,
// display files) and pipe codes (the game's texts, with names and file
// lines pasted in), printed to a remote caller in ANSI mode.
//
// The input: a byte of flags (bit 0: ANSI), the current colour and the
// sent state (four bytes, kept to the ranges the kit keeps), then the text.
//
// Checked: the translation never changes the current colour; without ANSI
// it only takes codes out; with ANSI it only adds colour sequences; and
// whatever goes to the caller is made of whole escape sequences, so that
// no code in a text can leave the caller's terminal inside one.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/check.h"
#include "fuzz/support/fuzz_door.h"
#include "igm/colour.h"
#include "igm/output.h"

namespace {

// Length of the select-graphic-rendition sequence at `s` (ESC "[", digits
// and ";", "m"), or 0 when there is none.
size_t sgr_length(std::string_view s) {
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[') return 0;
  size_t i = 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  return i < s.size() && s[i] == 'm' ? i + 1 : 0;
}

std::string without_sgr(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (const size_t n = sgr_length(s.substr(i))) {
      i += n;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Colour codes only ever become whole colour sequences: once those are
// taken out, no ESC is left.
bool only_whole_sgr(std::string_view s) { return without_sgr(s).find('\x1b') == std::string::npos; }

bool same_colour(const igm::ColourState& a, const igm::ColourState& b) {
  return a.foreground == b.foreground && a.background == b.background && a.blink == b.blink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const bool ansi = data[0] & 1;
  igm::ColourState state;
  state.foreground = data[1] % 16;
  state.background = data[2] % 8;
  state.blink = data[3] & 1;
  state.sent_blink = (data[3] >> 1) & 1;
  state.sent_background = data[4] % 8;
  const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
  const bool has_escape = text.find('\x1b') != std::string_view::npos;

  // The sequence of the current colour alone is whole, and records what
  // it sent.
  igm::ColourState built = state;
  FUZZ_CHECK(sgr_length(igm::ansi_colour_sequence(built, state.foreground, state.background,
                                                  state.blink)) > 0);
  FUZZ_CHECK(built.sent_blink == state.blink && built.sent_background == state.background);

  igm::ColourState off_state = state, on_state = state;
  const std::string off = igm::backtick_translation(text, false, off_state);
  const std::string on = igm::backtick_translation(text, true, on_state);
  FUZZ_CHECK(same_colour(off_state, state) && same_colour(on_state, state));
  FUZZ_CHECK(off.size() <= text.size());
  if (!has_escape) {
    FUZZ_CHECK(off.find('\x1b') == std::string::npos);
    FUZZ_CHECK(without_sgr(on) == off);
    FUZZ_CHECK(only_whole_sgr(on));
  }

  fuzzing::Installation files;
  files.make_remote();
  fuzzing::FuzzDoor fd(files);
  FUZZ_CHECK(fd.start());
  igm::Door& door = fd.door();
  door.settings.ansi = ansi;
  door.colour = state;
  door.flush_output();
  fd.link.sent.clear();
  igm::print_codes(door, text, (data[0] & 2) != 0);
  door.flush_output();  // output to the caller is gathered into pieces
  if (!has_escape) FUZZ_CHECK(only_whole_sgr(fd.link.sent));
  if (!ansi && !has_escape) FUZZ_CHECK(fd.link.sent.find('\x1b') == std::string::npos);
  return 0;
}
