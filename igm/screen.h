// The local screen emulator: the PC's 80 by 25 text screen held in memory,
// and the small ANSI interpreter that writes into it whatever the caller is
// sent. It knows nothing of real terminals; a console backend shows it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
  void text_char(uint8_t c);
  void sequence_char(uint8_t c);
  void write_cell(uint8_t c);
  void line_feed();
  void store_number();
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

  // Interpreter: 0 text, 1 after ESC, 2 inside ESC [.
  int state_ = 0;
  std::array<int, 11> params_{};
  int count_ = 0;
  int number_ = 0;
  bool digit_seen_ = false;

  uint64_t generation_ = 0;
  std::function<void(std::string_view)> reply_;
  std::function<void()> bell_;
};

}  // namespace igm
