// The caller's terminal: the sysop's settings for it, the character set on
// the line, the ANSI probe and what door exit gives back.
#include "igm/caller.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "igm/cp437.h"
#include "igm/door.h"
#include "igm/door_kit.h"
#include "igm/input.h"
#include "igm/output.h"
#include "tests/support/install.h"

namespace igm {
namespace {

using namespace igm::literals;
using namespace std::string_literals;
using namespace std::string_view_literals;
using testing_support::Harness;

// Asks the terminal for its cursor position, which it reports as ESC [ row ; column R. The tests
// want it as the very first bytes sent.
constexpr char kProbe[] = "\x1b[6n";
// Sets the scrolling region to rows 1 to 24, then origin mode, in which cursor positions count
// from the region's top and stay inside it.
constexpr char kModes[] = "\x1b[1;24r\x1b[?6h";
// Undoes both modes of kModes. Either sequence sends the cursor home on a terminal that obeys it,
// which is why door exit must follow them with a cursor position.
constexpr char kModesBack[] = "\x1b[r\x1b[?6l";

// A case where the terminal is asked still expects CP437 here: that is the value to fall back on
// until an answer changes it. A setting that names a character set turns the question off.
TEST(CallerTerminal, SettingsFromTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool ok;
    Charset charset;
    bool ask_charset;
    bool probe;
    // The whole message, compared for good cases too, so a successful read must have an empty one.
    std::string error;
  };
  const Case cases[] = {
      {"defaults_ask_the_terminal", {}, true, Charset::kCodePage437, true, true, ""},
      {"auto", {{"ZOZORI_CHARSET", "Auto"}}, true, Charset::kCodePage437, true, true, ""},
      {"utf8", {{"ZOZORI_CHARSET", "utf-8"}}, true, Charset::kUtf8, false, true, ""},
      {"utf8_any_case_no_dash",
       {{"ZOZORI_CHARSET", "UTF8"}},
       true,
       Charset::kUtf8,
       false,
       true,
       ""},
      {"cp437_with_blanks",
       {{"ZOZORI_CHARSET", " CP437 "}},
       true,
       Charset::kCodePage437,
       false,
       true,
       ""},
      {"empty_is_the_default",
       {{"ZOZORI_CHARSET", ""}, {"ZOZORI_PROBE", ""}},
       true,
       Charset::kCodePage437,
       true,
       true,
       ""},
      {"probe_off", {{"ZOZORI_PROBE", "Off"}}, true, Charset::kCodePage437, true, false, ""},
      {"probe_on", {{"ZOZORI_PROBE", "on"}}, true, Charset::kCodePage437, true, true, ""},
      {"unknown_charset",
       {{"ZOZORI_CHARSET", "latin1"}},
       false,
       Charset::kCodePage437,
       true,
       true,
       "ZOZORI_CHARSET=latin1 is not auto, cp437 or utf-8"},
      {"unknown_probe",
       {{"ZOZORI_PROBE", "no"}},
       false,
       Charset::kCodePage437,
       true,
       true,
       "ZOZORI_PROBE=no is not on or off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CallerTerminal> read = read_caller_terminal(Environment(c.env));
    // A failed read has no value to look at, so a default stands in for it, and the fields are
    // compared further down just for the good cases.
    const CallerTerminal t = read.is_ok() ? *read : CallerTerminal{};
    const std::string error = read.status().message();
    EXPECT_EQ(c.ok, read.is_ok());
    EXPECT_EQ(c.error, error);
    if (c.ok) {
      EXPECT_EQ(c.charset, t.charset);
      EXPECT_EQ(c.ask_charset, t.ask_charset);
      EXPECT_EQ(c.probe, t.probe);
    }
  }
}

// Reports come back in the order they arrived, row before column. From x ESC[25;132R y ESC[1;2R
// the result is {25,132} and {1,2}, the keys x and y skipped. A report without both numbers, or
// cut before its R, gives nothing.
TEST(CursorReports, FoundAmongWhateverCameWithThem) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<CursorReport> reports;
  };
  const Case cases[] = {
      {"one", "\x1b[24;80R", {{24, 80}}},
      {"two_with_keys_between", "x\x1b[25;132Ry\x1b[1;2R", {{25, 132}, {1, 2}}},
      {"rest_of_an_earlier_answer_first", "0R\x1b[1;3R", {{1, 3}}},
      {"function_key_is_no_report", "\x1b[1;5P\x1b[1;5R", {{1, 5}}},
      {"half_report", "\x1b[24;8", {}},
      {"missing_column", "\x1b[24;R\x1b[24R", {}},
      {"no_digits", "\x1b[;R", {}},
      {"long_numbers_stop_the_report", "\x1b[123456;1R", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reports, cursor_reports(c.bytes));
  }
}

// The answers count by position: the first is the window's size, the second where the cursor stood
// after a two-byte character written at column 1. Column 2 means the two bytes drew one glyph one
// column wide, so UTF-8; column 3 means a glyph for each byte. Any other column here leaves CP437.
TEST(CallerTerminal, AnswersSayTheWindowAndTheCharacterSet) {
  struct Case {
    const char* name;
    bool ask_charset;
    Charset before;
    std::vector<CursorReport> answers;
    Charset charset;
    // 0 and 0 when the terminal said nothing: the size is unknown, not small.
    int rows, columns;
  };
  const Case cases[] = {
      {"utf8_moves_one_column",
       true,
       Charset::kCodePage437,
       {{50, 132}, {1, 2}},
       Charset::kUtf8,
       50,
       132},
      {"a_glyph_per_byte_is_cp437",
       true,
       Charset::kCodePage437,
       {{25, 80}, {1, 3}},
       Charset::kCodePage437,
       25,
       80},
      {"a_wide_glyph_is_not_utf8",
       true,
       Charset::kCodePage437,
       {{25, 80}, {1, 4}},
       Charset::kCodePage437,
       25,
       80},
      {"no_move_is_not_utf8",
       true,
       Charset::kCodePage437,
       {{25, 80}, {1, 1}},
       Charset::kCodePage437,
       25,
       80},
      {"only_the_size_answered",
       true,
       Charset::kCodePage437,
       {{20, 40}},
       Charset::kCodePage437,
       20,
       40},
      {"silent", true, Charset::kCodePage437, {}, Charset::kCodePage437, 0, 0},
      {"settled_charset_stays", false, Charset::kUtf8, {{24, 80}, {1, 3}}, Charset::kUtf8, 24, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With ask_charset off, the second answer must not change the set: the last case reports
    // column 3 and still stays UTF-8.
    CallerTerminal t{.charset = c.before, .ask_charset = c.ask_charset};
    take_answers(t, c.answers);
    EXPECT_EQ(c.charset, t.charset);
    EXPECT_EQ(c.rows, t.rows);
    EXPECT_EQ(c.columns, t.columns);
  }
}

TEST(CallerBytes, Utf8TurnsWhatACp437TerminalShowsIntoItsGlyph) {
  // The s suffix keeps what follows the NUL, which a plain literal would lose when made into a
  // string. The escape \0 ends before the x, so the text closes with a NUL and the letter x, and a
  // conversion that stopped at the NUL would show.
  const std::string text = "\x1b[1;35m" + std::string("▄█▀░ ♥♠►↑"_cp) + "\r\n\f\b\a\t\0x"s;
  EXPECT_EQ(text, caller_bytes(Charset::kCodePage437, text));
  EXPECT_EQ("\x1b[1;35m▄█▀░ ♥♠►↑\r\n\f\b\a\t\0x"s, caller_bytes(Charset::kUtf8, text));
  // Goes through every byte value, so that a control byte with a glyph of its own is not missed:
  // 0x03 must become a heart, while 0x0A must stay a line feed.
  for (int b = 0; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    const std::string one(1, static_cast<char>(b));
    // Bytes that pass unchanged are printable ASCII and eight controls the terminal acts on. 0x7F
    // is outside the range and must come out as its CP437 glyph. The sv suffix matters, since the
    // list begins with a NUL and would otherwise be empty.
    const bool kept = (b >= 0x20 && b < 0x7F) ||
                      std::string_view("\0\a\b\t\n\f\r\x1b"sv).find(static_cast<char>(b)) !=
                          std::string_view::npos;
    std::string glyph;
    append_utf8(glyph, cp437_to_unicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(kept ? one : glyph, caller_bytes(Charset::kUtf8, one));
  }
}

// On a UTF-8 terminal, whose own background may be white, a colour that
// resets to the terminal's background names black; an ANSI-BBS terminal
// gets the bytes as they are.
TEST(CallerBytes, Utf8ResetsNameTheBlackBackground) {
  // The black background, 40, goes at the end of the sequence if a reset or 49 in it is not
  // followed by a background of its own. Numbers that belong to an indexed or direct colour do not
  // count: in 0;38;2;40;0;0 the 40 is an amount of red, so another 40 is still added.
  struct Case {
    const char* name;
    std::string sent;
    std::string utf8;
  };
  const Case cases[] = {
      {"reset_and_colour", "\x1b[0;35mx", "\x1b[0;35;40mx"},
      {"reset_bright_blinking", "\x1b[0;5;1;33m", "\x1b[0;5;1;33;40m"},
      {"reset_alone", "\x1b[0m", "\x1b[0;40m"},
      {"empty_is_a_reset", "\x1b[m", "\x1b[0;40m"},
      {"empty_last_parameter_is_a_reset", "\x1b[1;m", "\x1b[1;;40m"},
      {"default_background_asked", "\x1b[49m", "\x1b[49;40m"},
      {"reset_then_its_own_background", "\x1b[0;44;37m", "\x1b[0;44;37m"},
      {"bright_background", "\x1b[0;104m", "\x1b[0;104m"},
      {"no_reset", "\x1b[1;32m", "\x1b[1;32m"},
      {"indexed_foreground_numbers_are_no_reset", "\x1b[1;38;5;0m", "\x1b[1;38;5;0m"},
      {"indexed_background_after_reset", "\x1b[0;48;5;17m", "\x1b[0;48;5;17m"},
      {"direct_foreground_after_reset", "\x1b[0;38;2;40;0;0m", "\x1b[0;38;2;40;0;0;40m"},
      {"cursor_and_clear_untouched", "\x1b[2J\x1b[H\x1b[0K", "\x1b[2J\x1b[H\x1b[0K"},
      {"cut_short", "\x1b[0;3", "\x1b[0;3"},
      {"each_of_several", "\x1b[0;31mA\x1b[1;40;32mB\x1b[0;36m",
       "\x1b[0;31;40mA\x1b[1;40;32mB\x1b[0;36;40m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, caller_bytes(Charset::kUtf8, c.sent));
    // The same input on CP437 must come back byte for byte, whatever the UTF-8 column expects.
    EXPECT_EQ(c.sent, caller_bytes(Charset::kCodePage437, c.sent));
  }
}

bool has(const std::string& sent, const std::string& part) {
  return sent.find(part) != std::string::npos;
}

TEST(AnsiProbe, AsTheSysopSetItAndTheTerminalAnswers) {
  struct Case {
    const char* name;
    std::string node_ansi;
    const char* probe_setting;  // nullptr: not set
    bool answers;
    // What must follow: whether the probe was sent, whether the visit runs with ANSI, and whether
    // the scrolling region and origin mode were set.
    bool probed, ansi, modes;
  };
  // The probe is skipped just when the setting is off and the node file already grants ANSI. ANSI
  // then needs the node file's consent and, if the probe was sent, an answer. The modes depend on
  // the answer alone: with "1" and an answer, ANSI stays off but the modes are set and must be
  // undone.
  const Case cases[] = {
      {"answered", "3", nullptr, true, true, true, true},
      {"silent", "3", nullptr, false, true, false, false},
      {"answer_cannot_turn_ansi_on", "1", nullptr, true, true, false, true},
      {"off_trusts_the_node_files_ansi", "3", "off", false, false, true, false},
      {"off_without_ansi_in_the_node_file_still_probes", "1", "off", true, true, false, true},
      {"on", "3", "on", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    if (c.probe_setting) h.env["ZOZORI_PROBE"] = c.probe_setting;
    // Queued before the door starts, so it is already waiting when the probe goes out. In the
    // silent cases nothing is queued, and answers_probe = false below keeps the harness from
    // answering.
    if (c.answers) h.link.incoming.key("\x1b[1;1R");
    auto door = h.make_remote_door({.graphics = c.node_ansi, .answers_probe = false});
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      EXPECT_EQ(c.ansi, door->settings.ansi);
      door->exit(igm::Save::kYes);
    }));
    const std::string& sent = h.link.sent;
    EXPECT_EQ(c.probed, sent.starts_with(kProbe)) << sent.substr(0, 20);
    // Expected of an answered probe as well as a silent one, since the time slept is compared with
    // probed and not with answers.
    EXPECT_EQ(c.probed, h.clock.slept_ms > 1000) << "only the probe waits after the credits";
    EXPECT_EQ(c.modes, has(sent, kModes));
    // Door exit gives back what the probe set, and only that, before the
    // line closes; the cursor goes back where the door left it.
    const std::string back = kModesBack + std::string("\x1b[") +
                             std::to_string(door->screen.row()) + ";" +
                             std::to_string(door->screen.column()) + "H";
    EXPECT_EQ(c.modes, sent.ends_with(back))
        << sent.substr(sent.size() - std::min<size_t>(30, sent.size()));
    // The check of the ending would pass if the modes were undone somewhere earlier without having
    // been set; this one looks through everything sent.
    EXPECT_EQ(c.modes, has(sent, kModesBack));
    EXPECT_EQ(1, h.link.closes);
    // Without an answer the sysop hears the beep; without a probe there is
    // nothing to beep for.
    EXPECT_EQ(c.probed && !c.answers, !h.console.tones.empty());
  }
}

// A slow line may cut the answer in two, the rest arriving when the game
// already reads keys: the rest is still no key.
TEST(AnsiProbe, AnAnswerCutInTwoLeavesNoKeysBehind) {
  Harness h;
  // The first half of a report. It is enough to count as an answer to the probe, as ANSI is
  // expected to be on below.
  h.link.incoming.key("\x1b[24;8");
  // Past the questions after the probe, which go unanswered.
  h.link.incoming.pause(2500);
  // Arrives when start-up has stopped waiting. Taken as keys it would be 0 and R, and the read
  // below would return 0 instead of z.
  h.link.incoming.key("0R");
  h.link.incoming.pause(1);
  h.link.incoming.key("z");
  auto door = h.make_remote_door({.answers_probe = false});
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    EXPECT_TRUE(door->settings.ansi);
    EXPECT_EQ("z", hotkey_read(*door));
    door->exit(igm::Save::kYes);
  }));
}

// Sends the cursor far beyond any usual window. The terminal stops it at the last row and column,
// so the position it reports is the window's size.
constexpr char kSizeQuestion[] = "\x1b[999;999H\x1b[6n";
// C3 A4 is one letter in UTF-8 and two glyphs in CP437. Written at row 1, column 1, it leaves the
// cursor at column 2 or column 3.
constexpr char kCharsetQuestion[] = "\x1b[1;1H\xC3\xA4\x1b[6n";

// After the probe's answer the door asks the window and, unless the sysop
// settled it, the character set; the answers decide, silence is CP437,
// and none of it is an error.
TEST(AnsiProbe, AsksTheWindowAndTheCharacterSet) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string answers;  // after the probe's own answer; "" says nothing
    bool size_asked, charset_asked;
    Charset charset;
    int rows, columns;
    // The blanks must cover what the charset question drew: one for a UTF-8 terminal, two
    // otherwise, silence included. Nothing was drawn if the question was not asked.
    std::string erase;  // "": nothing to erase
  };
  const Case cases[] = {
      {"utf8_terminal",
       {},
       "\x1b[50;132R\x1b[1;2R",
       true,
       true,
       Charset::kUtf8,
       50,
       132,
       "\x1b[1;1H "},
      {"terminal_that_counts_bytes",
       {},
       "\x1b[25;80R\x1b[1;3R",
       true,
       true,
       Charset::kCodePage437,
       25,
       80,
       "\x1b[1;1H  "},
      {"silent_after_the_probe", {}, "", true, true, Charset::kCodePage437, 0, 0, "\x1b[1;1H  "},
      {"answers_cut_and_mixed_with_keys",
       {},
       "q\x1b[24;8",
       true,
       true,
       Charset::kUtf8,
       24,
       80,
       "\x1b[1;1H "},
      {"sysop_forced_cp437",
       {{"ZOZORI_CHARSET", "cp437"}},
       "\x1b[24;80R",
       true,
       false,
       Charset::kCodePage437,
       24,
       80,
       ""},
      {"sysop_forced_utf8",
       {{"ZOZORI_CHARSET", "utf-8"}},
       "\x1b[24;80R",
       true,
       false,
       Charset::kUtf8,
       24,
       80,
       ""},
      {"probe_off", {{"ZOZORI_PROBE", "off"}}, "", false, false, Charset::kCodePage437, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.env = c.env;
    // Answers the probe itself. The window and character set questions are sent after it, and
    // their answers come from the case.
    h.link.incoming.key("\x1b[1;1R");
    h.link.incoming.pause(1);
    // This row is picked out by its text, so a change to the text in the table must be made here
    // too, or the second half of its answers is never queued.
    if (c.answers == "q\x1b[24;8") {
      h.link.incoming.key(c.answers);
      h.link.incoming.pause(10);
      // Completes 24;80, then puts a stray w before the charset answer of column 2. Neither this w
      // nor the earlier q may reach the game, whose first key must be z.
      h.link.incoming.key("0Rw\x1b[1;2R");
    } else if (!c.answers.empty()) {
      h.link.incoming.key(c.answers);
    }
    // Right after the last answer; past the wait for them when none come.
    h.link.incoming.pause(c.answers.empty() ? 2500 : 1);
    // Must come after the wait for answers has ended: a key typed among the answers is dropped, as
    // q and w are.
    h.link.incoming.key("z");
    auto door = h.make_remote_door({.answers_probe = false});
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      EXPECT_EQ(c.charset, kit(*door).caller_terminal().charset);
      EXPECT_EQ(c.rows, kit(*door).caller_terminal().rows);
      EXPECT_EQ(c.columns, kit(*door).caller_terminal().columns);
      EXPECT_TRUE(door->settings.ansi);
      // What the caller typed after the answers is the game's.
      EXPECT_EQ("z", hotkey_read(*door));
      door->exit(Save::kYes);
    }));
    const std::string& sent = h.link.sent;
    EXPECT_EQ(c.size_asked, has(sent, kSizeQuestion));
    EXPECT_EQ(c.charset_asked, has(sent, kCharsetQuestion));
    if (c.size_asked) {
      // Asked before the scrolling region is set, which would hold the
      // cursor above row 25; erased before the first screen.
      const std::string asked =
          kSizeQuestion + std::string(c.charset_asked ? kCharsetQuestion : "");
      // One unbroken run of bytes: size question, charset question if asked, blanks, modes. With a
      // forced character set the modes follow the size question directly.
      EXPECT_TRUE(has(sent, asked + c.erase + kModes))
          << testing::PrintToString(sent.substr(0, 80));
    }
    EXPECT_FALSE(h.install.exists("VMOTH/ZOZORI.ERR"));
    EXPECT_FALSE(h.install.exists("LORD/ZOZORI.ERR"));
    EXPECT_TRUE(h.console.tones.empty()) << "an answered probe is no beep";
  }
}

// The limits are 80 columns and 24 rows, and falling short of either one brings the notice. The
// answers give rows first, the notice columns first: 20;40 is told as 40 columns and 20 rows. An
// unknown size says nothing.
TEST(AnsiProbe, ASmallWindowIsToldOnceAndTheVisitGoesOn) {
  struct Case {
    const char* name;
    std::string size_answer;
    std::string told;  // "": nothing
  };
  const Case cases[] = {
      {"forty_by_twenty", "\x1b[20;40R", "Your window shows 40 columns and 20 rows; "},
      {"one_column_short", "\x1b[30;79R", "Your window shows 79 columns and 30 rows; "},
      {"one_row_short", "\x1b[23;80R", "Your window shows 80 columns and 23 rows; "},
      {"eighty_by_twenty_four", "\x1b[24;80R", ""},
      {"large", "\x1b[60;200R", ""},
      {"unknown", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    // Settles the character set so that the size is the one question left after the probe, and one
    // queued answer is enough.
    h.env["ZOZORI_CHARSET"] = "cp437";
    h.link.incoming.key("\x1b[1;1R");
    h.link.incoming.pause(1);
    if (!c.size_answer.empty()) h.link.incoming.key(c.size_answer);
    auto door = h.make_remote_door({.answers_probe = false});
    int64_t slept = 0;
    std::string sent;  // by the end of start-up
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      const int64_t before = h.clock.slept_ms;
      door->start_up();
      slept = h.clock.slept_ms - before;
      sent = h.sent_now(*door);
      // Drops the output of start-up, so that the comparison after the print shows the text alone,
      // with no second notice and no colour change before it.
      h.forget_sent(*door);
      print_codes(*door, "on we go", false);
      EXPECT_EQ("on we go", h.sent_now(*door));
      door->exit(Save::kYes);
    }));
    const std::string notice =
        c.told +
        "this game draws its screens on 80 columns and 24 rows, so make the window at "
        "least that big to see them whole.";
    if (c.told.empty()) {
      // Looks for the part of the notice that does not depend on the size, as told is empty here.
      EXPECT_EQ(std::string::npos, sent.find("this game draws"));
      // Start-up must sleep less than 6000 ms here, and at least that long in the branch where the
      // notice is shown.
      EXPECT_GT(4000, slept - 2000) << "no time to read anything";
    } else {
      // In white on the cleared screen, and the colour back as it was.
      EXPECT_NE(std::string::npos, sent.find("\x1b[2J\x1b[H\x1b[1;37m" + notice + "\r\n\x1b[0;36m"))
          << testing::PrintToString(sent.substr(sent.find("\x1b[2J")));
      // First and last place are the same, so the notice was sent once. Both would also agree if
      // it were absent, which the check above rules out.
      EXPECT_EQ(sent.find("this game draws"), sent.rfind("this game draws"));
      EXPECT_LE(4000, slept - 2000) << "time to read it";
    }
  }
}

TEST(CallerCharset, Utf8CallerGetsGlyphsTheLocalScreenKeepsCp437) {
  Harness h;
  h.env["ZOZORI_CHARSET"] = "utf-8";
  h.link.incoming.key("\x1b[1;1R");
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.forget_sent(*door);
    print_codes(*door, "|5|" + std::string("▄█ ♥"_cp), false);
    // The colour code becomes 0;35 and the return to the usual colour 0;36. Both contain a reset,
    // so each gains 40 on this UTF-8 line.
    EXPECT_EQ("\x1b[0;35;40m▄█ ♥\x1b[0;36;40m", h.sent_now(*door));
    // The door's own copy of the screen holds one CP437 byte per cell: DC and DB for the blocks,
    // 03 for the heart. The conversion must therefore touch what goes to the line and not the
    // screen.
    EXPECT_EQ("\xDC\xDB \x03", door->screen.row_text(1));
    door->exit(igm::Save::kYes);
  }));
}

// A setting that cannot be read is fatal before the line is opened, so the caller gets no probe
// and the game's files stay as they were.
TEST(CallerTerminal, UnknownSettingStopsTheStartUpWithItsReason) {
  for (const auto& [name, value, message] :
       {std::tuple{"ZOZORI_CHARSET", "latin-1",
                   "ZOZORI_CHARSET=latin-1 is not auto, cp437 or utf-8"},
        std::tuple{"ZOZORI_PROBE", "maybe", "ZOZORI_PROBE=maybe is not on or off"}}) {
    SCOPED_TRACE(name);
    Harness h;
    h.env[name] = value;
    h.link.incoming.key("\x1b[1;1R");
    const std::string player = h.install.read("LORD/PLAYER.DAT");
    auto door = h.make_remote_door();
    // Read after the door is made, so that anything making it does to the node file is not taken
    // for a change by start-up.
    const std::string node = h.install.read("LORD/INFO.1");
    EXPECT_EQ(kExitFatal, h.run(*door, [&] { door->start_up(); }));
    // The reason must reach the sysop in two places, the error file in LORD's directory and the
    // local console, with the same ending.
    const std::string full = std::string(message) + "!!!, Terminating...";
    EXPECT_NE(std::string::npos, h.install.read("LORD/ZOZORI.ERR").find(full + "\r\n"));
    EXPECT_NE(std::string::npos, h.console.all_frames().find(full));
    EXPECT_EQ(0, h.link.opens);
    EXPECT_EQ(player, h.install.read("LORD/PLAYER.DAT"));
    EXPECT_EQ(node, h.install.read("LORD/INFO.1"));
  }
}

}  // namespace
}  // namespace igm
