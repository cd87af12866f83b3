/*
 * Feeds byte streams to Screen, a terminal of 25 rows and 80 columns, and compares its cursor,
 * cells, attributes, replies and change counters with values worked out by hand. A Screen carries
 * its cursor, attribute, window and half-read sequence from one echo to the next, so table rows
 * start from a new one. The default window is rows 1 to 24; echo stays inside it, while put_text
 * and fill_row reach row 25. The split and art tests hold long writes to the result of single
 * bytes, and the generation tests check which rows a backend is told to redraw.
 */
#include "igm/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/text_rows.h"

namespace igm {
namespace {

struct CursorCase {
  const char* input;
  int row, column;
};

TEST(ScreenCursor, SequencesAndControlCharactersMoveTheCursor) {
  // Targets beyond the window stop at its edge, so 99;99 is 24;80. A missing or zero count moves
  // by one. Tabs stop at columns 8, 16 and so on, or at 80 when no stop is left: from 7 to 8, from
  // 8 to 16, from 79 to 80. LF keeps the column, so `abc\n` ends at column 4.
  const CursorCase cases[] = {
      {"\x1b[10;5H", 10, 5},
      {"\x1b[3;3H\x1b[H", 1, 1},
      {"\x1b[99;99H", 24, 80},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[5;10f", 5, 10},
      {"\x1b[;5H", 5, 1},  // an empty parameter takes no slot
      {"\x1b[1989H", 24, 1},
      {"\x1b[10;10H\x1b[3A", 7, 10},
      {"\x1b[10;10H\x1b[A", 9, 10},
      {"\x1b[10;10H\x1b[0A", 9, 10},
      {"\x1b[2;2H\x1b[5A", 1, 2},
      {"\x1b[20;1H\x1b[9B", 24, 1},
      {"\x1b[1;75H\x1b[9C", 1, 80},
      {"\x1b[1;5H\x1b[9D", 1, 1},
      {"\x1b[1;5H\x1b[2D", 1, 3},
      {"\x1b[5;6H\x1b[s\x1b[1;1H\x1b[u", 5, 6},
      {"\t", 1, 8},
      {"\x1b[1;7H\t", 1, 8},
      {"\x1b[1;8H\t", 1, 16},
      {"\x1b[1;79H\t", 1, 80},
      {"ab\b", 1, 2},
      {"\b", 1, 1},
      {"abc\r", 1, 1},
      {"abc\n", 2, 4},
      {"\x1b[24;5H\n", 24, 5},
      {"\x1b[?25h", 1, 1},
  };
  for (const CursorCase& c : cases) {
    Screen s;
    s.echo(c.input);
    EXPECT_EQ(c.row, s.row()) << testing::PrintToString(c.input);
    EXPECT_EQ(c.column, s.column()) << testing::PrintToString(c.input);
  }
}

struct TextCase {
  // A view and not a C string, because one input contains a NUL that has to reach the screen; the
  // `sv` suffix keeps its length.
  std::string_view input;
  std::string_view row1;
};

TEST(ScreenText, WhatIsNotASequenceOfOursShowsAsText) {
  using namespace std::literals;
  // A sequence that is given up loses what was read so far, and the byte that broke it is shown.
  // What counts is the number before the next digit: 1989 is still taken and clamps to row 24 in
  // the cursor table, while one more digit after 199 gives up and `9H` appears.
  const TextCase cases[] = {
      {"\x1b[1;24r", "r"},                     // unknown final byte
      {"\x1bXa", "Xa"},                        // ESC without '[' is dropped
      {"\x1b\x1b[2Cb", "  b"},                 // a second ESC starts afresh
      {"\x1b[1999H", "9H"},                    // a number past 199 abandons the sequence
      {"\x1b[=5h", "=5h"},                     // '=' ends the sequence
      {"\x1b[?7h", ""},                        // modes are ignored
      {"ab\bc", "ac"},                         // BS does not erase
      {"\x01\x7f\x00x"sv, "\x01\x7f\x00x"sv},  // other bytes are cells
      {"abcdef\x1b[1;3H\x1b[K", "ab"},
      {"abc\x1b[2J", ""},
      {"abc\x1b[1J", ""},
  };
  for (const TextCase& c : cases) {
    Screen s;
    s.echo(c.input);
    EXPECT_EQ(c.row1, s.row_text(1)) << testing::PrintToString(c.input);
  }
}

// Text in short runs between colours, as art sends it: the cells past a
// run keep what they showed, and a run that ends at the right edge wraps.
TEST(ScreenText, ShortRunsChangeOnlyTheirOwnCells) {
  Screen s;
  s.echo("abcdefghij\x1b[1;3H\x1b[31mXY\x1b[1;77H\x1b[44mpqrs\x1b[0mt");
  std::string attrs = "07070404";  // then grey up to column 76
  for (int k = 4; k < 76; ++k) attrs += "07";
  const std::string rows = s.text_with_attributes();
  // A blue background with the red still in force makes 14 for `pqrs`, which fills columns 77 to
  // 80. The next letter, after the reset, therefore lands at the start of row 2. The double find
  // cuts the text after its second row.
  EXPECT_EQ("abXYefghij" + std::string(66, ' ') + "pqrs |" + attrs + "14141414\nt |07",
            rows.substr(0, rows.find('\n', rows.find('\n') + 1)));
  EXPECT_EQ(2, s.row());
  EXPECT_EQ(2, s.column());

  // At the end of a row, of the last row, and of rows that scrolling has
  // put in another order: the row below keeps its cells.
  for (const int scrolled : {0, 30}) {
    Screen end;
    end.set_window(-1, -1, -1, -1);
    // From row 1, 24 line feeds reach row 25 and the other 6 of the 30 scroll. The status text is
    // written after that, so it is on the bottom row in both rounds.
    end.echo(std::string(static_cast<std::size_t>(scrolled), '\n'));
    end.put_text(25, 1, "status", 0x2F);
    // The runs of two end at column 79, one short of the edge, so writing more cells than a run
    // has could spill into the row below. The closing text gives the stream bytes to go on with
    // after them.
    end.echo("\x1b[24;1Hnext row\x1b[23;78H\x1b[31mxy\x1b[25;78H\x1b[32mzw\x1b[1;1Hpadding");
    const std::string last_rows = end.text_with_attributes();
    std::string want = std::string(77, ' ') + "xy |";
    for (int k = 0; k < 77; ++k) want += "07";
    want += "0404\nnext row |0707070707070707\nstatus" + std::string(71, ' ') + "zw |";
    for (int k = 0; k < 6; ++k) want += "2F";
    for (int k = 0; k < 71; ++k) want += "07";
    want += "0202";
    EXPECT_EQ(want, last_rows.substr(last_rows.size() - want.size())) << "scrolled " << scrolled;
  }
}

struct AttrCase {
  uint8_t before;
  const char* input;
  uint8_t after;
};

TEST(ScreenAttribute, SelectGraphicRendition) {
  // The attribute has the foreground in bits 0 to 2, bright in 3, background in 4 to 6 and blink
  // in 7, with red as 4 and blue as 1. `1;33;44` is 8 + 6 + 0x10 = 0x1E. Inverse swaps the two
  // three-bit colours: 0x9C is 4 on 1, becomes 1 on 4 and keeps both flags, which makes 0xC9.
  const AttrCase cases[] = {
      {0x07, "\x1b[1;33;44m", 0x1E},
      {0x1E, "\x1b[m", 0x07},
      {0x1E, "\x1b[0m", 0x07},
      {0x1E, "\x1b[;m", 0x07},
      {0x1E, "\x1b[7m", 0x69},
      {0x9C, "\x1b[7m", 0xC9},  // bright and blink stay where they are
      {0x07, "\x1b[5m", 0x87},
      {0x07, "\x1b[31m", 0x04},
      {0x07, "\x1b[34m", 0x01},
      {0x07, "\x1b[36m", 0x03},
      {0x07, "\x1b[33m", 0x06},
      {0x0F, "\x1b[32m", 0x0A},
      {0x07, "\x1b[41m", 0x47},
      {0x07, "\x1b[46m", 0x37},
      {0x07, "\x1b[38;2m", 0x07},
      {0x07, "\x1b[1;;31m", 0x0C},
      {0x07, "\x1b[31;1m", 0x0C},
      {0x07, "\x1b[1;7;31m", 0x7C},                  // an inverse among others
      {0x07, "\x1b[0;1;5;31;44m", 0x9C},             // more than four
      {0x07, "\x1b[1;1;1;1;1;1;1;1;1;1;31m", 0x0F},  // ten parameters at most
      {0x07, "\x1b[12", 0x07},                       // not finished yet
  };
  for (const AttrCase& c : cases) {
    Screen s;
    s.set_attribute(c.before);
    s.echo(c.input);
    EXPECT_EQ(c.after, s.attribute()) << testing::PrintToString(c.input);
  }
}

TEST(ScreenAttribute, FormFeedResetsAndClearsInTheDefaultColour) {
  Screen s;
  s.put_text(25, 1, "status", 0x2F);
  // The form feed sets the attribute back before it clears, so the blank cells are 07 and not the
  // blue 17 in force.
  s.echo("\x1b[44mabc\x1b[5;5H\f");
  EXPECT_EQ(0x07, s.attribute());
  EXPECT_EQ("", s.row_text(1));
  EXPECT_EQ(0x07, s.cell(1, 1).attr);
  EXPECT_EQ(1, s.row());
  EXPECT_EQ(1, s.column());
  EXPECT_EQ("status", s.row_text(25));

  s.echo("\x1b[44m\x1b[2J");
  EXPECT_EQ(0x17, s.cell(24, 80).attr);  // J clears in the current attribute
  EXPECT_EQ(0x2F, s.cell(25, 1).attr);
}

TEST(ScreenText, CharactersTakeTheAttributeAndEraseToEndOfLineUsesIt) {
  Screen s;
  s.echo("\x1b[1;33;44mHi\x1b[0m!");
  EXPECT_EQ("Hi! |1E1E07", s.text_with_attributes().substr(0, 11));
  // Erase to end of line starts at the cursor's own cell, so the i goes too, and leaves the cursor
  // where it is.
  s.echo("\x1b[1;2H\x1b[41m\x1b[K");
  EXPECT_EQ("H", s.row_text(1));
  EXPECT_EQ(0x47, s.cell(1, 2).attr);
  EXPECT_EQ(0x47, s.cell(1, 80).attr);
  EXPECT_EQ(2, s.column());
}

TEST(ScreenScroll, LastCellOfTheWindowWrapsAndScrollsButLeavesRow25) {
  Screen s;
  s.fill_row(25, 0x2F);
  s.put_text(25, 2, "TimeLeft: 45", 0x2F);
  // x goes to column 79 and y to 80, the last cell of the window. Filling it moves the cursor on
  // at once, which scrolls rows 1 to 24 by one: the pair ends on row 23 and row 25 keeps its
  // status.
  s.echo("top\x1b[24;79Hxy");
  EXPECT_EQ(24, s.row());
  EXPECT_EQ(1, s.column());
  EXPECT_EQ(std::string(78, ' ') + "xy", s.row_text(23));
  EXPECT_EQ("", s.row_text(24));
  EXPECT_EQ("", s.row_text(1));  // "top" scrolled away
  EXPECT_EQ(" TimeLeft: 45", s.row_text(25));
  EXPECT_EQ(0x2F, s.cell(25, 80).attr);
}

TEST(ScreenScroll, LineFeedsScrollInTheCurrentAttribute) {
  Screen s;
  for (int i = 1; i <= 30; ++i) s.echo("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ("line 8", s.row_text(1));
  EXPECT_EQ("line 30", s.row_text(23));
  EXPECT_EQ(24, s.row());
  // The row that scrolls in takes the current attribute, 17; the one pushed up to row 23 keeps its
  // 07.
  s.echo("\x1b[44m\n");
  EXPECT_EQ("line 9", s.row_text(1));
  EXPECT_EQ(0x17, s.cell(24, 40).attr);
  EXPECT_EQ(0x07, s.cell(23, 40).attr);
}

TEST(ScreenScroll, AFullWidthWindowScrollsOnlyItsOwnRows) {
  Screen s;
  for (int r = 1; r <= 25; ++r) s.put_text(r, 1, "row " + std::to_string(r), 7);
  s.set_window(1, 3, 80, 6);
  // From row 6, the window's bottom, each CR LF scrolls rows 3 to 6. Five scrolls push out the
  // four old rows and then `new 1`.
  s.set_cursor(6, 1);
  for (int i = 1; i <= 5; ++i) s.echo("\r\nnew " + std::to_string(i));
  const std::vector<std::string> expected = {"row 1", "row 2", "new 2", "new 3",
                                             "new 4", "new 5", "row 7", "row 25"};
  const int rows[] = {1, 2, 3, 4, 5, 6, 7, 25};
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(expected[k], s.row_text(rows[k]));
  // Whatever row the cells of a screen row ended up in, direct writes
  // and clears still find it.
  s.put_text(4, 1, "put", 0x1F);
  EXPECT_EQ("put 3", s.row_text(4));
  EXPECT_EQ(0x1F, s.cell(4, 1).attr);
  s.clear_window();
  EXPECT_EQ("", s.row_text(6));
  EXPECT_EQ("row 7", s.row_text(7));
}

TEST(ScreenScroll, LongTextWrapsAtTheRightEdge) {
  Screen s;
  s.echo(std::string(85, 'a'));
  EXPECT_EQ(std::string(80, 'a'), s.row_text(1));
  EXPECT_EQ("aaaaa", s.row_text(2));
  EXPECT_EQ(6, s.column());
}

TEST(ScreenWindow, InterpreterKeepsInsideASmallWindow) {
  Screen s;
  for (int r = 1; r <= 25; ++r) s.put_text(r, 1, std::string(80, '.'), 7);
  s.set_window(10, 5, 20, 8);
  EXPECT_EQ(5, s.row());
  EXPECT_EQ(10, s.column());
  s.echo("\x1b[99;99H");
  EXPECT_EQ(8, s.row());
  EXPECT_EQ(20, s.column());
  // H without numbers goes to the window's corner, row 5, column 10. The window is 11 wide, so 0
  // to A fill row 5 and BCD land on row 6, with the cursor after them at 13.
  s.echo("\x1b[H0123456789ABCD");  // wraps at column 20
  EXPECT_EQ(6, s.row());
  EXPECT_EQ(13, s.column());
  EXPECT_EQ(".........0123456789A" + std::string(60, '.'), s.row_text(5));
  s.echo("\x1b[K");  // stops at the right edge of the window
  const std::string row6 = ".........BCD" + std::string(8, ' ') + std::string(60, '.');
  EXPECT_EQ(row6, s.row_text(6));
  // The line feeds go from row 6 to 7, to 8, then scroll: row 6 moves up to 5 and columns 10 to 20
  // of row 8 go blank, while the dots around the window stay.
  s.echo("\r\b\n\n\n");  // BS stops at the left edge; the last LF scrolls
  EXPECT_EQ(8, s.row());
  EXPECT_EQ(10, s.column());
  EXPECT_EQ(row6, s.row_text(5));
  EXPECT_EQ(std::string(9, '.') + std::string(11, ' ') + std::string(60, '.'), s.row_text(8));
  EXPECT_EQ(std::string(80, '.'), s.row_text(4));
  EXPECT_EQ(std::string(80, '.'), s.row_text(9));
  s.echo("\f");
  EXPECT_EQ(std::string(9, '.') + std::string(11, ' ') + std::string(60, '.'), s.row_text(5));
  EXPECT_EQ(std::string(80, '.'), s.row_text(9));
  EXPECT_EQ(5, s.row());
}

TEST(ScreenWindow, BadWindowsAreRefusedAndMinusOneIsTheWholeScreen) {
  // In the order left, top, right, bottom: a left of 0, a left past the right, a right of 81, a
  // bottom of 26 and a top past the bottom.
  const int bad[][4] = {
      {0, 1, 80, 24}, {5, 1, 4, 24}, {1, 1, 81, 24}, {1, 1, 80, 26}, {1, 9, 80, 8}};
  for (const auto& w : bad) {
    Screen s;
    s.echo("\x1b[5;5H");
    s.set_window(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(1, s.left());
    EXPECT_EQ(1, s.top());
    EXPECT_EQ(80, s.right());
    EXPECT_EQ(24, s.bottom());
    EXPECT_EQ(1, s.row());  // the cursor still goes home
  }
  Screen s;
  // A -1 as the first value is enough; the 3s are ignored and row 25 joins the window, so writing
  // its last cell below scrolls the whole screen.
  s.set_window(-1, 3, 3, 3);
  EXPECT_EQ(25, s.bottom());
  s.put_text(1, 1, "first", 7);
  s.echo("\x1b[25;80HZ");
  EXPECT_EQ("Z", s.row_text(24).substr(79));
  EXPECT_EQ("", s.row_text(25));
}

TEST(ScreenReplies, CursorPositionReportAndBell) {
  Screen s;
  std::vector<std::string> replies;
  int bells = 0;
  s.echo("\x1b[6n\a");  // without sinks nothing happens
  s.set_reply_sink([&](std::string_view r) { replies.emplace_back(r); });
  s.set_bell([&] { ++bells; });
  s.echo("\x1b[3;7H\x1b[6n\x1b[99;99H\x1b[6n\a\a");
  // Rows and columns are sent in two digits. Two replies and two bells also show that the request
  // and the bell echoed before the sinks were set are not kept for later.
  EXPECT_EQ((std::vector<std::string>{"\x1b[03;07R", "\x1b[24;80R"}), replies);
  EXPECT_EQ(2, bells);
  EXPECT_EQ("", s.row_text(1));
}

// The interpreter keeps its state between calls, so the way a stream is cut
// must never change the screen.
TEST(ScreenSplit, AnyCutOfTheStreamGivesTheSameScreen) {
  const std::string stream =
      "\x1b[2J\x1b[1;33;44mHello\x1b[0m world\r\n\x1b[10;5Hat ten\x1b[s\x1b[1;1H\x1b[u!"
      "\ttab\bX\x1b[7m inverse \x1b[m\x1b[5;70H" +
      std::string(30, '#') + "\x1b[1;24r\x1b[K\x1b[2A\x1b[3C\x1b[1999Hq\x1b" + "Xz\f\x1b[31mred" +
      std::string(200, '\n') + "end";
  Screen whole;
  whole.echo(stream);

  Screen bytes;
  for (char c : stream) bytes.echo(std::string_view(&c, 1));
  EXPECT_EQ(whole.text_with_attributes(), bytes.text_with_attributes());
  EXPECT_EQ(whole.row(), bytes.row());
  EXPECT_EQ(whole.column(), bytes.column());
  EXPECT_EQ(whole.attribute(), bytes.attribute());

  // A fixed seed, so a failing round can be run again with the same cuts.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    Screen cut;
    std::size_t at = 0;
    while (at < stream.size()) {
      const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 9)(rng);
      cut.echo(std::string_view(stream).substr(at, n));
      at += n;
    }
    ASSERT_EQ(whole.text_with_attributes(), cut.text_with_attributes());
    ASSERT_EQ(whole.column(), cut.column());
  }

  Screen split;
  split.echo("\x1b");
  split.echo("[1");
  // The 1 and the 0 arrive in separate calls and must still make 10.
  split.echo("0;5");
  split.echo("H");
  EXPECT_EQ(10, split.row());
  EXPECT_EQ(5, split.column());
}

// Art that the interpreter does in its own loop once it has seen the
// sequences: each case is fed after a write that taught them, in one
// write, in two cut anywhere, and a byte a write (the reader with no
// shortcut), and must end the same every way.
struct ArtRow {
  int row;
  std::string cells;  // as `text_with_attributes` shows the row
};
struct ArtCase {
  const char* name;
  std::string stream;
  std::vector<ArtRow> rows;
  int row, column;
  uint8_t attr;
  int left = 1, top = 1, right = Screen::kColumns, bottom = 24;
};

std::string grey(int cells) { return testing_support::repeated("07", cells); }

std::string row_with_attributes(const Screen& s, int row) {
  std::string all = s.text_with_attributes();
  // Steps over row - 1 line breaks. The last row has none after it, so find gives npos and substr
  // runs to the end.
  std::size_t at = 0;
  for (int r = 1; r < row; ++r) at = all.find('\n', at) + 1;
  return all.substr(at, all.find('\n', at) - at);
}

TEST(ScreenArt, TheInterpretersLoopEndsAsTheByteByByteReader) {
  // Colours that change no cell, so that the write goes on past what a
  // case shows with enough bytes for the loop.
  const std::string pad = "\x1b[31m\x1b[31m\x1b[31m\x1b[31m\x1b[31m";
  // The colours give 04 for `31`, 1A for `1;32;44` and 06 for `0;33`. The pad turns the foreground
  // red after the text, so a case with a pad ends at 04, or at 1C where bright and the blue
  // background are still on.
  const ArtCase cases[] = {
      {"runs between colours and moves",
       "\x1b[31mab\x1b[1;32;44mcde\x1b[0;33mf\x1b[3Cg" + pad,
       {{1, "abcdef   g |04041A1A1A0607070706"}},
       1,
       11,
       0x04},
      {"runs up to the end of a write",
       testing_support::repeated("\x1b[31mab", 10) + pad,
       {{1, "abababababababababab |" + testing_support::repeated("04", 20)}},
       1,
       21,
       0x04},
      {"a long run to the end of a write",
       "\x1b[31mab\x1b[1;32;44m" + std::string(30, 'x'),
       {{1, "ab" + std::string(30, 'x') + " |0404" + testing_support::repeated("1A", 30)}},
       1,
       33,
       0x1A},
      {"a run past the row's end wraps",
       "\x1b[1;75H\x1b[31mab\x1b[1;32;44mcdefgh" + pad,
       {{1, std::string(74, ' ') + "abcdef |" + grey(74) + "04041A1A1A1A"}, {2, "gh |1A1A"}},
       2,
       3,
       0x1C},
      {"a run up to the row's end wraps",
       "\x1b[1;75H\x1b[31mabc\x1b[1;32;44mdef" + pad,
       {{1, std::string(74, ' ') + "abcdef |" + grey(74) + "0404041A1A1A"}, {2, " |"}},
       2,
       1,
       0x1C},
      {"a move past the row's end stops at it",
       "\x1b[31mab\x1b[99Cc\x1b[0;33md" + pad,
       {{1, "ab" + std::string(77, ' ') + "c |0404" + grey(77) + "04"}, {2, "d |06"}},
       2,
       2,
       0x04},
      {"a sequence not of ours in the middle is text",
       "\x1b[31mab\x1b[1;24rcd\x1b[1;32;44mef" + pad,
       {{1, "abrcdef |04040404041A1A"}},
       1,
       8,
       0x1C},
      {"a sequence the screen does itself in the middle",
       "\x1b[31mabcdef\x1b[1;3H\x1b[K\x1b[1;32;44mgh" + pad,
       {{1, "abgh |04041A1A"}},
       1,
       5,
       0x1C},
      {"control characters in the middle",
       "\x1b[31mab\r\x1b[1;32;44mc\n\x1b[0;33md\bx" + pad,
       {{1, "cb |1A04"}, {2, " x |0706"}},
       2,
       3,
       0x04},
      {"lines ended with CR LF, the last of them scrolling",
       "\x1b[23;1H\x1b[31mab\r\n\x1b[1;32;44mcd\r\n\x1b[0;33mef" + pad,
       {{22, "ab |0404"}, {23, "cd |1A1A"}, {24, "ef |0606"}},
       24,
       3,
       0x04},
      {"a CR before text, an LF before a glyph below the blank",
       "\x1b[31mab\rc\x1b[1;32;44md\n\x01\x1b[0;33me" + pad,
       {{1, "cd |041A"},
        {2,
         "  \xE2\x98\xBA"
         "e |07071A06"}},
       2,
       5,
       0x04},
      {"a window: moves inside it, a run wraps at its edge",
       "\x1b[2;20H\x1b[1;1H\x1b[31mab\x1b[99Cc\x1b[0;33md" + pad,
       {{4, " |"},
        {5, std::string(9, ' ') + "ab" + std::string(18, ' ') + "c |" + grey(9) + "0404" +
                grey(18) + "04"},
        {6, std::string(9, ' ') + "d |" + grey(9) + "06"},
        {10, " |"}},
       6,
       11,
       0x04,
       10,
       5,
       30,
       9},
  };
  // The final reset and clear leave a grey window with the cursor at its corner, which is where
  // the streams expect to start.
  const std::string taught =
      "\x1b[23;1H\x1b[31m\x1b[1;32;44m\x1b[0;33m\x1b[3C\x1b[99C\x1b[1;75H\x1b[2;20H\x1b[1;1H"
      "\x1b[1;3H\x1b[K"
      "\x1b[0m\x1b[2J\x1b[0m\x1b[2J\x1b[0m\x1b[2J";
  for (const ArtCase& c : cases) {
    // A cut of 0 stands for a byte a write. Otherwise cut - 1 bytes go in the first write, so 1
    // means an empty write and then the whole stream.
    const auto screen = [&](std::size_t cut) {
      Screen s;
      s.set_window(c.left, c.top, c.right, c.bottom);
      s.echo(taught);
      // Each write from a buffer of its own size, so that a read past
      // its end shows under the address sanitizer.
      const auto write = [&s](std::string_view bytes) {
        const std::vector<char> own(bytes.begin(), bytes.end());
        s.echo(std::string_view(own.data(), own.size()));
      };
      if (cut == 0) {
        for (char ch : c.stream) write(std::string_view(&ch, 1));
      } else {
        write(std::string_view(c.stream).substr(0, cut - 1));
        write(std::string_view(c.stream).substr(cut - 1));
      }
      return s;
    };
    // The byte-by-byte screen is the reference: it is held against the hand-written rows, and the
    // other cuts are held against it.
    const Screen bytewise = screen(0);
    // The rows that the one write changed are marked for the sysop's
    // screen to draw.
    const Screen taught_only = [&] {
      Screen s;
      // Same window and lesson as the case, without its stream, so the generation reached here is
      // the mark that changed rows must pass.
      s.set_window(c.left, c.top, c.right, c.bottom);
      s.echo(taught);
      return s;
    }();
    const Screen one_write = screen(1);
    for (int r = 1; r <= Screen::kRows; ++r) {
      if (row_with_attributes(one_write, r) != row_with_attributes(taught_only, r)) {
        EXPECT_GT(one_write.row_generation(r), taught_only.generation()) << c.name << ", row " << r;
      }
    }
    for (const ArtRow& r : c.rows) {
      EXPECT_EQ(r.cells, row_with_attributes(bytewise, r.row)) << c.name << ", row " << r.row;
    }
    EXPECT_EQ(c.row, bytewise.row()) << c.name;
    EXPECT_EQ(c.column, bytewise.column()) << c.name;
    EXPECT_EQ(c.attr, bytewise.attribute()) << c.name;
    // Cut 1 is the whole stream in one write.
    for (std::size_t cut = 1; cut <= c.stream.size(); ++cut) {
      const Screen s = screen(cut);
      ASSERT_EQ(bytewise.text_with_attributes(), s.text_with_attributes())
          << c.name << ", cut at " << cut - 1;
      ASSERT_EQ(bytewise.row(), s.row()) << c.name << ", cut at " << cut - 1;
      ASSERT_EQ(bytewise.column(), s.column()) << c.name << ", cut at " << cut - 1;
      ASSERT_EQ(bytewise.attribute(), s.attribute()) << c.name << ", cut at " << cut - 1;
      // The change count must not depend on the cut either, so a long write has to count as the
      // single-byte reader does.
      ASSERT_EQ(bytewise.generation(), s.generation()) << c.name << ", cut at " << cut - 1;
    }
  }
}

TEST(ScreenSnapshot, TextIsUtf8AndGenerationCountsChanges) {
  Screen s;
  s.put_text(1, 1, "\xDB\xDC\xDF a\x00", 5);
  s.put_text(2, 78, "abcdef", 7);  // cut at column 80
  EXPECT_EQ("\xDB\xDC\xDF a", s.row_text(1));
  EXPECT_EQ("abc", s.row_text(2).substr(77));
  const std::string text = s.text();
  // DB, DC and DF are block characters in code page 437 and come out as UTF-8. Rows are joined by
  // line breaks with none at the end: 23 after row 2, for rows 3 to 25.
  EXPECT_EQ("█▄▀ a\n" + std::string(77, ' ') + "abc" + std::string(23, '\n'), text);

  uint64_t g = s.generation();
  s.set_cursor_visible(true);
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.set_cursor(3, 3);
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.echo("x");
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  // Neither a new attribute nor an unfinished sequence changes what is seen, so the counter has to
  // stand still.
  s.set_attribute(0x1E);
  s.echo("\x1b[");
  EXPECT_EQ(g, s.generation());
}

// A backend redraws only the rows whose generation moved past the one it
// drew: every row whose cells change must move, and no other.
TEST(ScreenSnapshot, RowGenerationsMoveWithTheRowsThatChange) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> change;
    std::vector<int> rows;
  };
  // A row counts as changed when it is written or erased, even if it looks the same after: row 5
  // is blank before the erase and is still reported. The lists are in rising order because the
  // loop below gathers them that way.
  const Case cases[] = {
      {"text in a row", [](Screen& s) { s.echo("\x1b[3;5Hhi"); }, {3}},
      {"a short run and a long one",
       [](Screen& s) { s.echo("\x1b[4;1Hab\x1b[6;1Hsome longer words than eight"); },
       {4, 6}},
      {"text wraps to the next row", [](Screen& s) { s.echo("\x1b[3;75Hmore than six"); }, {3, 4}},
      {"a line feed at the window's bottom scrolls its rows",
       [](Screen& s) { s.echo("\x1b[24;1H\n"); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"a small window scrolls only its own rows",
       [](Screen& s) {
         s.set_window(10, 5, 40, 8);
         s.echo("\x1b[4;1Hx\n");
       },
       {5, 6, 7, 8}},
      {"erase to the end of the line", [](Screen& s) { s.echo("\x1b[5;9H\x1b[K"); }, {5}},
      {"a clear of the window",
       [](Screen& s) { s.echo("\x1b[2J"); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"the status line", [](Screen& s) { s.put_text(25, 70, "left 5", 0x1F); }, {25}},
      {"a filled row", [](Screen& s) { s.fill_row(12, 0x20); }, {12}},
      {"moves, colours and the cursor change no row",
       [](Screen& s) {
         s.echo("\x1b[3;3H\x1b[1;31m\x1b[s\x1b[u");
         s.set_cursor_visible(true);
       },
       {}},
  };
  for (const Case& c : cases) {
    Screen s;
    s.echo("\x1b[1;1Hfirst\x1b[12;1Htwelfth\x1b[24;1Hlast");
    // Plays the part of the last redraw: rows with a higher number after the change are the ones
    // to draw again.
    const uint64_t drawn = s.generation();
    c.change(s);
    std::vector<int> moved;
    for (int r = 1; r <= Screen::kRows; ++r) {
      if (s.row_generation(r) > drawn) moved.push_back(r);
    }
    EXPECT_EQ(c.rows, moved) << c.name;
  }
  Screen s;
  s.echo("\x1b[2J\x1b[3;1Hwritten");
  // After a clear, a row whose number equals clear_generation is still as the clear left it, and a
  // higher one has been written since.
  EXPECT_GT(s.row_generation(3), s.clear_generation());
  EXPECT_EQ(s.row_generation(4), s.clear_generation()) << "a row left as the clear made it";
}

TEST(ScreenCursor, SetCursorStaysInsideTheWindow) {
  Screen s;
  s.set_cursor(25, 90);
  EXPECT_EQ(24, s.row());
  EXPECT_EQ(80, s.column());
  // The cursor stands on the last cell of the window, so this letter wraps and scrolls; row 25
  // must stay empty.
  s.echo("x");
  EXPECT_EQ("", s.row_text(25));
}

}  // namespace
}  // namespace igm
