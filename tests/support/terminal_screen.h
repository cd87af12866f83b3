// What a UTF-8 terminal of 80 by 25 shows after the bytes it was sent: a
// real terminal emulator (libvterm) standing in for the sysop's terminal,
// read back row by row.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "igm/cp437.h"

namespace testing_support {

class TerminalScreen {
 public:
  TerminalScreen() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~TerminalScreen() { vterm_free(vt_); }
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Row r (1-based) as UTF-8, trailing blanks cut.
  std::string row(int r) const {
    std::string out;
    for (int c = 1; c <= kColumns; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
      if (cell.chars[0] == 0) {
        out += ' ';
      } else {
        igm::append_utf8(out, static_cast<char32_t>(cell.chars[0]));
      }
    }
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }

  // The cell at row r, column c (1-based) in the PC's colours: bits 0-2
  // foreground, 3 bright, 4-6 background, 7 blink; the terminal's default
  // colours count as grey on black.
  uint8_t attribute(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    static constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = 7, bg = 0;
    if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.fg)) {
      fg = (cell.fg.indexed.idx & 8) | kAnsiToPc[cell.fg.indexed.idx & 7];
    }
    if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && VTERM_COLOR_IS_INDEXED(&cell.bg)) {
      bg = kAnsiToPc[cell.bg.indexed.idx & 7];
    }
    return static_cast<uint8_t>(fg | bg << 4 | (cell.attrs.blink ? 0x80 : 0));
  }

  // True when one of rows 1 to 25 holds `text`.
  bool shows(std::string_view text) const {
    for (int r = 1; r <= kRows; ++r) {
      if (row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  static constexpr int kRows = 25, kColumns = 80;

 private:
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
};

}  // namespace testing_support
