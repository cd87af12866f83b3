/*
 * Keeps the text screen's cells, cursor and window up to date as bytes are echoed or text is
 * placed directly. Echoed bytes go through the parser to an interpreter that works on this screen.
 * Cells are reached through a table of row positions, so a full-width scroll only reorders that
 * table. A change first raises the generation and then marks its rows with it, so that a backend
 * can tell which rows to redraw.
 */
#include "igm/screen.h"

#include <algorithm>
#include <cstdio>

#include "igm/ansi_interpreter.h"
#include "igm/cp437.h"

namespace igm {
namespace {

// A NUL cell shows as a blank on the PC.
bool is_blank(uint8_t c) { return c == ' ' || c == 0; }

}  // namespace

Screen::Screen() { set_window(1, 1, kColumns, 24); }

void Screen::echo(std::string_view bytes) {
  // The interpreter lasts for one call; the parser and the sequence memory are members, so a split
  // sequence can go on in the next.
  ScreenInterpreter interpreter(*this, sequence_memory_);
  parser_.feed(bytes, interpreter);
}

void Screen::line_feed() {
  next_line();
  touch();
}

// Leaves the generation to its callers, apart from what a scroll counts itself.
void Screen::next_line() {
  if (++row_ > bottom_) {
    row_ = bottom_;
    scroll_window_up();
  }
}

void Screen::erase_to_end_of_line() {
  Cell* cell = &cells_[index(row_, column_)];
  std::fill(cell, cell + (right_ - column_ + 1), Cell{' ', attr_});
  touch();
  mark_row(row_);
}

void Screen::set_window(int left, int top, int right, int bottom) {
  if (left == -1) {
    left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  } else if (1 <= left && left <= right && right <= kColumns && 1 <= top && top <= bottom &&
             bottom <= kRows) {
    left_ = left, top_ = top, right_ = right, bottom_ = bottom;
  }
  // The cursor goes home even when the values were refused and the old window stays.
  row_ = saved_row_ = top_;
  column_ = saved_column_ = left_;
  touch();
}

void Screen::clear_window() {
  for (int r = top_; r <= bottom_; ++r) {
    Cell* cell = &cells_[index(r, left_)];
    std::fill(cell, cell + (right_ - left_ + 1), Cell{' ', attr_});
  }
  row_ = top_;
  column_ = left_;
  touch();
  mark_rows(top_, bottom_);
  if (left_ == 1 && right_ == kColumns && top_ == 1) {
    ++clears_;
    clear_attr_ = attr_;
    clear_bottom_ = bottom_;
    // Equals the mark its rows have just been given, so any later write to one of them carries a
    // higher number.
    clear_generation_ = generation_;
  }
}

void Screen::scroll_window_up() {
  const int width = right_ - left_ + 1;
  if (width == kColumns) {
    // Whole rows change places by their numbers; no cell moves. A long
    // display scrolls once a line.
    std::rotate(row_at_.begin() + (top_ - 1), row_at_.begin() + top_, row_at_.begin() + bottom_);
  } else {
    // From the top down, so each row is copied up before it is overwritten.
    for (int r = top_; r < bottom_; ++r) {
      std::copy_n(&cells_[index(r + 1, left_)], width, &cells_[index(r, left_)]);
    }
  }
  // Looked up after the rotation: the old top row's cells now serve as the bottom row, and must be
  // blanked.
  Cell* last = &cells_[index(bottom_, left_)];
  std::fill(last, last + width, Cell{' ', attr_});
  touch();
  mark_rows(top_, bottom_);
}

void Screen::set_cursor(int row, int column) {
  // Kept inside the window, where the interpreter expects it.
  row_ = std::clamp(row, top_, bottom_);
  column_ = std::clamp(column, left_, right_);
  touch();
}

// Ignores the window and leaves the cursor alone. Column 79 has room for 2 characters; the rest
// are dropped, since the cells beyond belong to another row.
void Screen::put_text(int row, int column, std::string_view cp437, uint8_t attr) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  const std::size_t room = static_cast<std::size_t>(kColumns - column + 1);
  Cell* cell = &cells_[index(row, column)];
  for (std::size_t k = 0; k < cp437.size() && k < room; ++k) {
    cell[k] = Cell{static_cast<uint8_t>(cp437[k]), attr};
  }
  touch();
  mark_row(row);
}

void Screen::fill_row(int row, uint8_t attr) {
  if (row < 1 || row > kRows) return;
  Cell* cell = &cells_[index(row, 1)];
  std::fill(cell, cell + kColumns, Cell{' ', attr});
  touch();
  mark_row(row);
}

// The row must be 1 to 25, as it is not checked here. NULs before the last visible character stay
// in the result.
std::string Screen::row_text(int row) const {
  const Cell* cell = &cells_[index(row, 1)];
  int end = kColumns;
  while (end > 0 && is_blank(cell[end - 1].ch)) --end;
  std::string out;
  out.reserve(static_cast<std::size_t>(end));
  for (int k = 0; k < end; ++k) out += static_cast<char>(cell[k].ch);
  return out;
}

namespace {
std::string row_utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    append_utf8(out, c == 0 ? U' ' : cp437_to_unicode(static_cast<uint8_t>(c)));
  }
  return out;
}
}  // namespace

std::string Screen::text() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    if (r > 1) out += '\n';
    out += row_utf8(row_text(r));
  }
  return out;
}

std::string Screen::text_with_attributes() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    if (r > 1) out += '\n';
    const std::string cp = row_text(r);
    out += row_utf8(cp);
    out += " |";
    // Counts over the CP437 text, where one byte is one cell; a UTF-8 character may take several.
    for (std::size_t k = 0; k < cp.size(); ++k) {
      const uint8_t a = cells_[index(r, static_cast<int>(k) + 1)].attr;
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
  }
  return out;
}

}  // namespace igm
