// The tables through the real code: the screen for either sex and its key
// loop, the day's meal with its sickness draw, flirting in both clean
// modes, the special events that interrupt them, and the ways out.
#include "vmoth/tables/table_service.h"

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "igm/output.h"
#include "tests/support/coloured.h"
#include "tests/vmoth/event_plan.h"
#include "tests/vmoth/tables_fixture.h"
#include "vmoth/tables/flirt.h"
#include "vmoth/tables/food.h"

namespace tables_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using testing_support::repeated;

// The screen's lines as the Part gives them, colour codes and all.
std::vector<std::string> tables_screen(bool female) {
  const std::string quote = "\"";
  // Index k holds screen row k + 1, which puts the prompt at index 15, on row 16. Other tests rely
  // on that place, so a line added or dropped here moves their rows too.
  std::vector<std::string> lines = {
      "|5|" + repeated("▄", 78),
      "|5|█|13|" + std::string(29, ' ') + "The Velvet Moth Tables" + std::string(25, ' ') + "|5|█",
      "|5|█" + repeated("▀", 76) + "█",
      "|5|█ |2|You walk off to the right of you and you sit down at one of the tables.  A |5|█",
  };
  // The two texts differ in length, so each has its own blanks before the right edge of the frame.
  if (female) {
    lines.push_back("|5|█ |2|waiter aproches you.  " + quote +
                    "Hi There! Is there anything I can do for you?" + quote + "|5|      █");
    lines.push_back(
        "|5|█ |2|the waiter asks.  You can't seem to keep yourself from noticing|5|            █");
    lines.push_back(
        "|5|█ |2|his very attractive features...                                  |5|          █");
  } else {
    lines.push_back("|5|█ |2|waitress aproches you.  " + quote +
                    "Hi There! Is there anything I can do for you?" + quote + "|5|    █");
    lines.push_back(
        "|5|█ |2|the waitress asks.  You can't seem to keep yourself from noticing         |5| █");
    lines.push_back(
        "|5|█ |2|her very attractive features...                                   |5|         █");
  }
  lines.push_back("|5|" + repeated("▀", 78));
  lines.push_back("");
  lines.push_back("|10|                    (|13|O|10|) |2|Order some grub");
  lines.push_back(female ? "|10|                    (|13|F|10|) |2|Flirt with the waiter"
                         : "|10|                    (|13|F|10|) |2|Flirt with the waitress");
  lines.push_back("|10|                    (|13|G|10|) |2|Go to another table");
  lines.push_back("|10|                    (|13|H|10|) |2|Head over to the BJ tables");
  lines.push_back("|10|                    (|13|S|10|) |2|Stand up and leave");
  lines.push_back("");
  lines.push_back("|10|So, whats on your mind?|14| ");
  return lines;
}

// The tests start from 5000 gold, enough for any dish, from 30 of 45 hit points, so that a gain
// and a loss both show, and from charm 0, where each flirt is slapped. Those that need something
// else set it after this.
class Tables : public TablesFixture {
 protected:
  void SetUp() override {
    // The base has to come first, since the lines below write into the player it sets up.
    TablesFixture::SetUp();
    player().gold = 5000;
    player().hit_points = 30;
    player().max_hit_points = 45;
    player().charm = 0;
  }
  // tables() runs the whole key loop until S, while order() and flirt() enter one menu directly
  // and come back after a single choice.
  int tables() {
    return run([&] { vmoth::table_service(visit()); });
  }
  int order() {
    return run([&] { vmoth::order_food(visit()); });
  }
  int flirt() {
    return run([&] { vmoth::flirt_menu(visit()); });
  }
  // The sex and the pronoun are kept in two places, the player and the visit. Changing only one
  // would let the tables speak of a waiter and the flirt of "her".
  void set_female(bool female) {
    player().sex = female ? 5 : 0;
    visit().object_pronoun = female ? "him" : "her";
  }
};

TEST_F(Tables, ScreenForEitherSex) {
  for (bool female : {false, true}) {
    SCOPED_TRACE(female ? "female" : "male");
    set_female(female);
    mark();
    press("S");
    ASSERT_EQ(tables(), -1);
    const std::vector<std::string> rows = rows_of(frame_with("So, whats on your mind?"));
    const std::vector<std::string> want = tables_screen(female);
    // The rows are compared as bare text with the colour codes taken out, which is why a few cells
    // are checked for their colours afterwards.
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(rows[k], plain(want[k])) << "row " << k + 1;
    // The rest of the 24 rows must be empty, so nothing of an earlier screen may show through
    // under the prompt.
    for (size_t k = want.size(); k < 24; ++k) EXPECT_EQ(rows[k], "") << "row " << k + 1;
    // The colours of a menu line: the brackets in 10, the key in 13, the text in 2.
    EXPECT_EQ(door().screen.cell(10, 21).attr, 10);
    EXPECT_EQ(door().screen.cell(10, 22).attr, 13);
    EXPECT_EQ(door().screen.cell(10, 25).attr, 2);
    // The title on row 2 starts at column 31, after the frame's edge and 29 blanks.
    EXPECT_EQ(door().screen.cell(2, 31).attr, 13);
  }
}

TEST_F(Tables, StandingUpLeavesAtOnce) {
  press("s");
  ASSERT_EQ(tables(), -1);
  EXPECT_EQ(door().screen.row(), 17);  // under the prompt, the line ended
  // Leaving must use no draws, neither the meal's nor the cards'.
  EXPECT_EQ(meal_draws() + card_draws(), 0);
}

// Both marks are set beforehand, so the tables refuse at once, each time with a pause that takes
// an Enter. No meal draw is made, because the refusal comes before the food menu, where the draw
// would happen.
TEST_F(Tables, MealAndFlirtOnceADay) {
  visit().daily.food_today = 1;
  visit().daily.flirt_today = 1;
  const std::string before = bytes_of(player());
  press("o\rf\rS");
  ASSERT_EQ(tables(), -1);
  EXPECT_THAT(shown(), HasSubstr("So, whats on your mind?\nYou really aren't that hungry.\n"
                                 "Press enter to continue...."));
  EXPECT_THAT(shown(), HasSubstr("So, whats on your mind?\nYou better not try agian.\n"
                                 "Press enter to continue...."));
  EXPECT_EQ(bytes_of(player()), before);
  EXPECT_EQ(meal_draws(), 0);
}

// A stake of 0 leaves black jack, and x at the question whom to visit picks nobody; either way the
// player lands at the tables again, where S ends the run.
TEST_F(Tables, BlackJackAndTheBackTablesComeBackToTheTables) {
  press("H0\r");  // black jack, staked nothing
  press("Gx");    // another table, then none of them
  press("S");
  ASSERT_EQ(tables(), -1);
  EXPECT_THAT(shown(), HasSubstr("The Velvet Moth Black Jack Tables"));
  EXPECT_THAT(shown(), HasSubstr("Who do you want to visit?"));
  // The tables are drawn again after each.
  EXPECT_EQ(rows_of(door().screen.text())[1], plain(tables_screen(false)[1]));
}

// What went to a caller on the line shows how often the screen was drawn.
class RemoteTables : public Tables {
 protected:
  // The node file has to be changed before the fixtures below set up, so that the door starts with
  // a caller on the line. Only the 0 in front of 38400 is replaced. If that text were not there,
  // replace would throw on npos and the test would fail in its setup.
  void SetUp() override {
    std::string node = h.install.read("LORD/INFO.1");
    node.replace(node.find("0\r\n38400"), 1, "1");
    h.install.write("LORD/INFO.1", node);
    Tables::SetUp();
  }
  // The prompt is written once for each drawing, because an unlisted key only moves the cursor
  // back. Counting the prompt therefore counts the drawings.
  size_t drawn() const {
    size_t n = 0;
    const std::string& sent = h.link.sent;
    for (size_t at = 0; (at = sent.find("So, whats on your mind?", at)) != std::string::npos;
         ++at) {
      ++n;
    }
    return n;
  }
};

// The flirt's outcome in its colours, as the caller's terminal shows it.
TEST_F(RemoteTables, FlirtOutcomesInTheirColours) {
  struct Row {
    const char* name;
    int16_t charm;
    std::vector<std::string> lines;  // each sent whole, with its line end
  };
  // The first choice smiles from charm 20 on, so 19 and 20 are the two sides of its threshold.
  const Row rows[] = {
      {"slap", 19, {"|10|slaps you!"}},
      {"smile", 20, {"|10|smiles!", "|2|(+1 charm)"}},
  };
  // The colour sequences looked for below are sent only to a caller with ANSI on.
  door().settings.ansi = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    player().charm = row.charm;
    visit().daily.flirt_today = 0;
    // Without this the text of the first row could satisfy the checks of the second.
    h.forget_sent(door());
    press("1\r");
    ASSERT_EQ(flirt(), -1);
    const std::string& sent = h.sent_now(door());
    // The search ends at the first dot, which goes out together with the words; the other four
    // follow one by one, a second apart.
    EXPECT_THAT(sent, HasSubstr(testing_support::as_sent("|13|She then.")));
    for (const std::string& line : row.lines) {
      EXPECT_THAT(sent, HasSubstr(testing_support::as_sent(line) + "\r\n"));
    }
  }
}

// The tables' own check before a key acts has the chance 10: a first draw
// of 105 is an event there, one of 106 is none.
class TablesEvents : public Tables,
                     public ::testing::WithParamInterface<testing_support::EventDraw> {};

// Both rows get an allowance for an event, so the first draw alone decides. 171 is the event that
// finds the spoon.
TEST_P(TablesEvents, ChanceTenBeforeTheKey) {
  const testing_support::EventDraw& e = GetParam();
  visit().daily.event_allowance = 1;
  testing_support::plan_event_check(chance, e.first_draw, e.event ? 171 : 0);
  // The event has two pauses, each taking an Enter. Without an event x is just an unlisted key,
  // and Enters after it would be unlisted keys as well.
  press(e.event ? "x\r\rS" : "xS");
  ASSERT_EQ(tables(), -1);
  EXPECT_EQ(shown().find("You are about to answer when...") != std::string::npos, e.event);
  EXPECT_EQ(shown().find("You find a spoon!") != std::string::npos, e.event);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TablesEvents,
    ::testing::Values(testing_support::EventDraw{"draw_105_is_an_event", 105, true},
                      testing_support::EventDraw{"draw_106_is_none", 106, false}),
    [](const ::testing::TestParamInfo<testing_support::EventDraw>& p) { return p.param.name; });

// A full screen is slow to send to a remote caller, so the tables are not drawn again for a key
// they don't know.
TEST_F(RemoteTables, UnlistedKeysWaitAtThePromptWithoutARedraw) {
  ASSERT_FALSE(door().settings.local_mode);
  // x, Enter, 9 and the blank are the four unlisted keys. G then goes to the other tables, where
  // the second x picks nobody.
  press("x\r9 Gx");
  press("S");
  ASSERT_EQ(tables(), -1);
  EXPECT_EQ(drawn(), 2u) << "on arrival and after the other table";
  // After each unlisted key the cursor goes back behind the prompt.
  const std::string sent = h.link.sent;
  size_t back = 0;
  // The prompt is 23 characters and a blank on row 16, so typing starts at column 25.
  for (size_t at = 0; (at = sent.find("\x1b[16;25H", at)) != std::string::npos; ++at) ++back;
  EXPECT_EQ(back, 4u);
}

// An unlisted key alone leaves the screen as it is, but an event writes over it, so the tables
// have to be drawn again. The spoon was shown, yet it must be gone from the final screen, with the
// prompt back on row 16.
TEST_F(Tables, AnEventAfterAnUnlistedKeyRedrawsTheTables) {
  // The helper makes its own fatal checks, and such a failure only leaves the helper. This macro
  // stops the test as well, before it runs with an event that was never planned.
  ASSERT_NO_FATAL_FAILURE(next_check_draws_event(10, 171));
  type("x");
  press("\r\r");  // the event's pauses
  press("S");
  ASSERT_EQ(tables(), -1);
  EXPECT_THAT(shown(), HasSubstr("You are about to answer when...\n"));
  EXPECT_THAT(shown(), HasSubstr("You find a spoon!"));
  EXPECT_THAT(door().screen.text(), Not(HasSubstr("spoon")));
  EXPECT_EQ(rows_of(door().screen.text())[15], "So, whats on your mind?");
}

// At the tables the event only comes first: the O typed before it still opens the food menu.
// Inside the food and flirt menus an event cancels the choice instead.
TEST_F(Tables, AnEventDoesNotStopTheChosenAction) {
  // The spoon, then the tables' O is still the way to the food.
  ASSERT_NO_FATAL_FAILURE(next_check_draws_event(10, 171));
  type("O");
  press("\r\r");
  press("\r");  // nothing ordered
  press("S");
  // Though nothing is ordered, one draw must lie ready, because the food menu draws before it
  // looks at the key.
  meals.values = {50};
  ASSERT_EQ(tables(), -1);
  EXPECT_THAT(shown(), HasSubstr("You find a spoon!"));
  EXPECT_THAT(shown(), HasSubstr("What are you hungry for?"));
  EXPECT_EQ(meal_draws(), 1);
}

// Enter orders nothing, so only the menu is shown, with the gold the player holds at that moment.
TEST_F(Tables, TheFoodMenu) {
  meals.values = {50};
  press("\r");
  ASSERT_EQ(order(), -1);
  EXPECT_THAT(shown(), HasSubstr("So, what'll it be today?\n"
                                 "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
                                 "(1) Roast Beef         -  500 gp\n"
                                 "(2) Chicken            -  600 gp\n"
                                 "(3) Soup of the day    -  700 gp\n"
                                 "(4) Ham                -  800 gp\n"
                                 "(5) Turkey             -  900 gp\n"
                                 "(6) Steak              -  1000 gp\n"
                                 "(Enter nothing to abort.) You have 5000 gp\n"
                                 "What are you hungry for?\n"));
}

// A row gives the player before the order, the one key and the one draw, and then what must be
// left. Fields of the record that are not named here must not change.
struct MealCase {
  const char* name;
  std::string key;
  int32_t draw;
  int32_t gold;
  int16_t hit_points, max_hit_points;
  // Afterwards:
  int32_t gold_after;
  int16_t hit_points_after, food_today;
  std::string seen;  // "" when nothing but the menu is shown
  bool news;         // the sickness entry
};

// Each dish sickens up to its own limit, from 10 for roast beef by fives to 35 for steak, and the
// meal is paid for even then, leaving 1 hit point. The gain comes from the maximum, not from the
// present 30: of 45, steak gives all 45 and turkey half, rounded down to 22. It may pass the
// maximum, as 45 and 45 make 90, but stops at 32767.
const MealCase kMeals[] = {
    {"roast beef eaten at 11", "1", 11, 5000, 30, 45, 4500, 34, 1,
     "You really don't like roast beef but you eat it anyways.\n (+4 hit points)\n", false},
    {"roast beef sickens at 10", "1", 10, 5000, 30, 45, 4500, 1, 1, "", true},
    {"roast beef sickens at 1", "1", 1, 5000, 30, 45, 4500, 1, 1, "", true},
    {"chicken eaten at 16", "2", 16, 5000, 30, 45, 4400, 35, 1,
     "You try the chicken and you find out that it is ok.\n (+5 hit points)\n", false},
    {"chicken sickens at 15", "2", 15, 5000, 30, 45, 4400, 1, 1, "", true},
    {"soup eaten at 21", "3", 21, 5000, 30, 45, 4300, 37, 1,
     "You feel full after a good serving of soup.\n (+7 hit points)\n", false},
    {"soup sickens at 20", "3", 20, 5000, 30, 45, 4300, 1, 1, "", true},
    {"ham eaten at 26", "4", 26, 5000, 30, 45, 4200, 41, 1,
     "You feel better after eating their great ham.\n (+11 hit points)\n", false},
    {"ham sickens at 25", "4", 25, 5000, 30, 45, 4200, 1, 1, "", true},
    {"turkey eaten at 31", "5", 31, 5000, 30, 45, 4100, 52, 1,
     "You enjoy the turkey very much.\n (+22 hit points)\n", false},
    {"turkey sickens at 30", "5", 30, 5000, 30, 45, 4100, 1, 1, "", true},
    {"steak eaten at 36", "6", 36, 5000, 30, 45, 4000, 75, 1,
     "You eat the steak up and you feel like a million bucks.\n (+45 hit points)\n", false},
    {"steak sickens at 35", "6", 35, 5000, 30, 45, 4000, 1, 1, "", true},
    {"steak eaten at 100", "6", 100, 5000, 30, 45, 4000, 75, 1, " (+45 hit points)\n", false},
    {"steak at full health doubles it", "6", 90, 5000, 45, 45, 4000, 90, 1, " (+45 hit points)\n",
     false},
    {"the gain stops at the field's top", "6", 90, 5000, 30000, 30000, 4000, INT16_MAX, 1,
     " (+30000 hit points)\n", false},
    {"under 10 maximum the roast beef gives 0", "1", 90, 5000, 9, 9, 4500, 9, 1,
     " (+0 hit points)\n", false},
    {"exactly the price leaves 0 gold", "1", 90, 500, 30, 45, 0, 34, 1, " (+4 hit points)\n",
     false},
    {"sick with exactly the price", "1", 1, 500, 30, 45, 0, 1, 1, "", true},
    {"one gold short", "6", 1, 999, 30, 45, 999, 30, 0,
     "What are you hungry for?\nYou don't seem to have the cash!\nPress enter", false},
    {"a key beyond the menu", "7", 1, 5000, 30, 45, 5000, 30, 0, "", false},
    {"Enter", "\r", 1, 5000, 30, 45, 5000, 30, 0, "", false},
    {"a letter", "a", 1, 5000, 30, 45, 5000, 30, 0, "", false},
};

// Google Test prints this name in its messages instead of the bytes of the struct.
void PrintTo(const MealCase& c, std::ostream* out) { *out << c.name; }

// Google Test takes only letters, digits and underscores in a parameter's name, so "ham eaten at
// 26" becomes ham_eaten_at_26. Names have to stay distinct after this, since duplicates are
// refused. The cast is there because isalnum is undefined for a negative char.
std::string case_name(const char* text) {
  std::string name;
  for (const char* p = text; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

class Meals : public Tables, public ::testing::WithParamInterface<MealCase> {};

TEST_P(Meals, PriceGainAndSickness) {
  const MealCase& c = GetParam();
  igm::PlayerRecord& p = player();
  p.gold = c.gold;
  p.hit_points = c.hit_points;
  p.max_hit_points = c.max_hit_points;
  // Copied with the row's values already in place; only gold and hit points may differ afterwards,
  // and the byte comparison covers the rest of the record.
  igm::PlayerRecord expected = p;
  expected.gold = c.gold_after;
  expected.hit_points = c.hit_points_after;
  meals.values = {c.draw};
  press(c.key);
  // Where a choice ends without a pause, this Enter is simply left over.
  press("\r");  // the pause, where there is one
  ASSERT_EQ(order(), -1);
  EXPECT_EQ(meal_draws(), 1) << "the draw comes before the key is looked at";
  EXPECT_EQ(bytes_of(p), bytes_of(expected));
  EXPECT_EQ(visit().daily.food_today, c.food_today);
  if (!c.seen.empty()) {
    EXPECT_THAT(shown(), HasSubstr(c.seen));
  }
  if (c.news) {
    // The loss shown is what brings the player down to 1: from 30 hit points it reads -29.
    EXPECT_THAT(shown(), HasSubstr("Oh NO! The food they gave you wasn't cooked well, you get "
                                   "sick!\n (-" +
                                   std::to_string(c.hit_points - 1) +
                                   " hit points)\nPress enter to continue...."));
    EXPECT_THAT(shown(), Not(HasSubstr("(+")));
    // Only sickness reaches the news; a good meal or a refused order leaves it empty.
    EXPECT_EQ(news(), news_entry_text("`%Grimwald`5 got sick from poorly prepared food at the "
                                      "Velvet Moth!"));
  } else {
    EXPECT_EQ(news(), "");
    EXPECT_THAT(shown(), Not(HasSubstr("Oh NO!")));
  }
  // An order that was refused or given up keeps the day's meal, so no gain or loss may appear.
  if (c.food_today == 0) {
    EXPECT_THAT(shown(), Not(HasSubstr("hit points)")));
  }
}

INSTANTIATE_TEST_SUITE_P(Dishes, Meals, ::testing::ValuesIn(kMeals),
                         [](const ::testing::TestParamInfo<MealCase>& param) {
                           return case_name(param.param.name);
                         });

// Within the menu the chance is 15, not the tables' 10. The event comes before the draw, so there
// is no meal draw at all, and neither the gold nor the day's meal is used up.
TEST_F(Tables, AnEventCancelsTheOrderAndKeepsTheMeal) {
  ASSERT_NO_FATAL_FAILURE(next_check_draws_event(15, 171));
  const std::string before = bytes_of(player());
  type("6");
  press("\r\r");
  ASSERT_EQ(order(), -1);
  EXPECT_THAT(shown(), HasSubstr("You are about to order when...\n"));
  EXPECT_THAT(shown(), HasSubstr("You find a spoon!"));
  EXPECT_EQ(meal_draws(), 0);
  EXPECT_EQ(visit().daily.food_today, 0);
  EXPECT_EQ(bytes_of(player()), before);
}

// The action texts with the pronoun as P, in both clean modes.
struct FlirtText {
  // A capital P stands for the pronoun and is replaced wherever it occurs, so these texts can't
  // hold a capital P of their own.
  std::string menu, action;
};
const FlirtText kClean[] = {
    {"(1) Talk to P", "You start to talk with P."},
    {"(2) Smile at P", "You smile at P."},
    {"(3) Wink at P", "You wink at P."},
    {"(4) Shake hands with P", "You shake hands with P."},
    {"(5) Hug P", "You try to hug P."},
};
const FlirtText kNotClean[] = {
    {"(1) Wink at P", "You wink suductivly at P."},
    {"(2) Wisper something to P", "You wisper a sexual phrase at P."},
    {"(3) Hug P", "You stand up and begin to hug P."},
    {"(4) Kiss P", "You take  P in your arms and begin to kiss P."},
    {"(5) Grab P on the backside", "You grab P in a sexual way."},
    {"(6) Take P to a back room.", "You begin to take P to a back room."},
};

std::string with_pronoun(std::string text, const std::string& pronoun) {
  // The search starts from the front each time and ends when no P is left, as in the kiss text,
  // which has two. It relies on the pronoun having no capital P, or the loop would never end.
  for (size_t at; (at = text.find('P')) != std::string::npos;) text.replace(at, 1, pronoun);
  return text;
}

// Enter picks nothing, so the day's flirt stays unused and the four combinations can run in one
// test.
TEST_F(Tables, FlirtMenuInBothCleanModes) {
  for (bool clean : {false, true}) {
    for (bool female : {false, true}) {
      SCOPED_TRACE(std::string(clean ? "clean" : "not clean") + (female ? ", female" : ", male"));
      door().settings.clean_mode = clean;
      set_female(female);
      const std::string pronoun = female ? "him" : "her";
      std::string want =
          "So, what do you want to try?\n"
          "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n";
      if (clean) {
        for (const FlirtText& t : kClean) want += with_pronoun(t.menu, pronoun) + "\n";
      } else {
        for (const FlirtText& t : kNotClean) want += with_pronoun(t.menu, pronoun) + "\n";
      }
      want += "(Enter nothing to abort.)\nWhat do you want to try?\n";
      igm::clear_screen(door());
      mark();
      press("\r");
      ASSERT_EQ(flirt(), -1);
      EXPECT_THAT(shown(), HasSubstr(want));
    }
  }
}

// Every choice of both clean modes, for both sexes, at its threshold (a
// smile) and one charm below it (a slap).
TEST_F(Tables, EveryFlirtSmilesAtItsThresholdAndSlapsBelow) {
  for (bool clean : {false, true}) {
    // The sixth choice exists only outside clean mode, so the branch for k == 6 below is reached
    // only there.
    const int choices = clean ? 5 : 6;
    for (bool female : {false, true}) {
      for (int k = 1; k <= choices; ++k) {
        for (bool smile : {true, false}) {
          const std::string trace = std::string(clean ? "clean" : "not clean") +
                                    (female ? ", female" : ", male") + ", choice " +
                                    std::to_string(k) + (smile ? ", smile" : ", slap");
          SCOPED_TRACE(trace);
          door().settings.clean_mode = clean;
          set_female(female);
          // Each pass uses up the day's flirt, as the last check in the loop confirms, so the next
          // one needs it back.
          visit().daily.flirt_today = 0;
          // Choice 1 needs charm 20 and each further choice 10 more, up to 70 for the sixth. The
          // cast is needed because the sum is an int.
          const int16_t threshold = static_cast<int16_t>(10 * k + 10);
          player().charm = smile ? threshold : static_cast<int16_t>(threshold - 1);
          player().lays = 3;
          igm::PlayerRecord expected = player();
          const std::string server = female ? "waiter" : "waitress";
          std::string outcome, news_line;
          // There are three outcomes. A slap is in the news and changes nothing in the record, a
          // smile adds one charm without news, and a smile at the sixth choice adds a lay as well
          // and is in the news.
          if (!smile) {
            outcome = "slaps you!\nPress enter";
            news_line = "`%Grimwald got slaped by a " + server + " at the Velvet Moth";
          } else if (k == 6) {
            outcome = "smiles!\n(+1 charm, +1 lay)\nPress enter";
            news_line = "`%Grimwald got laid by a " + server + " at the Velvet Moth";
            expected.charm += 1;
            expected.lays += 1;
          } else {
            outcome = "smiles!\n(+1 charm)\nPress enter";
            expected.charm += 1;
          }
          const FlirtText& text = clean ? kClean[k - 1] : kNotClean[k - 1];
          mark();
          const int64_t slept = h.clock.slept_ms;
          press(std::to_string(k) + "\r");
          ASSERT_EQ(flirt(), -1);
          EXPECT_THAT(shown(), HasSubstr("What do you want to try?\n" +
                                         with_pronoun(text.action, female ? "him" : "her") + "\n" +
                                         (female ? "He" : "She") + " then....." + outcome));
          // Measured as a difference, since the clock's total keeps growing over the passes.
          EXPECT_EQ(h.clock.slept_ms - slept, 4000) << "four dots, one a second";
          EXPECT_EQ(bytes_of(player()), bytes_of(expected));
          EXPECT_EQ(news(), news_line.empty() ? "" : news_entry_text(news_line));
          EXPECT_EQ(visit().daily.flirt_today, 1);
        }
      }
    }
  }
}

// 6 is just past the clean menu though it is a choice in the other one, and 7 is past both. A
// charm of 100 is above every threshold, so a key wrongly taken as a choice would earn a smile and
// change the record.
TEST_F(Tables, KeysOutsideTheMenuLeaveTheFlirtUnused) {
  struct Row {
    bool clean;
    std::string key;
  };
  const Row rows[] = {{true, "6"}, {true, "0"}, {false, "7"}, {false, "\r"}, {false, "x"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.clean ? "clean, " : "not clean, ") + "key " + r.key);
    door().settings.clean_mode = r.clean;
    player().charm = 100;
    const std::string before = bytes_of(player());
    mark();
    press(r.key);
    ASSERT_EQ(flirt(), -1);
    EXPECT_EQ(bytes_of(player()), before);
    EXPECT_EQ(visit().daily.flirt_today, 0);
    EXPECT_EQ(news(), "");
    EXPECT_THAT(shown(), Not(HasSubstr("then")));
  }
}

// With charm 100 a flirt would have ended in a smile, so the unchanged record shows that the event
// came before it and dropped it. The chance is 15, as in the food menu.
TEST_F(Tables, AnEventCancelsTheFlirtAndKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(next_check_draws_event(15, 171));
  player().charm = 100;
  const std::string before = bytes_of(player());
  type("1");
  press("\r\r");
  ASSERT_EQ(flirt(), -1);
  EXPECT_THAT(shown(), HasSubstr("You are about to flirt when...\n"));
  EXPECT_THAT(shown(), HasSubstr("You find a spoon!"));
  EXPECT_THAT(shown(), Not(HasSubstr("then")));
  EXPECT_EQ(visit().daily.flirt_today, 0);
  EXPECT_EQ(bytes_of(player()), before);
}

// Only the sixth choice raises both fields, so clean mode has to be off. One more than 32767 would
// wrap round to the lowest negative value.
TEST_F(Tables, CharmAndLaysStopAtTheTopOfTheirRange) {
  door().settings.clean_mode = false;
  player().charm = INT16_MAX;
  player().lays = INT16_MAX;
  press("6\r");
  ASSERT_EQ(flirt(), -1);
  EXPECT_EQ(player().charm, INT16_MAX);
  EXPECT_EQ(player().lays, INT16_MAX);
}

// A draw of 90 is above ham's limit of 25, so the meal costs 800 and gives 11 hit points: 5000
// becomes 4200 and 30 becomes 41. Charm 25 is enough for the first choice and becomes 26. One draw
// is enough, as the second O is refused before the food menu.
TEST_F(Tables, AWholeMealAndFlirtFromTheTables) {
  meals.values = {90};
  player().charm = 25;
  press("O4\r");    // ham
  press("F1\r");    // a wink, a smile
  press("O\rF\r");  // both used up today
  press("S");
  ASSERT_EQ(tables(), -1);
  EXPECT_EQ(player().gold, 4200);
  EXPECT_EQ(player().hit_points, 41);
  EXPECT_EQ(player().charm, 26);
  EXPECT_EQ(visit().daily.food_today, 1);
  EXPECT_EQ(visit().daily.flirt_today, 1);
  EXPECT_THAT(shown(), HasSubstr("You really aren't that hungry."));
  EXPECT_THAT(shown(), HasSubstr("You better not try agian."));
}

}  // namespace
}  // namespace tables_testing
