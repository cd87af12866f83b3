// The terminal renderer: what the sysop's terminal (UTF-8, ANSI colours,
// line wrap off) shows of the local screen, and the bytes that bring it
// up to date. It writes nothing itself; the terminal console sends them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "igm/screen.h"

namespace igm {

class TerminalRenderer {
 public:
  TerminalRenderer();

  // The terminal's screen is not known (a new terminal, or one that was
  // resized): the next draw clears it and draws every cell.
  void forget_screen() { whole_ = true; }
  // The terminal was put back as it starts: its screen not known, and
  // its cursor hidden.
  void terminal_reset() {
    whole_ = true;
    cursor_shown_ = false;
  }
  bool knows_screen() const { return !whole_; }

  // The bytes for the cells that changed since the last draw, and for
  // the cursor; from then on they count as shown. After the screen was
  // forgotten they begin with a clear of the terminal and leave out the
  // blanks in the default colour; after the grid was cleared too, unless
  // the grid is again much as the terminal shows it. The view holds until
  // the next draw.
  std::string_view draw(const Screen& screen);

 private:
  char* draw_cursor(const Screen& screen, char* out, bool drew);

  // One buffer for the worst of frames, so that a draw never grows a
  // string.
  std::unique_ptr<char[]> frame_;
  // How each cell of the terminal looks, row by row as the grid's.
  std::array<Cell, Screen::kColumns * Screen::kRows> shown_{};
  uint32_t shown_blank_ = 0;  // its rows all blank on black, bit r - 1
  // The row being drawn, and sixteen cells more: a run is read sixteen
  // cells at a time, past the row's end too.
  std::array<Cell, Screen::kColumns + 16> row_{};
  bool whole_ = true;
  // The grid and its generation when last drawn: its rows that have not
  // changed since show as they are.
  const Screen* drawn_ = nullptr;
  uint64_t drawn_generation_ = 0;
  uint64_t clears_seen_ = 0;  // the grid's clear count when last drawn
  int attr_ = -1;             // attribute the terminal is set to, -1 unknown
  bool cursor_shown_ = false;
  int cursor_row_ = 0, cursor_column_ = 0;
};

}  // namespace igm
