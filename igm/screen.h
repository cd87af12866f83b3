// The local screen emulator: the PC's 80 by 25 text screen held in memory,
// written by the ANSI interpreter with whatever the caller is sent. It
// knows nothing of real terminals; a console backend shows it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "igm/ansi_parser.h"

namespace igm {

// One character cell: a CP437 character and a PC text attribute (bits 0-2
// foreground, bit 3 bright, bits 4-6 background, bit 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  // Set-up: attribute 7, text state, cursor hidden, window rows 1-24.
  Screen();

  // Where the answer to a cursor position request (ESC [ 6 n) goes: the
  // caller's line. Without a sink the answer is dropped.
  void set_reply_sink(std::function<void(std::string_view)> sink) { reply_ = std::move(sink); }
  // Called for BEL.
  void set_bell(std::function<void()> bell) { bell_ = std::move(bell); }

  // Feeds bytes to the interpreter. A sequence may be split across calls.
  void echo(std::string_view bytes);

  // What the interpreter does to the grid, at the cursor and inside the
  // window. `write_text` takes bytes that are all cells (no control
  // characters) and wraps at the window's right edge.
  void write_text(const uint8_t* bytes, std::size_t n) {
    // Row by row, without a look at each byte. Inline: colour art calls
    // it for every two or three cells.
    const uint8_t attr = attr_;
    generation_ += n;
    for (;;) {
      Cell* cell = &cells_[index(row_, column_)];
      const std::size_t k = std::min(static_cast<std::size_t>(right_ - column_ + 1), n);
      // Four cells a step: a loop the compiler would make wide costs more
      // than it saves on runs this short.
      std::size_t j = 0;
      for (; j + 4 <= k; j += 4) {
        cell[j] = Cell{bytes[j], attr};
        cell[j + 1] = Cell{bytes[j + 1], attr};
        cell[j + 2] = Cell{bytes[j + 2], attr};
        cell[j + 3] = Cell{bytes[j + 3], attr};
      }
      for (; j < k; ++j) cell[j] = Cell{bytes[j], attr};
      column_ += static_cast<int>(k);
      if (column_ <= right_) return;
      column_ = left_;
      next_line();
      bytes += k;
      n -= k;
      if (n == 0) return;
    }
  }
  void line_feed();  // scrolls at the window's bottom
  void erase_to_end_of_line();
  void save_cursor() { saved_row_ = row_, saved_column_ = column_; }
  void restore_cursor() { set_cursor(saved_row_, saved_column_); }
  void ring_bell() {
    if (bell_) bell_();
  }
  void send_reply(std::string_view reply) {
    if (reply_) reply_(reply);
  }

  // Window in 1-based columns and rows; left -1 means the whole screen.
  // Values outside the screen, or reversed, leave the window as it was.
  // The cursor and the saved cursor go to the window's top left corner.
  void set_window(int left, int top, int right, int bottom);
  void clear_window();      // blanks in the current attribute; cursor home
  void scroll_window_up();  // one line; bottom line blanked

  int left() const { return left_; }
  int top() const { return top_; }
  int right() const { return right_; }
  int bottom() const { return bottom_; }

  int row() const { return row_; }
  int column() const { return column_; }
  void set_cursor(int row, int column);  // kept inside the window

  uint8_t attribute() const { return attr_; }
  void set_attribute(uint8_t attr) { attr_ = attr; }

  // The cursor is shown on the console only while this is on (line input).
  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor_visible(bool on) {
    if (cursor_visible_ != on) touch();
    cursor_visible_ = on;
  }

  // Direct writes outside the interpreter and the window, for the status
  // line and the file-access message on row 25. Text is cut at column 80.
  void put_text(int row, int column, std::string_view cp437, uint8_t attr);
  void fill_row(int row, uint8_t attr);  // 80 blanks

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }

  // Counts every change of a cell or of the cursor, so a backend can tell
  // cheaply whether there is anything to draw.
  uint64_t generation() const { return generation_; }
  // Counts the clears of a window as wide as the screen from its top row,
  // so that a backend may clear its display too, rather than blank each
  // cell; and the attribute of the last one.
  uint64_t clear_count() const { return clears_; }
  uint8_t clear_attribute() const { return clear_attr_; }

  // Snapshots for tests and the sysop: rows joined by '\n', trailing blanks
  // of each row cut. `row_text` is CP437; the others are UTF-8.
  std::string row_text(int row) const;
  std::string text() const;
  // Like `text`, each row followed by " |" and its attributes as two hex
  // upper-case digits per cell (up to the last non-blank cell).
  std::string text_with_attributes() const;

 private:
  int index(int row, int column) const {
    return row_at_[static_cast<std::size_t>(row - 1)] * kColumns + (column - 1);
  }
  void next_line();
  void touch() { ++generation_; }

  std::array<Cell, kColumns * kRows> cells_{};
  // Where each screen row's cells lie in cells_: a row's cells are always
  // together, the rows in any order.
  std::array<uint8_t, kRows> row_at_ = [] {
    std::array<uint8_t, kRows> at{};
    for (std::size_t r = 0; r < at.size(); ++r) at[r] = static_cast<uint8_t>(r);
    return at;
  }();
  int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = 24;
  int row_ = 1, column_ = 1;
  int saved_row_ = 1, saved_column_ = 1;
  uint8_t attr_ = 7;
  bool cursor_visible_ = false;

  AnsiParser parser_;  // what is left of a sequence between writes

  uint64_t generation_ = 0;
  uint64_t clears_ = 0;
  uint8_t clear_attr_ = 7;
  std::function<void(std::string_view)> reply_;
  std::function<void()> bell_;
};

}  // namespace igm
