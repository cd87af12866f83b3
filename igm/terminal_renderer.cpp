#include "igm/terminal_renderer.h"

#include <cstring>
#include <utility>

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

// Each CP437 byte as UTF-8; NUL shows as a blank, as on the PC.
constexpr std::array<Piece<8>, 256> kGlyphs = [] {
  std::array<Piece<8>, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) {
    const char32_t cp = b == 0 ? U' ' : kCp437[b];
    Piece<8>& g = t[b];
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

constexpr int kCells = Screen::kColumns * Screen::kRows;
// Black behind the clear as well: a terminal whose own background is
// light erases in the colour set, and the skipped blanks stay black.
constexpr std::string_view kClear = "\x1b[0;37;40m\x1b[2J";

// What a cell of the terminal is after kClear: a blank in grey on
// black, as on the PC. Any blank on black looks the
// same, so the blanks of the grid's clear count as that when they are.
Cell cleared_cell(const Screen& screen) {
  const uint8_t attr = screen.clear_attribute();
  return Cell{' ', (attr & 0xF0) == 0 ? attr : uint8_t{7}};
}

constexpr std::size_t kMoveBytes = 8;  // ESC [ 25 ; 80 H
// Every cell a move, a colour and a glyph of its own, and the cursor.
constexpr std::size_t kFrameBytes =
    kClear.size() + kCells * (kMoveBytes + 13 + 3) + kMoveBytes + 6 + sizeof(Piece<16>);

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

// Cells as numbers, to compare them in one go.
uint16_t one(const Cell& cell) {
  uint16_t v;
  std::memcpy(&v, &cell, sizeof v);
  return v;
}
uint64_t four(const Cell* cells) {
  uint64_t v;
  std::memcpy(&v, cells, sizeof v);
  return v;
}

// Whether the terminal shows the two alike: the same cell, or blanks on
// the same background (a blank's colour is only its background).
bool looks_same(Cell a, Cell b) {
  if (one(a) == one(b)) return true;
  const auto blank = [](uint8_t ch) { return ch == ' ' || ch == 0; };
  return blank(a.ch) && blank(b.ch) && ((a.attr ^ b.attr) & 0xF0) == 0;
}

// The first column from `c` on where `now` looks other than `shown`, or
// the row's end.
int same_from(const Cell* now, const Cell* shown, int c) {
  // Four at a time while they are the same, or all blanks on black: the
  // rows of a cleared screen. A cell is that when its bits outside the
  // foreground and the blank's 0x20 are clear.
  constexpr uint64_t kNotBlankOnBlack = 0xF0DFF0DFF0DFF0DFULL;
  for (; c + 4 <= Screen::kColumns; c += 4) {
    const uint64_t a = four(now + c), b = four(shown + c);
    if (a != b && ((a | b) & kNotBlankOnBlack) != 0) break;
  }
  while (c < Screen::kColumns && looks_same(now[c], shown[c])) ++c;
  return c;
}

// One cell: its colour where the terminal (at `attr`) is in another, then
// its glyph.
char* put_cell(char* out, Cell cell, int& attr) {
  if (cell.attr != attr) {
    out = put(out, kColours[cell.attr]);
    attr = cell.attr;
  }
  return put(out, kGlyphs[cell.ch]);
}

// Unchanged cells between two runs that are drawn again rather than moved
// over: a move takes six to eight bytes.
constexpr int kJoinedGap = 4;

char* put_number(char* out, int n) {
  if (n >= 10) *out++ = static_cast<char>('0' + n / 10);
  *out++ = static_cast<char>('0' + n % 10);
  return out;
}

char* put_move(char* out, int row, int column) {
  *out++ = '\x1b';
  *out++ = '[';
  out = put_number(out, row);
  *out++ = ';';
  out = put_number(out, column);
  *out++ = 'H';
  return out;
}

}  // namespace

TerminalRenderer::TerminalRenderer() : frame_(new char[kFrameBytes]) {}

std::string_view TerminalRenderer::draw(const Screen& screen) {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  char* const start = frame_.get();
  char* out = start;
  // After a clear of the grid the terminal is cleared too, and from then
  // on its blanks count as shown: only what is not blank is drawn.
  const bool cleared = screen.clear_count() != clears_seen_;
  clears_seen_ = screen.clear_count();
  if (std::exchange(whole_, false) || cleared) {
    out = put(out, kClear);
    attr_ = -1;
    shown_.fill(cleared_cell(screen));
  }
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Cell* now = &screen.cell(r, 1);
    Cell* shown = &shown_[static_cast<std::size_t>((r - 1) * Screen::kColumns)];
    // Most rows have not changed since the last draw: one compare of the
    // row, not one of each cell.
    if (std::memcmp(now, shown, sizeof(Cell) * Screen::kColumns) == 0) continue;
    out = draw_row(out, r, now, shown);
    std::memcpy(shown, now, sizeof(Cell) * Screen::kColumns);
  }
  out = draw_cursor(screen, out, out != start);
  return {start, static_cast<std::size_t>(out - start)};
}

char* TerminalRenderer::draw_row(char* out, int r, const Cell* now, const Cell* shown) {
  int attr = attr_;
  int c = same_from(now, shown, 0);
  while (c < Screen::kColumns) {
    // A run of changed cells: the cursor goes to its start, then the
    // glyphs follow one another, a colour given where it changes. Runs a
    // few cells apart are joined: drawing the cells between again is
    // shorter than moving over them.
    out = put_move(out, r, c + 1);
    for (;;) {
      do {
        out = put_cell(out, now[c], attr);
        ++c;
      } while (c < Screen::kColumns && !looks_same(now[c], shown[c]));
      const int next = same_from(now, shown, c);
      if (next == Screen::kColumns || next - c > kJoinedGap) {
        c = next;
        break;
      }
      for (; c < next; ++c) out = put_cell(out, now[c], attr);
    }
  }
  attr_ = attr;
  return out;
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
