/*
 * Checks the exact bytes that printing, colour, cursor and clear calls send to the caller, and
 * that the door's colour record and local Screen follow them. with_open_door starts a door,
 * empties the send log and runs the test body before the exit, so comparisons begin after the
 * start-up output. The table tests also put the colour back before each row. The last test feeds
 * the bytes sent to a second Screen and expects the same picture as on the door's own.
 */
#include "igm/output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "igm/door.h"
#include "tests/support/install.h"

namespace igm {
namespace {

using testing_support::Harness;

// Runs `body` on an opened door, with what start-up sent forgotten.
void with_open_door(Harness& h, Door& door, const std::function<void()>& body) {
  EXPECT_EQ(kExitNormal, h.run(door, [&] {
    door.start_up();
    // Colour 3 is what the tables expect to come back to. If it differs, ASSERT leaves this lambda
    // before the body and the exit.
    ASSERT_EQ(3, door.colour.foreground);
    h.forget_sent(door);
    body();
    door.exit(igm::Save::kYes);
  }));
}

struct PrintCodesCase {
  const char* text;
  bool line_end;
  const char* sent;
};

// A pipe code is at most two characters between two bars, and letters or blanks there count as 0:
// `|b|` gives black, `|123|` is text. Colour 10 is bright plus 2, sent as 1;32; colour 3 is sent
// as 36 because the PC palette and ANSI swap red and blue. With a line end, pipe text restores the
// colour after CR LF, backtick text before it.
TEST(PrintWithColourCodes, PipeCodesSetColoursAndTheColourComesBack) {
  const PrintCodesCase cases[] = {
      {"|10|Hello", true, "\x1b[1;32mHello\r\n\x1b[0;36m"},
      {"a|b|c", false, "a\x1b[0;30mc\x1b[0;36m"},
      {"a| |c", false, "a\x1b[0;30mc\x1b[0;36m"},
      {"||x", false, "\x1b[0;30mx\x1b[0;36m"},
      {"|1|a|15|b", false, "\x1b[0;34ma\x1b[1;37mb\x1b[0;36m"},
      {"|12|", true, "\x1b[1;31m\r\n\x1b[0;36m"},
      // The current colour again: sent, and nothing to restore.
      {"|3|same", false, "\x1b[0;36msame"},
      // Bars that open no code are text.
      {"50|50", false, "50|50"},
      {"x|123|y", false, "x|123|y"},
      // A bar that closes nothing may open the next code.
      {"a|1234|b|", true, "a|1234\x1b[0;30m\r\n\x1b[0;36m"},
      {"|", false, "|"},
      {"", true, "\r\n"},
      // With a backtick anywhere only backtick codes count.
      {"|10|`2x", false, "|10|\x1b[0;32mx\x1b[0;36m"},
      {"`2Green `%White", true, "\x1b[0;32mGreen \x1b[1;37mWhite\x1b[0;36m\r\n"},
  };
  Harness h;
  auto door = h.make_remote_door();
  with_open_door(h, *door, [&] {
    for (const PrintCodesCase& c : cases) {
      // Same colour and an empty log for each row, so that none depends on the row before it.
      door->colour = ColourState{};
      h.forget_sent(*door);
      print_codes(*door, c.text, c.line_end);
      EXPECT_EQ(c.sent, h.sent_now(*door)) << c.text;
      EXPECT_EQ(3, door->colour.foreground) << c.text;
    }
  });
}

struct PrintColourCase {
  int f, b, k;
  const char* text;
  bool line_end;
  const char* sent;
};

// An empty text with a line end sends a space first. A text that already ends in CR LF gets
// nothing added, and one that ends in CR or LF gets the other half, so `abc\n` goes out with LF
// CR. A lone backspace becomes back, space, back and takes no line end.
TEST(PrintInColour, LineEndsAndDestructiveBackspace) {
  const PrintColourCase cases[] = {
      {0, 0, 0, "", true, " \r\n"},
      {0, 0, 0, "", false, ""},
      {0, 0, 0, "abc", true, "abc\r\n"},
      {0, 0, 0, "abc", false, "abc"},
      {0, 0, 0, "abc\r\n", true, "abc\r\n"},
      {0, 0, 0, "abc\r", true, "abc\r\n"},
      {0, 0, 0, "abc\n", true, "abc\n\r"},
      {0, 0, 0, "\b", true, "\b \b"},
      {0, 0, 0, "|10|`2", false, "|10|`2"},  // no code translation
      {3, 0, 0, "x", false, "x"},            // already current
      {12, 0, 0, "x", true, "\x1b[1;31mx\r\n"},
      {15, 0, 0, "\b", true, "\x1b[1;37m\b \b"},
  };
  Harness h;
  auto door = h.make_remote_door();
  with_open_door(h, *door, [&] {
    for (const PrintColourCase& c : cases) {
      door->colour = ColourState{};
      h.forget_sent(*door);
      print_colour(*door, c.f, c.b, c.k, c.text, c.line_end);
      EXPECT_EQ(c.sent, h.sent_now(*door)) << testing::PrintToString(c.text);
      EXPECT_EQ(c.f == 0 ? 3 : c.f, door->colour.foreground);  // no restoring
    }
  });
}

// Unlike print_colour, which skips a colour that is already current, set_colour sends it again. 14
// on 4 with blink gives the attribute 0x80 + 0x40 + 0x0E = 0xCE; without ANSI the door records the
// colour while the screen stays at 0x07.
TEST(SetColour, SentEachTimeAndOnlyRecordedWithoutAnsi) {
  for (bool ansi : {true, false}) {
    Harness h;
    auto door = h.make_remote_door({.graphics = ansi ? "3" : "0"});
    with_open_door(h, *door, [&] {
      set_colour(*door, 3, 0, 0);
      set_colour(*door, 3, 0, 0);
      set_colour(*door, 14, 4, 1);
      EXPECT_EQ(ansi ? "\x1b[0;36m\x1b[0;36m\x1b[0;5;1;41;33m" : "", h.sent_now(*door));
      EXPECT_EQ(14, door->colour.foreground);
      EXPECT_EQ(4, door->colour.background);
      EXPECT_EQ(1, door->colour.blink);
      EXPECT_EQ(ansi ? 0xCE : 0x07, door->screen.attribute());
    });
  }
}

TEST(PositionAndClear, CursorSequenceAlwaysClearByAnsiMode) {
  for (bool ansi : {true, false}) {
    Harness h;
    auto door = h.make_remote_door({.graphics = ansi ? "3" : "0"});
    with_open_door(h, *door, [&] {
      position_cursor(*door, 22, 1);
      EXPECT_EQ("\x1b[22;1H", h.sent_now(*door));
      EXPECT_EQ(22, door->screen.row());
      EXPECT_EQ(1, door->screen.column());
      // Gives the clear something to remove from row 22; on a blank row the check below would
      // prove nothing.
      print_codes(*door, "|10|left behind");
      position_cursor(*door, 5, 40);
      EXPECT_EQ(5, door->screen.row());
      EXPECT_EQ(40, door->screen.column());

      h.forget_sent(*door);
      clear_screen(*door);
      EXPECT_EQ(ansi ? "\x1b[2J\x1b[H" : "\f", h.sent_now(*door));
      EXPECT_EQ("", door->screen.row_text(22));
      EXPECT_EQ(1, door->screen.row());
      EXPECT_EQ(1, door->screen.column());
      EXPECT_NE("", door->screen.row_text(25));  // the status line stays
    });
  }
}

TEST(PrintWithColourCodes, WithoutAnsiCodesAreDropped) {
  Harness h;
  auto door = h.make_remote_door({.graphics = "0"});
  with_open_door(h, *door, [&] {
    print_codes(*door, "|10|Hello");
    print_codes(*door, "`2Green `%White", false);
    EXPECT_EQ("Hello\r\nGreen White", h.sent_now(*door));
    EXPECT_EQ(3, door->colour.foreground);
  });
}

// Pipe codes reach numbers the colour table lacks when a file line or a
// player's text is printed inside a game text. Neither screen may take the
// letters after such a code for a sequence's parameters.
TEST(PrintWithColourCodes, ACodeOutsideTheColoursLeavesNoSequenceOpen) {
  Harness h;
  auto door = h.make_remote_door();
  with_open_door(h, *door, [&] {
    print_codes(*door, "ab|99|Hello|-5|!", false);
    // 99 sends a lone bright and -5 a lone reset, both closed by their m. Were the first left
    // open, the H of Hello would end it as a cursor move and be missing from the row.
    EXPECT_EQ("ab\x1b[1mHello\x1b[0m!\x1b[0;36m", h.sent_now(*door));
    EXPECT_EQ("abHello!", door->screen.row_text(1));
    EXPECT_EQ(3, door->colour.foreground);
  });
}

std::vector<std::string> rows_1_to_24(const std::string& text_with_attributes) {
  std::vector<std::string> rows;
  std::istringstream in(text_with_attributes);
  // The size is tested before getline, so reading stops after 24 rows. Row 25 holds the local
  // status line, which is not among the caller's bytes.
  for (std::string line; rows.size() < 24 && std::getline(in, line);) rows.push_back(line);
  return rows;
}

// The local screen is the caller's screen: a terminal fed what the caller
// was sent ends up with the same cells, colours and cursor.
TEST(Output, LocalScreenGetsTheCallersBytes) {
  Harness h;
  auto door = h.make_remote_door();
  with_open_door(h, *door, [&] {
    print_codes(*door, "|14|Title `2green `%white");
    print_codes(*door, "|10|Hello |12|World", false);
    print_colour(*door, 9, 0, 0, "ab", false);
    print_colour(*door, 0, 0, 0, "\b", false);
    position_cursor(*door, 10, 20);
    set_colour(*door, 7, 4, 1);
    print_colour(*door, 0, 0, 0, "on red", true);
    set_colour(*door, 3, 4, 0);
    print_colour(*door, 0, 0, 0, "", true);
    print_codes(*door, "`@news `0line");
    clear_screen(*door);
    // 30 lines on 24 rows make both screens scroll.
    for (int i = 0; i < 30; ++i) print_codes(*door, "|" + std::to_string(i % 16) + "|line");
    print_colour(*door, 13, 0, 0, "tail", false);

    Screen replay;
    replay.echo(h.sent_now(*door));
    EXPECT_EQ(rows_1_to_24(replay.text_with_attributes()),
              rows_1_to_24(door->screen.text_with_attributes()));
    EXPECT_EQ(replay.row(), door->screen.row());
    EXPECT_EQ(replay.column(), door->screen.column());
    // A colour set after the last letter shows in no cell, so it is compared by itself.
    EXPECT_EQ(replay.attribute(), door->screen.attribute());
  });
}

}  // namespace
}  // namespace igm
