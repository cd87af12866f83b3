// Whole visits in-process on a copy of the sample installation: scripted
// keys in, the screens the player saw and the files written back out.
#include "vmoth/visit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "igm/cp437.h"
#include "igm/news.h"
#include "igm/player.h"
#include "igm/text.h"
#include "tests/support/install.h"
#include "tests/support/text_rows.h"
#include "vmoth/game.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::repeated;
using testing_support::rows_of;

// The main menu as the player must see it, colour codes and all.
const std::vector<std::string> kMenuMale = {
    "|5|" + repeated("▄", 78),
    "|5|█|13|" + std::string(30, ' ') + "The Velvet Moth" + std::string(31, ' ') + "|5|█",
    "|5|█" + repeated("▀", 76) + "█",
    "|5|█ |2|You shuffle inside and find the place crowded with people.  Everywhere     |5|█",
    "|5|█ |2|there seems to be something happening and a crowd gathering.  You see just|5| █",
    "|5|█ |2|ahead of you is a bathroom.  Next to you is a bar and on the other side are|5|█",
    "|5|█|2| some tables.  You can't help but notice the atractive females around.      |5|█",
    "|5|" + repeated("▀", 78),
    "",
    "|10|            (|13|S|10|) |2|Sit at the bar         |10|  (|13|W|10|) |2|Walk into the "
    "bathroom",
    "|10|            (|13|G|10|) |2|Go sit at a table      |10|  (|13|H|10|) |2|Head over to the "
    "bank",
    "|10|            (|13|B|10|) |2|Start a Brawl          |10|  (|13|R|10|) |2|Return to town",
    "|10|            (|13|L|10|) |2|Look around you        |10|  (|13|*|10|) |2|Your stats",
    "",
    "|10|So, where are ya headed to?|14| ",
};
const std::string kFemaleLine =
    "|5|█|2| some tables.  You can't help but notice the atractive males around.        |5|█";

// A line with pipe codes as the cells it makes: the glyph and its colour.
struct Cells {
  std::vector<std::string> glyphs;
  std::vector<int> colours;
  std::string text() const {  // trailing blanks cut, as the screen's text
    std::string out;
    for (const std::string& g : glyphs) out += g;
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }
};
Cells render(const std::string& line) {
  Cells c;
  int colour = 7;
  for (size_t i = 0; i < line.size();) {
    const size_t close = line.find('|', i + 1);
    if (line[i] == '|' && close != std::string::npos && close > i + 1 &&
        line.find_first_not_of("0123456789", i + 1) == close) {
      colour = std::stoi(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    size_t n = 1;
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    c.glyphs.push_back(line.substr(i, n));
    c.colours.push_back(colour);
    i += n;
  }
  return c;
}

// A day on which the player has met every event of the allowance, so that
// no random event takes a key meant for the menus.
void quiet_day(const testing_support::SampleInstall& install, const std::vector<std::string>& users,
               const std::string& date = "12-21-2026") {
  std::string file;
  for (const std::string& user : users) {
    file += "+NEW USER+\r\n" + igm::fixed(user, 50) + "\r\n" + date + "\r\n";
    for (int field = 1; field <= 18; ++field) file += field == 8 || field == 9 ? "3\r\n" : "0\r\n";
  }
  install.write("VMOTH/VMOTH_PD.DAT", file);
}

// The same record as the save writes it.
std::string quiet_day_saved(const std::string& user, const std::string& date) {
  std::string out = "+NEW USER+\r\n" + igm::fixed(user, 50) + "\r\n" + date + "\r\n";
  for (int field = 1; field <= 18; ++field) out += field == 8 || field == 9 ? " 3 \r\n" : " 0 \r\n";
  return out;
}

class Visit : public ::testing::Test {
 protected:
  explicit Visit(const std::string& tail = "/CPC:\\VMOTH /N1") : h(tail) {}

  // Each key comes a moment after its read began, so that every prompt is
  // shown in a frame before the key is taken.
  void press(const std::string& keys) {
    for (char c : keys) {
      h.console.script.pause(1);
      h.console.script.key(std::string(1, c));
    }
  }

  int play() {
    door = h.make_door();
    return vmoth::play(*door);
  }

  // The first frame that showed `text`.
  std::string first_frame_with(const std::string& text) const {
    for (const std::string& f : h.console.frames) {
      if (f.find(text) != std::string::npos) return f;
    }
    return {};
  }

  // The last frame that showed `text`.
  std::string frame_with(const std::string& text) const {
    for (auto f = h.console.frames.rbegin(); f != h.console.frames.rend(); ++f) {
      if (f->find(text) != std::string::npos) return *f;
    }
    return {};
  }

  igm::PlayerRecord player(int number) const {
    const std::string file = h.install.read("LORD/PLAYER.DAT");
    std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
    const size_t at = static_cast<size_t>(number - 1) * igm::kPlayerRecordSize;
    std::copy(file.begin() + static_cast<long>(at),
              file.begin() + static_cast<long>(at + igm::kPlayerRecordSize), bytes.begin());
    return igm::decode_player(bytes);
  }

  testing_support::Harness h;
  std::unique_ptr<igm::Door> door;
};

class FemaleVisit : public Visit {
 protected:
  FemaleVisit() : Visit("/CPC:\\VMOTH /N2") {}  // Brightwater, clean mode on
};

TEST_F(Visit, StatsLookAroundAndBackToTown) {
  quiet_day(h.install, {"JOHN SMITH"});
  const std::string players_before = h.install.read("LORD/PLAYER.DAT");
  const std::string news_before = h.install.read("LORD/LOGNOW.TXT");
  const std::string node_before = h.install.read("LORD/INFO.1");
  press("\r\r");  // the title screens
  press("*\r");   // stats
  press("L\r");   // look around
  press("L\r");   // and again
  press("R\r");
  EXPECT_EQ(play(), 0);

  // Without clean mode the cursor goes to row 22 and an empty line puts
  // the title screen's pause on row 23.
  const std::vector<std::string> title = rows_of(first_frame_with("Press enter"));
  EXPECT_EQ(title[22], "Press enter to continue....") << first_frame_with("Press enter");
  EXPECT_THAT(frame_with("the small cabin and step inside."), Not(HasSubstr("Clean mode")));

  // The main menu, line by line.
  const std::vector<std::string> menu = rows_of(first_frame_with("So, where are ya headed to?"));
  for (size_t k = 0; k < kMenuMale.size(); ++k) {
    EXPECT_EQ(menu[k], render(kMenuMale[k]).text()) << "menu line " << k + 1;
  }
  for (size_t k = kMenuMale.size(); k < 24; ++k) EXPECT_EQ(menu[k], "") << "row " << k + 1;

  // The stats screen: every left cell 40 columns wide.
  const std::vector<std::string> stats = rows_of(frame_with("'s stats"));
  const std::vector<std::string> expected_stats = {
      "",
      "Grimwald's stats",
      "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
      "Experience   : 2350                     Hitpoints        : (38 of 45)",
      "Level        : 3                        Player Fights    : 3",
      "Forest Fights: 15                       Gold in Bank     : 4000",
      "Gold in Hand : 1520                     Attack Strength  : 24",
      "Weapon       : Short Sword              Defense Strength : 17",
      "Armour       : Leather Vest             Gems             : 3",
      "Charm        : 12",
      "Press enter to continue....",
  };
  for (size_t k = 0; k < expected_stats.size(); ++k) {
    EXPECT_EQ(stats[k], expected_stats[k]) << "stats row " << k + 1;
  }

  // Looking around finds gold once; the second look finds nothing.
  const std::string look = frame_with("gold pieces!");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(look, m, std::regex("You find\\.\\.\\.\\.\\.(\\d+) gold pieces!")))
      << look;
  const int32_t found = std::stoi(m[1]);
  EXPECT_GE(found, 750);  // level 3 looks with the amounts of level 4
  EXPECT_LE(found, 1750);
  EXPECT_THAT(look, HasSubstr("You look around the room and scope out your surroundings."));
  EXPECT_THAT(frame_with("You've seen all"),
              HasSubstr("You've seen all there is to see for today.\nPress enter to continue...."));

  // The player record: the gold, and nothing else in the file.
  igm::PlayerRecord expected = player(1);
  EXPECT_EQ(expected.gold, 1520 + found);
  expected.gold = 1520;
  std::string players_after = h.install.read("LORD/PLAYER.DAT");
  const auto bytes = igm::encode_player(expected);
  std::copy(bytes.begin(), bytes.end(), players_after.begin());
  EXPECT_EQ(players_after, players_before);

  EXPECT_EQ(h.install.read("LORD/LOGNOW.TXT"),
            news_before + "`%Grimwald`5 found " + std::to_string(found) +
                " gold pieces at the Velvet Moth!\r\n" + igm::news_separator() + "\r\n");

  // The node file gets the minutes left back, the rest as it was.
  std::string node_after = h.install.read("LORD/INFO.1");
  EXPECT_EQ(node_after, node_before.substr(0, node_before.find("60\r\n")) +
                            std::to_string(door->settings.minutes_left) + "\r\n" +
                            node_before.substr(node_before.find("60\r\n") + 4));

  // The daily record is written back in the saved form.
  EXPECT_EQ(h.install.read("VMOTH/VMOTH_PD.DAT"), quiet_day_saved("JOHN SMITH", "12-21-2026"));
}

TEST_F(Visit, MainMenuColoursAreThoseOfItsCodes) {
  quiet_day(h.install, {"JOHN SMITH"});
  door = h.make_door();
  door->set_game(vmoth::kGameName, vmoth::kGameVersion);
  door->start_up();
  vmoth::Visit visit(*door);
  vmoth::draw_main_menu(visit);
  for (size_t k = 0; k < kMenuMale.size(); ++k) {
    const Cells want = render(kMenuMale[k]);
    for (size_t c = 0; c < want.glyphs.size(); ++c) {
      ASSERT_EQ(door->screen.cell(static_cast<int>(k) + 1, static_cast<int>(c) + 1).attr,
                want.colours[c])
          << "line " << k + 1 << " column " << c + 1;
    }
  }
  EXPECT_EQ(door->screen.row(), 15);
  EXPECT_EQ(door->screen.column(), 29);  // after the prompt's blank
}

TEST_F(Visit, UnlistedKeysRedrawNothingAndTheMenuReadsLowerCase) {
  // A caller on the line: what was sent shows how often the menu was drawn.
  std::string node = h.install.read("LORD/INFO.1");
  node.replace(node.find("0\r\n38400"), 1, "1");
  h.install.write("LORD/INFO.1", node);
  quiet_day(h.install, {"JOHN SMITH"});
  press("\r\r");
  press("x\r9 ");  // nothing
  press("*\r");    // the stats, then the menu again
  press("l\r");    // lower case works
  press("r\r");
  EXPECT_EQ(play(), 0);
  const std::string& sent = h.link.sent;
  size_t menus = 0;
  for (size_t at = 0; (at = sent.find("So, where are ya headed to?", at)) != std::string::npos;
       ++at) {
    ++menus;
  }
  EXPECT_EQ(menus, 3u) << "drawn at the start, after the stats and after looking around";
  EXPECT_THAT(sent, HasSubstr("You look around the room"));
  // The place name keeps its blanks.
  EXPECT_THAT(sent, HasSubstr("Returning you to the Town Square" + std::string(19, ' ') + "\r\n"));
}

TEST_F(FemaleVisit, SeesTheMalesLineAndTheCleanModeTitle) {
  quiet_day(h.install, {"MARY JONES"});
  press("\r\r*\rR\r");
  EXPECT_EQ(play(), 0);
  const std::vector<std::string> title = rows_of(first_frame_with("Press enter"));
  // Clean mode puts the cursor one row lower, at 23, and the pause on 24.
  EXPECT_EQ(title[23], "Press enter to continue....") << first_frame_with("Press enter");
  EXPECT_THAT(first_frame_with("Press enter"), HasSubstr("Clean mode is ON!"));
  const std::vector<std::string> menu = rows_of(first_frame_with("So, where are ya headed to?"));
  EXPECT_EQ(menu[6], render(kFemaleLine).text());
  EXPECT_EQ(rows_of(frame_with("'s stats"))[1], "Brightwater's stats");
}

TEST_F(Visit, AFirstVisitEverAppendsTheRecordAndSavesIt) {
  press("\r\rR\r");
  EXPECT_EQ(play(), 0);
  const std::string daily = h.install.read("VMOTH/VMOTH_PD.DAT");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      daily, m,
      std::regex("\\+NEW USER\\+\r\nJOHN SMITH {40}\r\n12-21-2026\r\n( 0 \r\n){7} ([3-7]) \r\n "
                 "([0-9]) \r\n( 0 \r\n){9}")))
      << daily;
}

TEST_F(Visit, AVisitOverMidnightKeepsTheOldDaysCountersUnderTheNewDate) {
  h.clock.set(2026, 12, 21, 23, 59, 0);
  quiet_day(h.install, {"JOHN SMITH"});
  press("\r\r");
  h.console.script.pause(90000);  // the player lingers at the menu
  press("R\r");
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(h.install.read("VMOTH/VMOTH_PD.DAT"), quiet_day_saved("JOHN SMITH", "12-22-2026"));
}

TEST_F(Visit, ALaterVisitTheSameDayMayLookAroundAgain) {
  quiet_day(h.install, {"JOHN SMITH"});
  press("\r\rL\rR\r");
  ASSERT_EQ(play(), 0);
  const int32_t after_first = player(1).gold;
  ASSERT_GT(after_first, 1520);

  testing_support::Harness again;
  for (const char* file :
       {"LORD/PLAYER.DAT", "LORD/INFO.1", "LORD/LOGNOW.TXT", "VMOTH/VMOTH_PD.DAT"}) {
    again.install.write(file, h.install.read(file));
  }
  again.clock.set(2026, 12, 21, 15, 0, 0);
  for (char c : std::string("\r\rL\rR\r")) {
    again.console.script.pause(1);
    again.console.script.key(std::string(1, c));
  }
  auto second = again.make_door();
  ASSERT_EQ(vmoth::play(*second), 0);
  EXPECT_THAT(again.console.all_frames(), Not(HasSubstr("You've seen all")));
  EXPECT_THAT(again.console.all_frames(), HasSubstr("gold pieces!"));
  EXPECT_EQ(again.install.read("VMOTH/VMOTH_PD.DAT"), h.install.read("VMOTH/VMOTH_PD.DAT"));
}

}  // namespace
