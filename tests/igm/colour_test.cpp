#include "igm/colour.h"

#include <gtest/gtest.h>

#include <string>

#include "igm/screen.h"

namespace igm {
namespace {

struct SequenceCase {
  int sent_blink, sent_background;  // what went out before
  int f, b, k;
  const char* expected;
  int blink_after, background_after;
};

TEST(AnsiColourSequence, LeavesOutWhatDidNotChange) {
  const SequenceCase cases[] = {
      {0, 0, 10, 0, 0, "\x1b[1;32m", 0, 0},
      {0, 0, 4, 0, 0, "\x1b[0;31m", 0, 0},
      {0, 0, 3, 0, 0, "\x1b[0;36m", 0, 0},
      {0, 0, 8, 0, 0, "\x1b[1;30m", 0, 0},  // dark grey, not black
      {0, 0, 0, 0, 0, "\x1b[0;30m", 0, 0},
      {0, 0, 15, 0, 1, "\x1b[0;5;1;37m", 1, 0},
      {1, 0, 12, 0, 0, "\x1b[0;1;31m", 0, 0},
      {1, 0, 13, 0, 1, "\x1b[1;35m", 1, 0},
      {0, 0, 7, 4, 0, "\x1b[0;41;37m", 0, 4},
      {0, 4, 9, 0, 0, "\x1b[1;40;34m", 0, 0},
      {0, 4, 14, 4, 0, "\x1b[1;33m", 0, 4},
      {0, 2, 6, 5, 1, "\x1b[0;5;45;33m", 1, 5},
      // A reset ("0;") of an unchanged blink or background states it again.
      {1, 0, 4, 0, 1, "\x1b[0;5;31m", 1, 0},
      {0, 1, 3, 1, 0, "\x1b[0;44;36m", 0, 1},
      {1, 3, 2, 3, 1, "\x1b[0;5;46;32m", 1, 3},
      {1, 6, 11, 6, 0, "\x1b[0;1;43;36m", 0, 6},
  };
  for (const SequenceCase& c : cases) {
    ColourState state;
    state.sent_blink = c.sent_blink;
    state.sent_background = c.sent_background;
    const std::string where = testing::PrintToString(c.expected);
    EXPECT_EQ(c.expected, ansi_colour_sequence(state, c.f, c.b, c.k)) << where;
    EXPECT_EQ(c.blink_after, state.sent_blink) << where;
    EXPECT_EQ(c.background_after, state.sent_background) << where;
  }
}

TEST(AnsiColourSequence, ForegroundsFollowThePcColourOrder) {
  const char* const parts[16] = {"30m", "34m", "32m", "36m", "31m", "35m", "33m", "37m",
                                 "30m", "34m", "32m", "36m", "31m", "35m", "33m", "37m"};
  for (int f = 0; f < 16; ++f) {
    ColourState state;
    const std::string s = ansi_colour_sequence(state, f, 0, 0);
    EXPECT_EQ(std::string(f >= 8 ? "\x1b[1;" : "\x1b[0;") + parts[f], s) << f;
  }
  const char* const backgrounds[8] = {"40;", "44;", "42;", "46;", "41;", "45;", "43;", "47;"};
  for (int b = 1; b < 8; ++b) {
    ColourState state;
    EXPECT_EQ(std::string("\x1b[1;") + backgrounds[b] + "37m",
              ansi_colour_sequence(state, 15, b, 0))
        << b;
  }
}

// A colour code can carry any number ("|99|" in a file line or a player's
// text): without a foreground part the sequence still ends, or the caller's
// terminal would read the text after it as its parameters.
TEST(AnsiColourSequence, AColourOutsideTheTableStillEndsTheSequence) {
  const SequenceCase cases[] = {
      {0, 0, 16, 0, 0, "\x1b[1m", 0, 0},     {0, 0, 99, 0, 0, "\x1b[1m", 0, 0},
      {0, 0, -1, 0, 0, "\x1b[0m", 0, 0},     {1, 0, -5, 0, 0, "\x1b[0m", 0, 0},
      {0, 0, 42, 0, 1, "\x1b[0;5;1m", 1, 0}, {0, 0, 20, 4, 0, "\x1b[1;41m", 0, 4},
  };
  for (const SequenceCase& c : cases) {
    ColourState state;
    state.sent_blink = c.sent_blink;
    state.sent_background = c.sent_background;
    const std::string where = "foreground " + std::to_string(c.f);
    EXPECT_EQ(c.expected, ansi_colour_sequence(state, c.f, c.b, c.k)) << where;
    EXPECT_EQ(c.blink_after, state.sent_blink) << where;
    EXPECT_EQ(c.background_after, state.sent_background) << where;
  }
}

// Whatever went before, a terminal that follows the sequences shows the
// colour asked for: the local screen interprets them as the caller does.
TEST(AnsiColourSequence, EveryChangeOfColourArrivesWhole) {
  auto attribute = [](int f, int b, int k) { return static_cast<uint8_t>(k << 7 | b << 4 | f); };
  int failures = 0;
  for (int from = 0; from < 256; ++from) {
    for (int to = 0; to < 256; ++to) {
      ColourState state;
      Screen screen;
      screen.echo(ansi_colour_sequence(state, from & 15, from >> 4 & 7, from >> 7));
      screen.echo(ansi_colour_sequence(state, to & 15, to >> 4 & 7, to >> 7));
      if (screen.attribute() != attribute(to & 15, to >> 4 & 7, to >> 7) && ++failures < 5) {
        ADD_FAILURE() << "from attribute " << from << " to " << to << " gives "
                      << int{screen.attribute()};
      }
    }
  }
  EXPECT_EQ(0, failures);
}

TEST(BacktickColour, CodeCharacters) {
  const char codes[] = "1234567890!@#$%";
  for (int i = 0; i < 15; ++i) EXPECT_EQ(i + 1, backtick_colour(codes[i])) << codes[i];
  for (char c : std::string("`xA^&*. ")) EXPECT_EQ(-1, backtick_colour(c)) << c;
}

struct TranslationCase {
  const char* text;
  const char* ansi_on;
  const char* ansi_off;
};

TEST(BacktickTranslation, CodesBecomeSequencesOrVanish) {
  // The current colour is 3 on 0: the closing sequence is ESC [0;36m.
  const TranslationCase cases[] = {
      {"no codes", "no codes", "no codes"},
      {"`2Green `%White", "\x1b[0;32mGreen \x1b[1;37mWhite\x1b[0;36m", "Green White"},
      {"pre`0mid`!end", "pre\x1b[1;32mmid\x1b[1;36mend\x1b[0;36m", "premidend"},
      {"`@`#", "\x1b[1;31m\x1b[1;35m\x1b[0;36m", ""},
      // A character without a colour of its own repeats the previous code's,
      // or is black as the first code.
      {"`4a`xb", "\x1b[0;31ma\x1b[0;31mb\x1b[0;36m", "ab"},
      {"`xabc", "\x1b[0;30mabc\x1b[0;36m", "abc"},
      // A backtick that ends the text is text.
      {"Hi`", "Hi`\x1b[0;36m", "Hi`"},
      {"`2a `", "\x1b[0;32ma `\x1b[0;36m", "a `"},
      // So is a later one that only blanks follow.
      {"`2a `  ", "\x1b[0;32ma `  \x1b[0;36m", "a `  "},
      // The first backtick is always a code, its character a blank here.
      {"Hi` ", "Hi\x1b[0;30m\x1b[0;36m", "Hi"},
  };
  for (const TranslationCase& c : cases) {
    ColourState on;
    EXPECT_EQ(c.ansi_on, backtick_translation(c.text, true, on)) << c.text;
    ColourState off;
    EXPECT_EQ(c.ansi_off, backtick_translation(c.text, false, off)) << c.text;
    EXPECT_EQ(0, off.sent_blink + off.sent_background);
  }
}

TEST(BacktickTranslation, KeepsTheCurrentColourAndEndsInIt) {
  ColourState state;
  state.foreground = 14;
  state.background = 1;
  state.blink = 1;
  const std::string out = backtick_translation("`2x", true, state);
  EXPECT_EQ("\x1b[0;32mx\x1b[0;5;1;44;33m", out);
  EXPECT_EQ(14, state.foreground);
  EXPECT_EQ(1, state.background);
  EXPECT_EQ(1, state.blink);
  Screen screen;
  screen.echo(out);
  EXPECT_EQ(0x9E, screen.attribute());
}

}  // namespace
}  // namespace igm
