#include "igm/terminal_renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "igm/colour.h"
#include "igm/cp437.h"

namespace igm {
namespace {

// A short piece of output made once: a glyph's UTF-8 or a colour's
// sequence. Copied whole, in one move of N bytes, into a buffer that has
// the room; what lies past `size` is written over next.
template <std::size_t N>
struct alignas(N) Piece {
  char bytes[N - 1]{};
  uint8_t size = 0;

  constexpr void add(char c) { bytes[size++] = c; }
  constexpr void add_number(int n) {
    if (n >= 10) add(static_cast<char>('0' + n / 10));
    add(static_cast<char>('0' + n % 10));
  }
};

// Each CP437 byte as UTF-8, four bytes moved at once; NUL shows as a
// blank, as on the PC.
constexpr std::array<Piece<4>, 256> kGlyphs = [] {
  std::array<Piece<4>, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) {
    const char32_t cp = b == 0 ? U' ' : kCp437[b];
    Piece<4>& g = t[b];
    if (cp < 0x80) {
      g.add(static_cast<char>(cp));
    } else if (cp < 0x800) {
      g.add(static_cast<char>(0xC0 | (cp >> 6)));
      g.add(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      g.add(static_cast<char>(0xE0 | (cp >> 12)));
      g.add(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      g.add(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return t;
}();
static_assert([] {
  for (char32_t cp : kCp437) {
    if (cp > 0xFFFF) return false;  // every glyph fits in three bytes
  }
  return true;
}());

// Each PC attribute as one whole SGR sequence: bright is the bright
// foreground, blink is blink.
constexpr std::array<Piece<16>, 256> kColours = [] {
  std::array<Piece<16>, 256> t{};
  for (std::size_t attr = 0; attr < t.size(); ++attr) {
    Piece<16>& s = t[attr];
    const int fg = kPcToAnsi[attr & 7];
    for (char c : {'\x1b', '[', '0', ';'}) s.add(c);
    s.add_number((attr & 0x08) ? 90 + fg : 30 + fg);
    s.add(';');
    s.add_number(40 + kPcToAnsi[(attr >> 4) & 7]);
    if (attr & 0x80) s.add(';'), s.add('5');
    s.add('m');
  }
  return t;
}();

// A move of the cursor in two pieces: ESC [ row ; and column H.
constexpr std::array<Piece<8>, Screen::kRows + 1> kMoveRows = [] {
  std::array<Piece<8>, Screen::kRows + 1> t{};
  for (int r = 1; r <= Screen::kRows; ++r) {
    Piece<8>& m = t[static_cast<std::size_t>(r)];
    m.add('\x1b'), m.add('['), m.add_number(r), m.add(';');
  }
  return t;
}();
constexpr std::array<Piece<4>, Screen::kColumns + 1> kMoveColumns = [] {
  std::array<Piece<4>, Screen::kColumns + 1> t{};
  for (int c = 1; c <= Screen::kColumns; ++c) {
    Piece<4>& m = t[static_cast<std::size_t>(c)];
    m.add_number(c), m.add('H');
  }
  return t;
}();

constexpr int kCells = Screen::kColumns * Screen::kRows;
// Black behind the clear as well: a terminal whose own background is
// light erases in the colour set, and the skipped blanks stay black.
constexpr std::string_view kClearColour = "\x1b[0;37;40m";
constexpr std::string_view kClear = "\x1b[0;37;40m\x1b[2J";
constexpr std::string_view kEraseToCursor = "\x1b[1J";
constexpr std::size_t kRowBytes = sizeof(Cell) * Screen::kColumns;

constexpr std::size_t kMoveBytes = 8;  // ESC [ 25 ; 80 H
// Every cell a move, a colour and a glyph of its own, and the cursor.
constexpr std::size_t kFrameBytes =
    std::max(kClear.size(), kClearColour.size() + kMoveBytes + kEraseToCursor.size()) +
    kCells * (kMoveBytes + 13 + 3) + kMoveBytes + 6 + sizeof(Piece<16>);

template <std::size_t N>
char* put(char* out, const Piece<N>& piece) {
  static_assert(sizeof piece == N);
  std::memcpy(out, &piece, N);
  return out + piece.size;
}

char* put(char* out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// A row's cells as a mask: bit c of the 80 for column c + 1, the first 64
// in bits[0].
struct RowMask {
  uint64_t bits[2] = {0, 0};

  bool none() const { return (bits[0] | bits[1]) == 0; }
  RowMask operator|(RowMask m) const { return {{bits[0] | m.bits[0], bits[1] | m.bits[1]}}; }
  RowMask operator&(RowMask m) const { return {{bits[0] & m.bits[0], bits[1] & m.bits[1]}}; }
  RowMask operator~() const { return {{~bits[0], ~bits[1]}}; }
  // Towards the higher columns, and towards the lower (0 < k < 64).
  RowMask up(int k) const { return {{bits[0] << k, (bits[1] << k) | (bits[0] >> (64 - k))}}; }
  RowMask down(int k) const { return {{(bits[0] >> k) | (bits[1] << (64 - k)), bits[1] >> k}}; }
  // The lowest column set, which is then cleared; only while not none().
  int take() {
    if (bits[0] != 0) {
      const int c = std::countr_zero(bits[0]);
      bits[0] &= bits[0] - 1;
      return c;
    }
    const int c = 64 + std::countr_zero(bits[1]);
    bits[1] &= bits[1] - 1;
    return c;
  }
};

// How a cell looks (`looks`): itself, or for a blank (' ' or NUL, in
// any foreground) only its background and blink. The renderer keeps what
// the terminal shows in this form, so that a compare of two cells is one
// of sixteen bits; a blank on black is all clear, as the terminal's clear
// leaves every cell.
//
// A row's cells that look other than the terminal shows them, and those
// that look other than a blank on black.
struct RowChanges {
  RowMask from_shown, from_blank;
};

#if defined(__SSE2__)
// A cell in each sixteen-bit lane as it looks.
__m128i looks(__m128i cells) {
  const __m128i blank =
      _mm_cmpeq_epi16(_mm_and_si128(cells, _mm_set1_epi16(0x00DF)), _mm_setzero_si128());
  return _mm_andnot_si128(_mm_and_si128(blank, _mm_set1_epi16(0x0FFF)), cells);
}

// The changes of a row, after which the terminal counts as showing it as
// it is. Sixteen cells a step, with the 16-byte compares every x86-64
// has; inline, so that a caller that needs one mask makes only that one.
inline RowChanges changes(const Cell* now, Cell* shown) {
  static_assert(Screen::kColumns == 80);
  const auto in = [](const Cell* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // Sixteen bits, set where a lane of the two is not set.
  const auto unlike = [](__m128i a, __m128i b) {
    return uint64_t{static_cast<uint16_t>(~_mm_movemask_epi8(_mm_packs_epi16(a, b)))};
  };
  const __m128i zero = _mm_setzero_si128();
  const auto sixteen = [&](int c) {
    const __m128i a = looks(in(now + c)), b = looks(in(now + c + 8));
    const uint64_t from_shown =
        unlike(_mm_cmpeq_epi16(a, in(shown + c)), _mm_cmpeq_epi16(b, in(shown + c + 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + c), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + c + 8), b);
    return std::array<uint64_t, 2>{
        from_shown, unlike(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero))};
  };
  const auto s0 = sixteen(0), s1 = sixteen(16), s2 = sixteen(32), s3 = sixteen(48),
             s4 = sixteen(64);
  const auto row = [&](int k) {
    return RowMask{{s0[k] | s1[k] << 16 | s2[k] << 32 | s3[k] << 48, s4[k]}};
  };
  return {row(0), row(1)};
}
#else
Cell looks(Cell cell) {
  return (cell.ch & 0xDF) == 0 ? Cell{0, static_cast<uint8_t>(cell.attr & 0xF0)} : cell;
}

RowChanges changes(const Cell* now, Cell* shown) {
  RowChanges d;
  for (int c = 0; c < Screen::kColumns; ++c) {
    const Cell cell = looks(now[c]);
    const uint64_t bit = uint64_t{1} << (c & 63);
    if (!(cell == shown[c])) d.from_shown.bits[c >> 6] |= bit;
    if (!(cell == Cell{0, 0})) d.from_blank.bits[c >> 6] |= bit;
    shown[c] = cell;
  }
  return d;
}
#endif

// Cells one after another, each its glyph, a colour given where it
// changes; eight cells of any of them may be read. Up to eight cells of
// one colour a step: printable ASCII, the words of a screen and most of
// what is drawn, in one store; other glyphs each from the table, with no
// look at the colour.
char* put_cells(char* out, const Cell* cell, int n, int& terminal_attr) {
  // A copy, which the stores to `out` cannot change: the compiler keeps it
  // in a register.
  int attr = terminal_attr;
  const Cell* const stop = cell + n;
#if defined(__SSE2__)
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  const __m128i below_printable = _mm_set1_epi16(0x1F), above_printable = _mm_set1_epi16(0x7F);
  __m128i attrs = _mm_set1_epi16(static_cast<short>(attr));
  while (cell < stop) {
    if (cell->attr != attr) {
      out = put(out, kColours[cell->attr]);
      attr = cell->attr;
      attrs = _mm_set1_epi16(static_cast<short>(attr));
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell));
    const __m128i ch = _mm_and_si128(v, low_bytes);
    const auto bits = [](__m128i lanes) {
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128())));
    };
    const unsigned same = bits(_mm_cmpeq_epi16(_mm_srli_epi16(v, 8), attrs));
    const unsigned plain =
        same & bits(_mm_and_si128(_mm_cmpgt_epi16(ch, below_printable),
                                  _mm_cmplt_epi16(ch, above_printable)));
    const auto left = static_cast<int>(stop - cell);
    if (plain & 1) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(ch, ch));
      const int k = std::min(std::countr_one(plain), left);
      out += k;
      cell += k;
    } else {
      for (const Cell* end = cell + std::min(std::countr_one(same), left); cell < end; ++cell) {
        out = put(out, kGlyphs[cell->ch]);
      }
    }
  }
#else
  for (; cell < stop; ++cell) {
    if (cell->attr != attr) {
      out = put(out, kColours[cell->attr]);
      attr = cell->attr;
    }
    out = put(out, kGlyphs[cell->ch]);
  }
#endif
  terminal_attr = attr;
  return out;
}

// Unchanged cells between two runs that are drawn again rather than moved
// over: a move takes six to eight bytes.
constexpr int kJoinedGap = 4;

// The changed cells with each gap of up to kJoinedGap cells between two
// of them filled: spread towards the higher columns by the gap, then cut
// back as much, which closes the gaps no longer than it and gives back
// every other edge.
RowMask joined(RowMask changed) {
  RowMask spread = changed;
  for (int k = 1; k <= kJoinedGap; ++k) spread = spread | changed.up(k);
  RowMask cut = spread;
  for (int k = 1; k <= kJoinedGap; ++k) cut = cut & spread.down(k);
  return cut;
}

char* put_move(char* out, int row, int column) {
  out = put(out, kMoveRows[static_cast<std::size_t>(row)]);
  return put(out, kMoveColumns[static_cast<std::size_t>(column)]);
}

// The `changed` cells of row `r`, taken from `cells`, of which eight past
// any may be read: a run of them at a time, the cursor moved to its start,
// then its glyphs one after another.
char* put_row(char* out, int r, RowMask changed, const Cell* cells, int& attr) {
  const RowMask runs = joined(changed);
  RowMask starts = runs & ~runs.up(1), ends = runs & ~runs.down(1);
  while (!starts.none()) {
    const int first = starts.take(), last = ends.take();
    out = put_move(out, r, first + 1);
    out = put_cells(out, cells + first, last - first + 1, attr);
  }
  return out;
}

using RowMasks = std::array<RowMask, Screen::kRows>;

// What the terminal shows: how each of its cells looks, row by row as the
// grid's, and the rows that are all blank on black (bit r - 1).
struct Shown {
  Cell* cells;
  uint32_t& blank_rows;

  // Row r's changes, after which the terminal counts as showing it.
  RowChanges take(const Screen& screen, int r) {
    const RowChanges row =
        changes(&screen.cell(r, 1), cells + static_cast<std::ptrdiff_t>(r - 1) * Screen::kColumns);
    const uint32_t bit = uint32_t{1} << (r - 1);
    blank_rows = row.from_blank.none() ? blank_rows | bit : blank_rows & ~bit;
    return row;
  }
  // The terminal cleared row r.
  void cleared(int r) {
    if ((blank_rows >> (r - 1)) & 1) return;
    std::fill_n(cells + static_cast<std::ptrdiff_t>(r - 1) * Screen::kColumns, Screen::kColumns,
                Cell{0, 0});
    blank_rows |= uint32_t{1} << (r - 1);
  }
};

// After a clear of the grid the terminal is cleared too, its rows down to
// the clear's bottom (the status line below stays), and from then on
// their blanks count as shown: only what is not blank is drawn. Unless
// fewer rows look other than the terminal shows than would after a
// clear: a screen drawn anew much as it was (a menu after a clear) then
// costs next to nothing. Either way `masks` gets the changes of those
// rows.
char* after_clear(const Screen& screen, Shown shown, char* out, RowMasks& masks, int& attr) {
  const int bottom = screen.clear_bottom();
  // The rows not written since the clear hold its blanks. On black they
  // look as a cleared row of the terminal, and as what it shows where
  // that is a blank row: no need to look at their cells.
  const bool on_black = (screen.clear_attribute() & 0xF0) == 0;
  uint32_t untouched = 0;
  RowMasks from_blank;
  int unlike_shown = 0, unlike_blank = 0;
  for (int r = 1; r <= bottom; ++r) {
    const auto k = static_cast<std::size_t>(r - 1);
    if (on_black && screen.row_generation(r) <= screen.clear_generation()) {
      untouched |= uint32_t{1} << k;
      unlike_shown += !((shown.blank_rows >> k) & 1);
      continue;
    }
    const RowChanges row = shown.take(screen, r);
    masks[k] = row.from_shown;
    from_blank[k] = row.from_blank;
    unlike_shown += !row.from_shown.none();
    unlike_blank += !row.from_blank.none();
  }
  if (unlike_shown <= unlike_blank) {
    // The untouched rows that the terminal shows other than blank.
    for (int r = 1; r <= bottom; ++r) {
      if ((untouched & ~shown.blank_rows) >> (r - 1) & 1) {
        masks[static_cast<std::size_t>(r - 1)] = shown.take(screen, r).from_shown;
      }
    }
    return out;
  }
  if (bottom == Screen::kRows) {
    out = put(out, kClear);
  } else {
    // Erased from the top left corner to the clear's last cell.
    out = put(out, kClearColour);
    out = put_move(out, bottom, Screen::kColumns);
    out = put(out, kEraseToCursor);
  }
  attr = -1;
  for (int r = 1; r <= bottom; ++r) {
    const auto k = static_cast<std::size_t>(r - 1);
    if ((untouched >> k) & 1) {
      shown.cleared(r);
      masks[k] = RowMask{};
    } else {
      masks[k] = from_blank[k];
    }
  }
  return out;
}

}  // namespace

TerminalRenderer::TerminalRenderer() : frame_(new char[kFrameBytes]) {}

std::string_view TerminalRenderer::draw(const Screen& screen) {
  char* const start = frame_.get();
  char* out = start;
  const bool forgotten = std::exchange(whole_, false);
  const bool cleared = screen.clear_count() != clears_seen_;
  clears_seen_ = screen.clear_count();
  // A row of the grid that has not changed since the last draw shows as
  // it is, unless the terminal's screen is not known.
  const bool every_row =
      forgotten || &screen != drawn_ || screen.generation() < drawn_generation_;
  Shown shown{shown_.data(), shown_blank_};
  RowMasks masks;
  int known = 0;  // rows whose changes are in `masks`
  if (forgotten) {
    out = put(out, kClear);
    attr_ = -1;
    known = Screen::kRows;
    for (int r = 1; r <= known; ++r) {
      masks[static_cast<std::size_t>(r - 1)] = shown.take(screen, r).from_blank;
    }
  } else if (cleared) {
    out = after_clear(screen, shown, out, masks, attr_);
    known = screen.clear_bottom();
  }
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Cell* now = &screen.cell(r, 1);
    RowMask changed;
    if (r <= known) {
      changed = masks[static_cast<std::size_t>(r - 1)];
    } else if (every_row || screen.row_generation(r) > drawn_generation_) {
      changed = shown.take(screen, r).from_shown;
    }
    if (changed.none()) continue;
    std::memcpy(row_.data(), now, kRowBytes);
    out = put_row(out, r, changed, row_.data(), attr_);
  }
  drawn_ = &screen;
  drawn_generation_ = screen.generation();
  out = draw_cursor(screen, out, out != start);
  return {start, static_cast<std::size_t>(out - start)};
}

char* TerminalRenderer::draw_cursor(const Screen& screen, char* out, bool drew) {
  // After cells the terminal's cursor is wherever they ended.
  if (screen.cursor_visible()) {
    if (drew || !cursor_shown_ || screen.row() != cursor_row_ ||
        screen.column() != cursor_column_) {
      out = put_move(out, screen.row(), screen.column());
    }
    if (!cursor_shown_) out = put(out, "\x1b[?25h");
    cursor_shown_ = true;
    cursor_row_ = screen.row();
    cursor_column_ = screen.column();
  } else if (cursor_shown_) {
    out = put(out, "\x1b[?25l");
    cursor_shown_ = false;
  }
  return out;
}

}  // namespace igm
