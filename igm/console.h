// Local console backends: what stands in for the PC's own screen, keyboard
// and speaker. A backend shows the local screen grid and reads local keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "igm/screen.h"
#include "igm/status.h"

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

  // True while a key is only partly in (the start of an escape sequence):
  // the rest, if it comes, comes at once, so a wait for keys is kept short.
  virtual bool key_pending() const { return false; }

  // True while the display has not taken all that it was sent: a wait is
  // kept short, so that it catches up soon after it reads again.
  virtual bool behind() const { return false; }

  // A short tone; never waits for it.
  virtual void tone(int hertz, int ticks) = 0;

  // Gives the display back as it was found. Safe to call more than once.
  virtual void restore() = 0;

  // True once the local terminal went away (hang-up of the sysop's window).
  virtual bool hung_up() const { return false; }

  // A line for the sysop that stays on the display after it was given
  // back: a message that no error log took. Never waits.
  virtual void tell(std::string_view) {}

  // A line for the error log, given once: why the console stopped showing
  // the door. "" when there is nothing to tell.
  virtual std::string take_notice() { return {}; }
};

// Milliseconds on a clock that only goes forward.
using MonotonicMs = std::function<int64_t()>;

// What the terminal console keeps for a terminal that takes its bytes
// slower than the door draws: one whole screen, drawn at its worst (every
// cell a colour of its own, every glyph three bytes of UTF-8).
inline constexpr std::size_t kTerminalBacklogLimit = 32 * 1024;

// A terminal that takes nothing for this long is no longer drawn on.
inline constexpr int kStalledTerminalDropMs = 60 * 1000;

// The terminal on the given descriptors in raw mode. Fails with an
// explanation when it cannot be used (not a terminal, smaller than 80 by
// 25). The door never waits for it: what it cannot take at once
// waits in a backlog of at most one screen, and a terminal that takes
// nothing for kStalledTerminalDropMs (by `now_ms`, the steady clock when
// empty) is dropped, with a notice.
Result<std::unique_ptr<Console>> make_terminal_console(int in_fd, int out_fd,
                                                       MonotonicMs now_ms = {});

// The terminal device behind `fd` opened anew, for writing without ever
// waiting, and with file status flags of its own (the descriptor we were
// handed may share its flags with the shell that started us). -1 when
// `fd` is no terminal or its device cannot be opened.
int open_terminal_writer(int fd);

// No display and no keys.
std::unique_ptr<Console> make_headless_console();

}  // namespace igm
