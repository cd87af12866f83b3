#include "igm/screen.h"

#include <algorithm>
#include <cstdio>

#include "igm/cp437.h"

namespace igm {
namespace {

// ANSI colour number to PC colour (and back: the table is its own inverse).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The bytes that state 0 acts on instead of writing them into a cell.
constexpr std::array<bool, 256> kControl = [] {
  std::array<bool, 256> t{};
  for (int c : {7, 8, 9, 10, 12, 13, 27}) t[static_cast<std::size_t>(c)] = true;
  return t;
}();

// A NUL cell shows as a blank on the PC.
bool is_blank(uint8_t c) { return c == ' ' || c == 0; }

}  // namespace

Screen::Screen() { set_window(1, 1, kColumns, 24); }

void Screen::echo(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (state_ == 1) {
      sequence_char(s[i++]);  // not a '[' falls back to text there
      continue;
    }
    if (state_ == 2) {
      sequence_char(s[i++]);
      continue;
    }
    if (kControl[s[i]]) {
      text_char(s[i++]);
      continue;
    }
    // Plain text is nearly everything the door sends: write a whole run
    // row by row without going through the character switch.
    const std::size_t start = i;
    const uint8_t attr = attr_;
    while (i < n && !kControl[s[i]]) {
      Cell* cell = &cells_[index(row_, column_)];
      const int room = right_ - column_ + 1;
      const std::size_t limit = std::min(n, i + static_cast<std::size_t>(room));
      std::size_t j = i;
      while (j < limit && !kControl[s[j]]) {
        cell->ch = s[j];
        cell->attr = attr;
        ++cell;
        ++j;
      }
      column_ += static_cast<int>(j - i);
      i = j;
      if (column_ > right_) {
        column_ = left_;
        line_feed();
      }
    }
    generation_ += i - start;
  }
}

void Screen::text_char(uint8_t c) {
  switch (c) {
    case 12:  // FF: the PC's form feed clears and resets the colour
      attr_ = 7;
      clear_window();
      break;
    case 27:  // ESC
      state_ = 1;
      break;
    case 13:  // CR
      column_ = left_;
      touch();
      break;
    case 10:  // LF
      line_feed();
      touch();
      break;
    case 8:  // BS: moves only, erases nothing
      if (column_ > left_) {
        --column_;
        touch();
      }
      break;
    case 9:  // TAB: counts from column 0, so column 1 goes to 8
      column_ = std::min((column_ / 8) * 8 + 8, right_);
      touch();
      break;
    case 7:  // BEL
      if (bell_) bell_();
      break;
    default:
      write_cell(c);
  }
}

void Screen::write_cell(uint8_t c) {
  cells_[index(row_, column_)] = Cell{c, attr_};
  if (++column_ > right_) {
    column_ = left_;
    line_feed();
  }
  touch();
}

void Screen::line_feed() {
  if (++row_ > bottom_) {
    row_ = bottom_;
    scroll_window_up();
  }
}

void Screen::store_number() {
  if (count_ < 10 && digit_seen_) {
    params_[count_++] = number_;
    number_ = 0;
    digit_seen_ = false;
  }
}

void Screen::sequence_char(uint8_t c) {
  if (state_ == 1) {
    if (c == '[') {
      state_ = 2;
      params_.fill(1);
      count_ = 0;
      number_ = 0;
      digit_seen_ = false;
      return;
    }
    state_ = 0;  // the ESC is dropped
    text_char(c);
    return;
  }

  if (c >= '0' && c <= '9') {
    if (number_ <= 198) {
      number_ = number_ * 10 + (c - '0');
      digit_seen_ = true;
      return;
    }
    state_ = 0;  // a number this long is no sequence of ours
    text_char(c);
    return;
  }

  switch (c) {
    case ';':
    case 'H':
    case 'f':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'm':
      store_number();
      break;
    default:
      break;
  }
  const int n = params_[0] == 0 ? 1 : params_[0];

  switch (c) {
    case ';':  // parameter separator
    case '?':  // private-mode marker, ignored
      return;
    case 'h':  // set mode: ignored
      state_ = 0;
      return;
    case 'H':  // CUP: cursor position
    case 'f': {
      const int column = params_[1] == 0 ? 1 : params_[1];
      row_ = std::min(n + top_ - 1, bottom_);
      column_ = std::min(column + left_ - 1, right_);
      break;
    }
    case 'A':  // CUU: cursor up
      row_ = std::max(row_ - n, top_);
      break;
    case 'B':  // CUD: cursor down
      row_ = std::min(row_ + n, bottom_);
      break;
    case 'C':  // CUF: cursor forward
      column_ = std::min(column_ + n, right_);
      break;
    case 'D':  // CUB: cursor back
      column_ = std::max(column_ - n, left_);
      break;
    case 's':  // save cursor
      saved_row_ = row_;
      saved_column_ = column_;
      state_ = 0;
      return;
    case 'u':  // restore cursor
      row_ = saved_row_;
      column_ = saved_column_;
      break;
    case 'J':  // ED: every form clears the whole window
      state_ = 0;
      clear_window();
      return;
    case 'K': {  // EL: erase to the right edge of the window
      Cell* cell = &cells_[index(row_, column_)];
      std::fill(cell, cell + (right_ - column_ + 1), Cell{' ', attr_});
      break;
    }
    case 'm':  // SGR: select graphic rendition
      if (count_ == 0) {
        params_[0] = 0;
        count_ = 1;
      }
      for (int k = 0; k < count_; ++k) {
        const int v = params_[k];
        if (v == 0) {
          attr_ = 7;
        } else if (v == 1) {
          attr_ |= 0x08;
        } else if (v == 5) {
          attr_ |= 0x80;
        } else if (v == 7) {
          attr_ =
              static_cast<uint8_t>((attr_ & 0x88) | ((attr_ & 0x07) << 4) | ((attr_ >> 4) & 0x07));
        } else if (v >= 30 && v <= 37) {
          attr_ = static_cast<uint8_t>((attr_ & ~0x07) | kAnsiToPc[v - 30]);
        } else if (v >= 40 && v <= 47) {
          attr_ = static_cast<uint8_t>((attr_ & ~0x70) | (kAnsiToPc[v - 40] << 4));
        }
      }
      state_ = 0;
      return;
    case 'n': {  // DSR: the caller asks where the cursor is
      char reply[16];
      const int len = std::snprintf(reply, sizeof reply, "\x1b[%02d;%02dR", row_, column_);
      state_ = 0;
      if (reply_) reply_(std::string_view(reply, static_cast<std::size_t>(len)));
      return;
    }
    default:  // unknown final: the sequence ends and the byte is text
      state_ = 0;
      text_char(c);
      return;
  }
  state_ = 0;
  touch();
}

void Screen::set_window(int left, int top, int right, int bottom) {
  if (left == -1) {
    left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  } else if (1 <= left && left <= right && right <= kColumns && 1 <= top && top <= bottom &&
             bottom <= kRows) {
    left_ = left, top_ = top, right_ = right, bottom_ = bottom;
  }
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
}

void Screen::scroll_window_up() {
  const int width = right_ - left_ + 1;
  if (width == kColumns) {
    // Whole rows change places by their numbers; no cell moves. A long
    // display scrolls once a line.
    std::rotate(row_at_.begin() + (top_ - 1), row_at_.begin() + top_, row_at_.begin() + bottom_);
  } else {
    for (int r = top_; r < bottom_; ++r) {
      std::copy_n(&cells_[index(r + 1, left_)], width, &cells_[index(r, left_)]);
    }
  }
  Cell* last = &cells_[index(bottom_, left_)];
  std::fill(last, last + width, Cell{' ', attr_});
  touch();
}

void Screen::set_cursor(int row, int column) {
  // Kept inside the window, where the interpreter expects it.
  row_ = std::clamp(row, top_, bottom_);
  column_ = std::clamp(column, left_, right_);
  touch();
}

void Screen::put_text(int row, int column, std::string_view cp437, uint8_t attr) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  const std::size_t room = static_cast<std::size_t>(kColumns - column + 1);
  Cell* cell = &cells_[index(row, column)];
  for (std::size_t k = 0; k < cp437.size() && k < room; ++k) {
    cell[k] = Cell{static_cast<uint8_t>(cp437[k]), attr};
  }
  touch();
}

void Screen::fill_row(int row, uint8_t attr) {
  if (row < 1 || row > kRows) return;
  Cell* cell = &cells_[index(row, 1)];
  std::fill(cell, cell + kColumns, Cell{' ', attr});
  touch();
}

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
    for (std::size_t k = 0; k < cp.size(); ++k) {
      const uint8_t a = cells_[index(r, static_cast<int>(k) + 1)].attr;
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
  }
  return out;
}

}  // namespace igm
