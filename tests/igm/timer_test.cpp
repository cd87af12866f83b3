/*
 * Runs the door's timing and status-line code against a clock and keyboard that the tests control.
 * A test builds a Harness, makes a door from it, and passes the play as a lambda to h.run, which
 * hands back the door's exit status. Time left is counted in clock minutes, so the clock is set
 * near minute boundaries to tell these from elapsed seconds. The results are read back from the
 * screen, the caller's line, the error log and the game's files.
 */
#include "igm/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "igm/door.h"
#include "igm/input.h"
#include "igm/text.h"
#include "tests/support/install.h"

namespace igm {
namespace {

using testing_support::Harness;

// Returns the fifth line of INFO.1: each of the four passes moves past one CRLF, and the final
// find marks the line's end. The file must hold at least five CRLF-ended lines.
std::string node_file_minutes(Harness& h) {
  const std::string all = h.install.read("LORD/INFO.1");
  size_t at = 0;
  for (int i = 1; i < 5; ++i) at = all.find("\r\n", at) + 2;
  return all.substr(at, all.find("\r\n", at) - at);
}

// Gold in hand of record 1 as PLAYER.DAT holds it.
int32_t saved_gold(Harness& h) {
  const std::string file = h.install.read("LORD/PLAYER.DAT");
  std::array<uint8_t, kPlayerRecordSize> bytes{};
  // Record 1 starts at byte 0, so the first kPlayerRecordSize bytes are the whole record. The file
  // must be at least that long.
  std::copy_n(file.begin(), bytes.size(), bytes.begin());
  return decode_player(bytes).gold;
}

// Searches the collected frames rather than the final screen, so a text that was drawn and later
// overwritten still counts.
bool any_frame_has(Harness& h, const std::string& text) {
  return h.console.all_frames().find(text) != std::string::npos;
}

// No key is scripted, so the read waits from 10:00:59 until it gives up at 10:03:00, only 121
// seconds later. Three minute boundaries lie between, which is why the 60 minutes fall to 57 in
// the node file.
TEST(TimeOut, KeyboardTimeOutAboutTwoMinutesIntoTheRead) {
  Harness h;
  auto door = h.make_remote_door();
  const int status = h.run(*door, [&] {
    door->start_up();
    // Changed in memory only; finding 777 in PLAYER.DAT afterwards shows that the fatal stop still
    // saves the player.
    door->player.gold = 777;
    // Drops what start-up sent, so that h.link.sent can be compared whole with the stop's output.
    h.forget_sent(*door);
    h.clock.set(2026, 12, 21, 10, 0, 59);
    hotkey_read(*door);
  });
  EXPECT_EQ(kExitFatal, status);
  EXPECT_TRUE(any_frame_has(h, "TimeLeft: 59"));
  EXPECT_TRUE(any_frame_has(h, "TimeLeft: 58"));
  EXPECT_EQ("12-21-2026-10:03:00KeyBoard TimeOut! Terminating ...\r\n",
            h.install.read("VMOTH/ZOZORI.ERR"));
  // The stop's screen, then door exit gives the caller's terminal back.
  EXPECT_EQ(
      "\x1b[0;36m\x1b[2J\x1b[H\x1b[0;32mKeyBoard TimeOut! Terminating ...\r\n"
      "\x1b[0m\x1b[r\x1b[?6l\x1b[2;1H",
      h.link.sent);
  EXPECT_TRUE(any_frame_has(h, "KeyBoard TimeOut! Terminating ..."));
  EXPECT_EQ("57", node_file_minutes(h));
  EXPECT_EQ(777, saved_gold(h));
}

// The wait is measured from the start of each read. Had it run on from the first one, the limit of
// 10:03:00 would have passed before the second key at 10:04:59. The third read gets no key, starts
// at 10:04:59 and stops at 10:07:00, leaving 60 - 7 = 53 minutes.
TEST(TimeOut, AKeyEndsTheReadAndTheNextMeasuresAfresh) {
  Harness h;
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  EXPECT_EQ(kExitFatal, h.run(*door, [&] {
    door->start_up();
    h.clock.set(2026, 12, 21, 10, 0, 59);
    // 91 seconds after 10:00:59 is 10:02:30, two minute boundaries on, hence 58 left. The next 149
    // seconds end at 10:04:59, one second short of another boundary, hence 56.
    h.console.script.pause(91000);
    h.console.script.key("a");
    h.console.script.pause(149000);
    h.console.script.key("b");
    EXPECT_EQ("a", hotkey_read(*door));  // 10:02:30
    EXPECT_EQ(58, door->settings.minutes_left);
    EXPECT_EQ("b", hotkey_read(*door));  // 10:04:59
    EXPECT_EQ(56, door->settings.minutes_left);
    hotkey_read(*door);
  }));
  EXPECT_EQ("12-21-2026-10:07:00KeyBoard TimeOut! Terminating ...\r\n",
            h.install.read("VMOTH/ZOZORI.ERR"));
  EXPECT_EQ("53", node_file_minutes(h));
}

// Expiry comes with two minutes still left, not at zero, and it goes before input: the queued "x"
// does not save the read. The node file therefore still says 2.
TEST(TimeOut, TwoMinutesLeftExpireAtTheFirstKeyRequest) {
  Harness h;
  auto door = h.make_remote_door({.minutes = "2"});
  const int status = h.run(*door, [&] {
    door->start_up();
    h.forget_sent(*door);
    h.console.script.key("x");
    hotkey_read(*door);
  });
  EXPECT_EQ(kExitFatal, status);
  EXPECT_EQ(
      "\x1b[0;36m\x1b[2J\x1b[H\x1b[0;32mTime expired! Terminating ...\r\n"
      "\x1b[0m\x1b[r\x1b[?6l\x1b[2;1H",
      h.link.sent);
  EXPECT_TRUE(any_frame_has(h, "Time expired! Terminating ..."));
  EXPECT_EQ("12-21-2026-10:00:02Time expired! Terminating ...\r\n",
            h.install.read("VMOTH/ZOZORI.ERR"));
  EXPECT_EQ("2", node_file_minutes(h));
}

// From 23:50 to 00:10 is 20 minutes, so 30 becomes 10; subtracting the bare times of day would
// give 10 - 1430. The last read starts at 00:17 with 3 left and expires at 00:18:00, when the
// count reaches 2.
TEST(MinutesLeft, CountedAcrossMidnight) {
  Harness h;
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  EXPECT_EQ(kExitFatal, h.run(*door, [&] {
    door->start_up();
    door->settings.minutes_left = 30;
    h.clock.set(2026, 12, 21, 23, 50, 0);
    // The 30 was set from outside, so this first update only marks 23:50 as the time it counts
    // from and leaves the value alone.
    minutes_left_update(*door);
    EXPECT_EQ(30, door->settings.minutes_left);
    h.clock.set(2026, 12, 22, 0, 10, 0);
    minutes_left_update(*door);
    EXPECT_EQ(10, door->settings.minutes_left);
    h.clock.set(2026, 12, 22, 0, 17, 0);
    minutes_left_update(*door);
    EXPECT_EQ(3, door->settings.minutes_left);
    hotkey_read(*door);
  }));
  EXPECT_EQ("12-22-2026-00:18:00Time expired! Terminating ...\r\n",
            h.install.read("VMOTH/ZOZORI.ERR"));
}

// The minutes left are the value at the last mark less the minutes since then. When the setting no
// longer holds what the last update stored, the update takes the new value and the present time as
// its mark. With the old mark, 10:21 would give 60 - 21 = 39 rather than 44.
TEST(MinutesLeft, AChangeFromOutsideTakesANewMark) {
  Harness h;
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.clock.set(2026, 12, 21, 10, 0, 30);
    minutes_left_update(*door);  // mark 10:00, 60 minutes
    h.clock.set(2026, 12, 21, 10, 20, 59);
    minutes_left_update(*door);
    EXPECT_EQ(40, door->settings.minutes_left);
    door->settings.minutes_left = 45;  // as F1 does
    minutes_left_update(*door);
    EXPECT_EQ(45, door->settings.minutes_left);
    // Crossing from 10:20:59 to 10:21:00 costs a full minute, since seconds are ignored.
    h.clock.set(2026, 12, 21, 10, 21, 0);  // one second later
    minutes_left_update(*door);
    EXPECT_EQ(44, door->settings.minutes_left);
    door->exit(igm::Save::kYes);
  }));
}

// Row 25 as the normal form draws it: the status name, the game centred,
// the minutes left.
std::string normal_status(const std::string& game, int game_column, const std::string& minutes) {
  // Columns are counted from 1 and string positions from 0, hence the - 1. "TimeLeft: " is 10
  // characters, so each replacement takes out as many as it puts in and the row stays 80 wide
  // before its right end is trimmed.
  std::string row(80, ' ');
  row.replace(0, 11, " JOHN SMITH");
  row.replace(static_cast<size_t>(game_column - 1), game.size(), game);
  row.replace(66, 10 + minutes.size(), "TimeLeft: " + minutes);
  return trim_right(row);
}

TEST(StatusLine, NormalFormCentresTheGame) {
  struct Case {
    const char* name;
    const char* version;
    const char* shown;
    int column;
  };
  // The columns follow 41 - (length - 1) / 2 in whole numbers: 21 characters start at 31, 8 at 38,
  // 3 at 40 and 5 at 39. Trailing blanks are dropped before name and version are joined by one
  // space, but a leading blank in the version stays, giving two spaces before v1.5.
  const Case cases[] = {
      {"The Velvet Moth", " v1.5", "The Velvet Moth  v1.5", 31},
      {"Bars", "1.0", "Bars 1.0", 38},
      {"X", "1", "X 1", 40},
      {"Bar   ", "2  ", "Bar 2", 39},
  };
  for (const Case& c : cases) {
    Harness h;
    auto door = h.make_door();
    door->set_game(c.name, c.version);
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      EXPECT_EQ(normal_status(c.shown, c.column, "60"), door->screen.row_text(25)) << c.name;
      // The text comparison says nothing of colour, so the attribute is checked in all 80 columns,
      // blanks included.
      for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(0x2F, door->screen.cell(25, column).attr) << column;
      }
      door->exit(igm::Save::kYes);
    }));
  }
}

TEST(StatusLine, NormalFormRedrawnOnlyWhenTheMinutesChange) {
  Harness h;
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    // A marker written straight to the screen: it survives a status_line call that skips drawing
    // and vanishes in one that redraws.
    door->screen.put_text(25, 1, "X", 0x07);
    status_line(*door);
    EXPECT_EQ('X', door->screen.cell(25, 1).ch);
    door->settings.minutes_left = 999;
    status_line(*door);
    EXPECT_EQ(normal_status("The Velvet Moth  v1.5", 31, "999"), door->screen.row_text(25));
    // Going from three digits to one shows that the old digits are cleared as well.
    door->settings.minutes_left = 7;
    status_line(*door);
    EXPECT_EQ(normal_status("The Velvet Moth  v1.5", 31, "7"), door->screen.row_text(25));
    door->exit(igm::Save::kYes);
  }));
}

TEST(StatusLine, DebugFormShowsThePlayersFigures) {
  Harness h("/CPC:\\VMOTH /N1 /DB");
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    // Record 1 as the sample installation has it.
    EXPECT_EQ("Hp38    Mh45    Xp2350     Go1520     St24    De17    Ch12    Ge3     HsF",
              door->screen.row_text(25));

    PlayerRecord& p = door->player;
    // The fields have fixed widths that add up to 75: 8 for most, 11 for Xp and Go, and 5 for the
    // horse, shown as T or F.
    p.hit_points = 25, p.max_hit_points = 40, p.experience = 1200, p.gold = 5;
    p.attack = 10, p.defense = 8, p.charm = 3, p.gems = 0, p.horse = 1;
    const std::string text =
        "Hp25    Mh40    Xp1200     Go5        St10    De8     Ch3     Ge0     HsT  ";
    EXPECT_EQ(75u, text.size());
    EXPECT_EQ(text, debug_status_text(*door));
    status_line(*door);
    EXPECT_EQ(trim_right(text), door->screen.row_text(25));
    // Column 80 lies beyond the 75 characters of text, so the bar's colour must reach the end of
    // the row.
    EXPECT_EQ(0x2F, door->screen.cell(25, 80).attr);

    // Unchanged figures leave the row alone; minutes left are not shown.
    door->screen.put_text(25, 80, "X", 0x07);
    door->settings.minutes_left = 30;
    status_line(*door);
    EXPECT_EQ('X', door->screen.cell(25, 80).ch);

    // A nine-digit gold fills its 11-column field exactly, so St follows without a gap and the
    // later fields keep their places.
    p.hit_points = -5, p.gold = 123456789, p.gems = 32767;
    EXPECT_EQ("Hp-5     Mh40    Xp1200     Go123456789St10    De8     Ch3     Ge32767 HsT  ",
              debug_status_text(*door));
    status_line(*door);
    // The marker in column 80 is gone, though the text never reaches that far: a redraw covers the
    // full row.
    EXPECT_EQ(' ', door->screen.cell(25, 80).ch);
    door->exit(igm::Save::kYes);
  }));
}

}  // namespace
}  // namespace igm
