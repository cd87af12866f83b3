// The ANSI interpreter: what each control character and sequence that the
// parser finds does to the local screen.
#pragma once

#include "igm/ansi_parser.h"
#include "igm/screen.h"

namespace igm {

// The parser's handler for the local screen.
class ScreenInterpreter {
 public:
  explicit ScreenInterpreter(Screen& screen) : screen_(screen) {}

  void text(const uint8_t* bytes, std::size_t n) { screen_.write_text(bytes, n); }
  void control(uint8_t c);
  bool sequence(const AnsiSequence& sequence);

 private:
  void select_graphic_rendition(const AnsiSequence& sequence);

  Screen& screen_;
};

}  // namespace igm
