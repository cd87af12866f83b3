// The local screen emulator: the PC's 80 by 25 text screen held in memory,
// written by the ANSI interpreter with whatever the caller is sent. It
// knows nothing of real terminals; a console backend shows it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "igm/ansi_parser.h"
#include "igm/sequence_memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace igm {

// One character cell: a CP437 character and a PC text attribute (bits 0-2
// foreground, bit 3 bright, bits 4-6 background, bit 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2, "cells are made and compared as bytes");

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
  // window. `write_text` takes n bytes that are all cells (no control
  // characters), of which `readable` may be read, and wraps at the
  // window's right edge.
  void write_text(const uint8_t* bytes, std::size_t n, std::size_t readable) {
    generation_ += n;
    // Inline: colour art calls it for every cell or three.
    if constexpr (std::endian::native == std::endian::little) {
      if (n < 8 && readable >= 8 && column_ + static_cast<int>(n) <= right_ + 1) {
        write_short_run(bytes, n);
        return;
      }
    }
    write_long_run(bytes, n);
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
  // The generation of the last change to the cells of `row` (any row, the
  // status line too): a backend that remembers the generation it drew
  // passes over the rows that have not changed since without looking at
  // their cells.
  uint64_t row_generation(int row) const {
    return row_generation_[static_cast<std::size_t>(row - 1)];
  }
  // Counts the clears of a window as wide as the screen from its top row,
  // so that a backend may clear its display too, rather than blank each
  // cell; and the attribute of the last one.
  uint64_t clear_count() const { return clears_; }
  uint8_t clear_attribute() const { return clear_attr_; }
  int clear_bottom() const { return clear_bottom_; }  // the last such clear's bottom row
  // The generation of the last such clear: its rows whose generation is
  // no later still hold its blanks.
  uint64_t clear_generation() const { return clear_generation_; }

  // Snapshots for tests and the sysop: rows joined by '\n', trailing blanks
  // of each row cut. `row_text` is CP437; the others are UTF-8.
  std::string row_text(int row) const;
  std::string text() const;
  // Like `text`, each row followed by " |" and its attributes as two hex
  // upper-case digits per cell (up to the last non-blank cell).
  std::string text_with_attributes() const;

  // An attribute eight times over, one for each of eight cells.
  static constexpr uint64_t eight(uint8_t attr) { return 0x0101010101010101ULL * attr; }

  // Fewer than eight cells at `cell`, with eight bytes readable from
  // `bytes` and eight cells from `cell`, in the attribute `attrs` holds
  // eight times: eight cells are made in one go, and those past the run
  // keep what they were, with no loop whose length varies.
  static void store_short(Cell* cell, const uint8_t* bytes, std::size_t n, uint64_t attrs) {
#if defined(__SSE2__)
    auto* at = reinterpret_cast<__m128i*>(cell);
    _mm_storeu_si128(at, laid_over(_mm_loadu_si128(at), bytes, n, attrs));
#else
    // The bytes four at a time spread to the low bytes of four cells.
    const auto spread = [](uint64_t x) {
      x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
      return (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
    };
    uint64_t in;
    std::memcpy(&in, bytes, sizeof in);
    const uint64_t in_cells = spread(attrs & 0xFFFFFFFFULL) << 8;
    const uint64_t low = spread(in & 0xFFFFFFFFULL) | in_cells, high = spread(in >> 32) | in_cells;
    // Which cells of the eight are the run's.
    const unsigned bits = 16 * static_cast<unsigned>(n);
    const uint64_t low_mask = bits >= 64 ? ~0ULL : (1ULL << bits) - 1;
    const uint64_t high_mask = bits <= 64 ? 0 : (1ULL << (bits - 64)) - 1;
    uint64_t old[2];
    std::memcpy(old, cell, sizeof old);
    old[0] = (old[0] & ~low_mask) | (low & low_mask);
    old[1] = (old[1] & ~high_mask) | (high & high_mask);
    std::memcpy(cell, old, sizeof old);
#endif
  }

  // The cursor and the attribute taken out of the screen into a value
  // the caller keeps in registers, for art: a colour and a
  // cell or three, over and over, where every cell written to the screen
  // itself would have the compiler read the cursor back from it. The
  // cursor is held as its cell and the room right of it in the row, which
  // is all a write needs. The pen writes only inside the cursor's row and
  // never up to its end (no wrap, no scroll), and marks a row it wrote
  // with the generation as the screen does, once, as it leaves the row;
  // `put_pen` gives back what it did.
  class Pen {
   public:
    int row() const { return screen_->row_; }
    int column() const { return screen_->right_ - static_cast<int>(room_); }
    int top() const { return screen_->top_; }
    int left() const { return screen_->left_; }
    uint8_t attribute() const { return static_cast<uint8_t>(attrs_); }
    // attribute & keep | set, each of the three eight times over.
    void set_attribute(uint64_t keep, uint64_t set) { attrs_ = (attrs_ & keep) | set; }
    void set_cursor(int row, int column) {
      leave_row();
      // The window and the rows from the screen itself: what the pen
      // holds apart is only what art changes at every turn.
      Screen& s = *screen_;
      s.row_ = std::clamp(row, s.top_, s.bottom_);
      const int c = std::clamp(column, s.left_, s.right_);
      cell_ = &s.cells_[s.index(s.row_, c)];
      room_ = static_cast<std::size_t>(s.right_ - c);
      s.pen_entered_ = ++generation_;
      look_ahead();
    }
    // Whether n cells written at the cursor leave it inside the row.
    bool fits(std::size_t n) const { return room_ >= n; }
    // Fewer than eight cells that fit, with eight bytes readable.
    void write_short(const uint8_t* bytes, std::size_t n) {
#if defined(__SSE2__)
      // The eight cells from where the cursor will be, read before this
      // write's store: it puts back unchanged those it shares with them,
      // and a read after it would wait for the store to reach the cache
      // rather than take its bytes on the way.
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell_ + n));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cell_), laid_over(ahead_, bytes, n, attrs_));
      ahead_ = next;
#else
      store_short(cell_, bytes, n, attrs_);
#endif
      moved(n);
    }
    // n cells that fit, with `readable` bytes readable, eight at least.
    void write(const uint8_t* bytes, std::size_t n, std::size_t readable) {
      Cell* cell = cell_;
      moved(n);
#if defined(__SSE2__)
      for (; n >= 8; n -= 8, readable -= 8, bytes += 8, cell += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), eight_cells(bytes, attrs_));
      }
#else
      for (; n >= 8; --n, --readable) *cell++ = Cell{*bytes++, attribute()};
#endif
      if (readable >= 8) {
        store_short(cell, bytes, n, attrs_);
      } else {
        for (std::size_t k = 0; k < n; ++k) cell[k] = Cell{bytes[k], attribute()};
      }
      look_ahead();
    }

   private:
    friend class Screen;
    explicit Pen(Screen& screen)
        : screen_(&screen),
          cell_(&screen.cells_[screen.index(screen.row_, screen.column_)]),
          room_(static_cast<std::size_t>(screen.right_ - screen.column_)),
          attrs_(eight(screen.attr_)),
          generation_(screen.generation_) {
      screen.pen_entered_ = generation_;
      look_ahead();
    }
    // The eight cells from the cursor's as they are: from any cell of a
    // row, eight are there to read.
    void look_ahead() {
#if defined(__SSE2__)
      ahead_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell_));
#endif
    }
    void moved(std::size_t n) {
      cell_ += n;
      room_ -= n;
      generation_ += n;
    }
    void leave_row() const {
      Screen& s = *screen_;
      if (generation_ != s.pen_entered_) {
        s.row_generation_[static_cast<std::size_t>(s.row_ - 1)] = generation_;
      }
    }
    Screen* screen_;
    Cell* cell_;        // the cursor's
    std::size_t room_;  // cells right of it in the window
    uint64_t attrs_;    // the attribute, eight times over
    uint64_t generation_;
#if defined(__SSE2__)
    __m128i ahead_;  // the eight cells from the cursor's, as they are
#endif
  };
  Pen pen() { return Pen(*this); }
  void put_pen(const Pen& p) {
    p.leave_row();
    column_ = p.column();
    attr_ = p.attribute();
    generation_ = p.generation_;
  }

 private:
#if defined(__SSE2__)
  static __m128i eight_cells(const uint8_t* bytes, uint64_t attrs) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)),
                             _mm_cvtsi64_si128(static_cast<long long>(attrs)));
  }
  // Eight cells as they are, with the first n of them made from `bytes`
  // in the attribute `attrs` holds eight times: the eight bytes and the
  // attributes interleaved are eight cells, and those past the run are
  // taken from `old`.
  static __m128i laid_over(__m128i old, const uint8_t* bytes, std::size_t n, uint64_t attrs) {
    const __m128i mine = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRunCells[n].data()));
    return _mm_or_si128(_mm_and_si128(mine, eight_cells(bytes, attrs)),
                        _mm_andnot_si128(mine, old));
  }
#endif
  int index(int row, int column) const {
    return row_at_[static_cast<std::size_t>(row - 1)] * kColumns + (column - 1);
  }
  void next_line();
  void touch() { ++generation_; }
  // After the generation has counted the change.
  void mark_row(int row) { row_generation_[static_cast<std::size_t>(row - 1)] = generation_; }
  void mark_rows(int first, int last) {
    for (int r = first; r <= last; ++r) mark_row(r);
  }
  // Fewer than eight cells, with eight bytes readable, that the row has
  // room for.
  void write_short_run(const uint8_t* bytes, std::size_t n) {
    mark_row(row_);
    store_short(&cells_[index(row_, column_)], bytes, n, eight(attr_));
    column_ += static_cast<int>(n);
    if (column_ > right_) {
      column_ = left_;
      next_line();
    }
  }
  // For a short run of n cells, the bytes of the eight cells that are its.
  static constexpr std::array<std::array<uint8_t, 16>, 8> kRunCells = [] {
    std::array<std::array<uint8_t, 16>, 8> t{};
    for (std::size_t n = 0; n < 8; ++n) {
      for (std::size_t i = 0; i < 2 * n; ++i) t[n][i] = 0xFF;
    }
    return t;
  }();
  void write_long_run(const uint8_t* bytes, std::size_t n) {
    // Row by row, without a look at each byte.
    const uint8_t attr = attr_;
    for (;;) {
      mark_row(row_);
      Cell* cell = &cells_[index(row_, column_)];
      const std::size_t k = std::min(static_cast<std::size_t>(right_ - column_ + 1), n);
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

  // Seven cells past the last row, so that eight from any cell of a row
  // may be read and stored back (those past the row as they were).
  std::array<Cell, kColumns * kRows + 7> cells_{};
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

  AnsiParser parser_;               // what is left of a sequence between writes
  SequenceMemory sequence_memory_;  // the sequences seen, by their bytes

  uint64_t generation_ = 0;
  std::array<uint64_t, kRows> row_generation_{};
  // The generation as the pen came to the cursor's row: the pen keeps in
  // the screen itself, with the row, what it needs only as it changes rows.
  uint64_t pen_entered_ = 0;
  uint64_t clears_ = 0;
  uint8_t clear_attr_ = 7;
  int clear_bottom_ = kRows;
  uint64_t clear_generation_ = 0;
  std::function<void(std::string_view)> reply_;
  std::function<void()> bell_;
};

}  // namespace igm
