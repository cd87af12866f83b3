// The brawl through the real code: the day's three, the opening and the
// bartender, the turns, picking things up, and a chain fought to its end.
#include "vmoth/brawl/brawl.h"

#include <climits>

#include "igm/output.h"
#include "tests/vmoth/brawl_fixture.h"
#include "vmoth/helpers.h"

namespace brawl_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class Brawl : public BrawlFixture {};

TEST_F(Brawl, BartenderRefusesInCleanModeToo) {
  for (bool clean : {false, true}) {
    SCOPED_TRACE(clean ? "clean mode" : "not clean");
    door().settings.clean_mode = clean;
    const std::string before = bytes_of(player());
    const int16_t brawls = visit().daily.brawls_today;
    igm::print_codes(door(), "left on the screen");
    draws.values = {3};
    draws.asked.clear();
    mark();
    press("\r");
    ASSERT_EQ(menu_brawl(), -1);
    EXPECT_THAT(door().screen.text(), Not(HasSubstr("left on the screen")));
    EXPECT_THAT(shown(), HasSubstr("\"Anyone want to fight?\" you yell.  You look around.\n"
                                   "You start to curse and yell at people.....\n"
                                   "The bartender gets pissed as hell at you and he threatens to "
                                   "personally\n"
                                   "kick your puny little but in.  You back off, embarrassed.\n"
                                   "Press enter to continue...."));
    EXPECT_THAT(shown(), Not(HasSubstr("You start a brawl!!!!")));
    EXPECT_THAT(draws.asked, ElementsAre(Range{1, 10}));
    EXPECT_EQ(visit().daily.brawls_today, brawls + 1);
    EXPECT_EQ(bytes_of(player()), before);
  }
}

TEST_F(Brawl, RunningAwayInTheFirstTurn) {
  for (std::string_view key : {"R", "r"}) {
    SCOPED_TRACE(key);
    draws.values = {5, 10, 1, 20, 1};
    draws.asked.clear();
    const std::string before = bytes_of(player());
    mark();
    press("\r");
    press(key);
    press("\r");
    ASSERT_EQ(menu_brawl(), -1);
    EXPECT_THAT(shown(), HasSubstr("You start a brawl!!!!\n"));
    EXPECT_THAT(shown(), HasSubstr("a drunken dwarf runs at you.\n"
                                   " Your Health: 38 of 45\n"
                                   " a drunken dwarf's Health: 20\n"
                                   "\n"
                                   "     (A) Attack!\n"
                                   "     (R) Run!\n"
                                   "     (P) Pick up something!\n"
                                   "\n"
                                   "What do you want to do [A]?\n"));
    EXPECT_THAT(shown(), HasSubstr("What do you want to do [A]?\nYou barely make it out and you "
                                   "wan't till things settle down agian."
                                   "\nPress enter to continue...."));
    EXPECT_THAT(shown(), Not(HasSubstr("survived")));
    // Bartender, opponents, name, health (up to maximum hit points + 30), run.
    EXPECT_THAT(draws.asked, ElementsAre(Range{1, 10}, Range{10, 20}, Range{1, 30}, Range{10, 75},
                                         Range{1, 10}));
    EXPECT_EQ(bytes_of(player()), before);
  }
}

TEST_F(Brawl, ThreeADayRefusedAndFledBrawlsCount) {
  draws.values = {3};  // refused
  press("\r");
  ASSERT_EQ(menu_brawl(), -1);
  for (int i = 0; i < 2; ++i) {
    draws.values = {1, 10, 1, 20, 1};  // fled
    press("\rR\r");
    ASSERT_EQ(menu_brawl(), -1);
  }
  EXPECT_EQ(visit().daily.brawls_today, 3);

  igm::print_codes(door(), "left on the screen");
  draws.asked.clear();
  mark();
  press("\r");
  ASSERT_EQ(menu_brawl(), -1);
  EXPECT_THAT(shown(), HasSubstr("left on the screen\n\n"
                                 "You better not try agian.  You don't want to get kicked out.\n"
                                 "Press enter to continue...."));
  EXPECT_TRUE(draws.asked.empty());  // no brawl
  EXPECT_EQ(visit().daily.brawls_today, 3);
}

TEST_F(Brawl, EventBrawlSkipsTheOpeningAndAFailedRunTakesABlow) {
  const int16_t brawls = visit().daily.brawls_today;
  // Opponents, name, health, run fails, the blow, run succeeds.
  draws.values = {10, 2, 30, 7, 4, 1};
  press("r\rR\r");
  ASSERT_EQ(event_brawl(), -1);
  const std::string seen = shown();
  EXPECT_THAT(seen, Not(HasSubstr("Anyone want to fight?")));
  EXPECT_THAT(seen, Not(HasSubstr("You start a brawl!!!!")));
  EXPECT_THAT(seen, HasSubstr("Big Marta the cook runs at you."));
  EXPECT_THAT(seen, HasSubstr("[A]?\nOh no, you try to run, but you didn't make it.\n"
                              "Big Marta the cook hits you for 4 damage.\n"
                              "Press enter to continue...."));
  EXPECT_THAT(seen, HasSubstr(" Your Health: 34 of 45\n Big Marta the cook's Health: 30\n"));
  EXPECT_THAT(draws.asked, ElementsAre(Range{10, 20}, Range{1, 30}, Range{10, 75}, Range{1, 10},
                                       Range{1, 41}, Range{1, 10}));
  EXPECT_EQ(player().hit_points, 34);
  EXPECT_EQ(visit().daily.brawls_today, brawls);
}

TEST_F(Brawl, OpponentFallsWhenTheDamageEqualsItsHealth) {
  struct Row {
    int32_t damage;
    const char* hit_line;
  };
  for (const Row& row : {Row{20, "You hit him for 20 damage.  He runs off.\n(+"},
                         Row{19, "You hit him for 19 damage.\nPress enter"}}) {
    SCOPED_TRACE(row.damage);
    draws.asked.clear();
    if (row.damage == 20) {
      // Felled; the next opponent is run from.
      draws.values = {10, 1, 20, row.damage, 1, 10, 1};
      press("A\rR\r");
    } else {
      // Left with 1; the opponent hits back, then the player runs.
      draws.values = {10, 1, 20, row.damage, 1, 1};
      press("A\r\rR\r");
    }
    mark();
    ASSERT_EQ(event_brawl(), -1);
    EXPECT_THAT(shown(), HasSubstr(row.hit_line));
    if (row.damage == 19) {
      EXPECT_THAT(shown(), HasSubstr("a drunken dwarf's Health: 1\n"));
    }
    // The player's blow ranges from 3 to the maximum hit points.
    EXPECT_EQ(draws.asked[3], (Range{3, 45}));
  }
}

TEST_F(Brawl, FixedFindsHitForNothing) {
  struct Row {
    std::vector<int32_t> pick;  // the item draws
    const char* find;
    std::string item_file;  // vmothw.dat for this row, "" for the sample's
  };
  const Row rows[] = {
      {{1000}, "Nothing!\n", ""},
      {{851}, "Nothing!\n", ""},
      {{850},
       "a blade of grass!\nYou wonder what you can do with a blade of grass while you\n"
       "get the crap beat out of you!\n",
       ""},
      {{801}, "a blade of grass!\n", ""},
      {{800}, "a penny!\nWhat luck you say as you are beaten to a bloody pulp.\n", ""},
      {{751}, "a penny!\n", ""},
      {{750}, "a magazine!\nYou read the articles while you are punched in the back.\n", ""},
      {{701}, "a magazine!\n", ""},
      // A line of the file that holds one of the four words is that find.
      {{700, 2}, "Nothing!\n", "wet mop\r\nNO\r\n"},
      {{1, 1}, "a penny!\n", "penny\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.find + std::string(" from ") + std::to_string(row.pick[0]));
    if (!row.item_file.empty()) h.install.write("VMOTH/vmothw.dat", row.item_file);
    draws.values = {10, 1, 20};
    draws.values.insert(draws.values.end(), row.pick.begin(), row.pick.end());
    draws.values.insert(draws.values.end(), {1, 1});  // the opponent's blow, the run
    mark();
    press("P\r\r\rR\r");
    ASSERT_EQ(event_brawl(), -1);
    EXPECT_THAT(shown(), HasSubstr(std::string("You look around to find...") + row.find));
    EXPECT_THAT(shown(), HasSubstr("You hit him for 0 damage.\nPress enter to continue...."));
    EXPECT_THAT(shown(), HasSubstr("a drunken dwarf hits you for 1 damage."));
    EXPECT_THAT(shown(), HasSubstr("a drunken dwarf's Health: 20\n"));
  }
}

TEST_F(Brawl, AnItemFromTheFloorFellsUnlessTheDrawIsAmongTheThreeLowest) {
  for (int32_t damage : {19, 20}) {
    SCOPED_TRACE(damage);
    draws.asked.clear();
    // Opponents, name, health, the pick (a line of the file), line 3.
    draws.values = {10, 1, 20, 700, 3, damage};
    if (damage == 20) {
      draws.values.insert(draws.values.end(), {1, 10, 1});  // next opponent, run
      press("P\r\rR\r");
    } else {
      draws.values.insert(draws.values.end(), {1, 1});  // the blow, the run
      press("P\r\r\rR\r");
    }
    mark();
    ASSERT_EQ(event_brawl(), -1);
    EXPECT_THAT(shown(), HasSubstr("You look around to find...a frying pan.\n"
                                   "You begin to hit a drunken dwarf with the frying pan.\n"
                                   "Press enter to continue...."));
    EXPECT_THAT(shown(), HasSubstr(damage == 20 ? "You hit him for 20 damage.  He runs off."
                                                : "You hit him for 19 damage.\n"));
    EXPECT_THAT(draws.asked, testing::IsSupersetOf({Range{1, 1000}, Range{1, 20}, Range{17, 90}}));
  }
}

// Ten opponents each felled by the first blow, then the survival bonus at
// the top of its range.
TEST_F(Brawl, SurvivingTheChainPaysEveryOpponentAndTheBonus) {
  for (int32_t experience : {0, 2350}) {
    SCOPED_TRACE(experience);
    player().experience = experience;
    player().gold = 1520;
    draws.asked.clear();
    draws.values = {5, 10};
    for (int32_t k = 1; k <= 10; ++k) draws.values.insert(draws.values.end(), {k, 10, 10});
    draws.rest = [](int32_t, int32_t high) { return high; };
    mark();
    press("\r");
    for (int i = 0; i < 10; ++i) press("A\r");
    press("\r");
    ASSERT_EQ(menu_brawl(), -1);

    // The bonus is drawn from a quarter of the experience the rewards left
    // to all of it.
    const Range bonus = draws.asked.back();
    const int32_t earned = bonus.second;
    EXPECT_EQ(bonus.first, vmoth::round_even(earned / 4.0));
    EXPECT_EQ(player().experience, 2 * earned);
    if (experience == 0) {
      EXPECT_EQ(earned, 0);
      EXPECT_THAT(shown(), HasSubstr("(+0 experience, +"));
    } else {
      EXPECT_GT(earned, experience + 10 * (experience / 20) - 1);
    }
    // Ten of Grimwald's level-3 amounts, 250 to 850 each.
    EXPECT_GE(player().gold, 1520 + 10 * 250);
    EXPECT_LE(player().gold, 1520 + 10 * 850);
    EXPECT_THAT(shown(), HasSubstr("You look around to find that things have settled down.\n"
                                   "You feel good that you survived todays brawl.\n"
                                   "(+" +
                                   std::to_string(earned) +
                                   " experience!)\n"
                                   "Press enter to continue...."));
    EXPECT_THAT(shown(), HasSubstr("the bard with no lute runs at you."));  // the fifth line
  }
}

TEST_F(Brawl, RewardsStopAtTheEndOfTheirFields) {
  player().experience = INT32_MAX - 100;
  player().gold = INT32_MAX - 100;
  draws.values = {10, 1, 10, 10, 1, 10, 1};
  press("A\rR\r");
  ASSERT_EQ(event_brawl(), -1);
  EXPECT_EQ(player().experience, INT32_MAX);
  EXPECT_EQ(player().gold, INT32_MAX);
}

// The door's own draws, for a player who can take the blows: maximum hit
// points of 5 and below keep every blow at least 1 and the chain ends.
class RealDraws : public BrawlFixture, public ::testing::WithParamInterface<int16_t> {};

TEST_P(RealDraws, FightTheChainToItsEnd) {
  draws_from_the_door();
  player().hit_points = 30000;
  player().max_hit_points = GetParam();
  const int32_t experience = player().experience;
  visit().event_brawl_flag = 1;
  press(std::string(1500, 'A'));
  ASSERT_EQ(run([&] { vmoth::brawl(visit()); }), -1);
  EXPECT_THAT(shown(), HasSubstr("You feel good that you survived todays brawl."));
  // Every opponent blow does exactly 1; at most eleven for each of up to twenty
  // opponents.
  EXPECT_LT(player().hit_points, 30000);
  EXPECT_GE(player().hit_points, 30000 - 20 * 11);
  EXPECT_GT(player().experience, experience);
}

INSTANTIATE_TEST_SUITE_P(MaximumHitPoints, RealDraws, ::testing::Values(5, 1, 0));

}  // namespace
}  // namespace brawl_testing
