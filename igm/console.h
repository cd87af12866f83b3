// Local console backends: what stands in for the PC's own screen, keyboard
// and speaker. A backend shows the local screen grid and reads local keys.
#pragma once

#include <memory>
#include <string>

#include "igm/screen.h"

namespace igm {

class Console {
 public:
  virtual ~Console() = default;

  // Brings the display up to date with the grid (changed cells only), the
  // cursor shown at the grid's cursor only while the grid says so.
  virtual void present(const Screen& screen) = 0;

  // Descriptor to wait on for local keys, or -1 when there is no keyboard.
  virtual int input_fd() const = 0;

  // The next local key without waiting: "" when none waits; one character;
  // or for an extended key two characters, 0 and the scan code (F1-F4 are
  // 59-62). Backspace arrives as BS (8), Enter as CR. Any other key that
  // the terminal sends as several bytes (arrows, F5-F12, Alt and a key, a
  // UTF-8 character) arrives whole as those bytes, never as keys of its own.
  virtual std::string read_key() = 0;

  // A short tone; never waits for it.
  virtual void tone(int hertz, int ticks) = 0;

  // Gives the display back as it was found. Safe to call more than once.
  virtual void restore() = 0;

  // True once the local terminal went away (hang-up of the sysop's window).
  virtual bool hung_up() const { return false; }
};

// The terminal on the given descriptors in raw mode. Returns nullptr and an
// explanation in `error` when it cannot be used (not a terminal, smaller
// than 80 by 25).
std::unique_ptr<Console> make_terminal_console(int in_fd, int out_fd, std::string* error);

// No display and no keys.
std::unique_ptr<Console> make_headless_console();

}  // namespace igm
