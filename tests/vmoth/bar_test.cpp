// The bar counter through the real code: its screen and keys, the drinks,
// the information and the bribe.
#include <functional>

#include "tests/support/text_rows.h"
#include "tests/vmoth/bar_fixture.h"
#include "vmoth/bar/bar_counter.h"

namespace bar_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

using testing_support::repeated;

// Each string is one row of the counter, with a number between bars setting the colour of what
// follows. Index 0 is screen row 1, so the empty string after the five choices is row 13 and the
// prompt is row 14. The boxed title row adds up to 78 columns: 1 + 29 + 19 + 28 + 1.
const std::vector<std::string> kCounter = {
    "|5|" + repeated("▄", 78),
    "|5|█|13|" + std::string(29, ' ') + "The Velvet Moth Bar" + std::string(28, ' ') + "|5|█",
    "|5|█" + repeated("▀", 76) + "█",
    "|5|█ |2|You walk off to the left of you and you sit down on one of the stools.  The|5|█",
    "|5|█ |2|bartender walks over to you. \"Welcome! What can I do for you?\" he asks.    |5|█",
    "|5|" + repeated("▀", 78),
    "",
    "|10|                    (|13|O|10|) |2|Order a drink",
    "|10|                    (|13|A|10|) |2|Ask for some information",
    "|10|                    (|13|B|10|) |2|Bribe the bartender",
    "|10|                    (|13|G|10|) |2|Get youself a date",
    "|10|                    (|13|S|10|) |2|Stand up and leave",
    "",
    "|10|So, whats on your mind?|14| ",
};

// A list runs a check of its own besides the one the counter makes for each key. Comparing the
// text tells which of the two ran, and a refusal that comes before the list must leave this one
// out.
const CheckCall kOrderCheck{"You are about to order when...", 15, {}};
// The same for the information list; it differs from the order's check only in its text.
const CheckCall kInformationCheck{"You are about to get some information when...", 15, {}};

// The ANSI sequence that erases the whole display. Counting it in the sent bytes tells how often a
// full screen was drawn, which the visible text alone would not show.
constexpr std::string_view kClear = "\x1b[2J";

// Adds to the fixture a look at the player as stored on disk. The tests read at_bar's result as -1
// when S leads back out of the bar, and as the door's exit status when the visit ends inside it.
class Bar : public BarFixture {
 protected:
  // Grimwald as PLAYER.DAT holds him after the door's exit.
  igm::PlayerRecord saved_player() const {
    // Only the first record of the file is decoded, so the player under test has to be the first
    // one there, and the file must hold at least one whole record for the copy below.
    const std::string file = h.install.read("LORD/PLAYER.DAT");
    std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
    std::copy(file.begin(), file.begin() + igm::kPlayerRecordSize, bytes.begin());
    return igm::decode_player(bytes);
  }
};

// Traced: x, Enter and q are three keys the counter does not list, each followed by a check.
// Checks count from 0, so event 2 strikes after q, the spoon takes the next two Enters, and s is
// the fourth key read.
TEST_F(Bar, TheCounterRedrawsOnlyAfterAnEvent) {
  event_at(2);
  ASSERT_EQ(at_bar("x\rq\r\rs"), -1);  // the spoon takes two Enters
  EXPECT_THAT(checks,
              ElementsAre(counter_check(), counter_check(), counter_check(), counter_check()));
  // The screen, text and colours, as the first check found it.
  for (size_t k = 0; k < kCounter.size(); ++k) {
    // Rows of the screen count from 1 and kCounter from 0, hence the + 1. The cells carry colour
    // as well as character, so a wrong colour code fails here too.
    EXPECT_EQ(row_of(checks[0].screen, static_cast<int>(k) + 1), cells_of(kCounter[k]))
        << "line " << k + 1;
  }
  // Each key is read on the empty line above the prompt; the counter is
  // drawn at the start and again only after the event.
  EXPECT_EQ(count(sent(), "\x1b[13;25H"), 4u);
  EXPECT_EQ(count(sent(), kClear), 2u);
  EXPECT_THAT(shown(), HasSubstr("The bartendor stares at you when...\nPress enter"));
  EXPECT_THAT(shown(), HasSubstr("You find a spoon!"));
  // Four checks were made but only one brought an event, so the day's count follows events and not
  // checks.
  EXPECT_EQ(visit().daily.events_today, 1);
}

// The event strikes at check 0, right after the o. Its two Enters are used up first, then the
// order list opens as if nothing had happened and the 1 buys water for the whole 1000.
TEST_F(Bar, AListedKeyActsEvenAfterAnEvent) {
  player().gold = 1000;
  event_at(0);
  ASSERT_EQ(at_bar("o\r\r1\r\rS"), -1);
  // The fixture's player starts with a defense of 17 and water adds 5, giving 22.
  EXPECT_EQ(player().defense, 17 + 5);
  EXPECT_EQ(visit().daily.drinks_today, 1);
}

// One drink and what it must do. The change works on a copy of the player whose gold is already
// zero, so it describes only the effect and not the payment.
struct DrinkRow {
  const char* name;
  char key;
  int32_t price;
  // Value for the clean_mode setting during this row. The secret stuff is bought both ways, since
  // its text then says heck instead of hell.
  bool clean;
  std::string lines;  // as the screen shows them
  std::function<void(igm::PlayerRecord&)> change;
};

// The rows share one player and their effects add up, so their order matters: duff expects 45 hit
// points, which is the maximum only until the secret stuff further down raises it by 10.
TEST_F(Bar, EveryDrinkForItsExactPrice) {
  const DrinkRow rows[] = {
      {"water", '1', 1000, false,
       "Smart choice! This will help you stay on your feet.\n (+5 defense point)",
       [](igm::PlayerRecord& p) { p.defense += 5; }},
      {"coke", '2', 2000, false,
       "The Caffine makes you feel as light as a feather.\n (+5 strength point)",
       [](igm::PlayerRecord& p) { p.attack += 5; }},
      {"duff", '3', 3000, false,
       "You begin to forget about your problems.\n (Your hit points have been restored.)",
       [](igm::PlayerRecord& p) { p.hit_points = 45; }},
      {"wiskey", '4', 5000, false,
       "You get too drunk and lose conciousness.\n"
       "You wake up later with 100 bucks in your glass.\n"
       "At first you seem happy, but you realize you just paid 5,000 bucks.\n (+100 bucks)",
       [](igm::PlayerRecord& p) { p.gold = 100; }},
      {"secret stuff", '5', 10000, false,
       "World spins around you as you lose conciousness.\n"
       "You wake up in feeling tougher than hell.\n (+10 Max Hit Points)",
       [](igm::PlayerRecord& p) { p.max_hit_points += 10; }},
      {"secret stuff, clean", '5', 10000, true,
       "World spins around you as you lose conciousness.\n"
       "You wake up in feeling tougher than heck.\n (+10 Max Hit Points)",
       [](igm::PlayerRecord& p) { p.max_hit_points += 10; }},
      {"love potion", '6', 50000, false,
       "You sip some of that magic potion and you begin to kiss everything\n"
       "in sight, until you kissed the friggin bartender.  Even he can't help\n"
       "but to notice your new charm.\n (+2 charm)",
       [](igm::PlayerRecord& p) { p.charm += 2; }},
  };
  for (const DrinkRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Set for each row rather than only for the clean one, so that the love potion after it runs
    // with the setting off again.
    door().settings.clean_mode = row.clean;
    player().gold = row.price;
    // There are seven rows and the day allows five drinks; without this reset the sixth row would
    // be refused.
    visit().daily.drinks_today = 0;
    igm::PlayerRecord expected = player();
    // The payment goes first and the effect second. For wiskey that gives 5000 - 5000 = 0 and then
    // the 100 found in the glass; the other way round the 100 would be lost.
    expected.gold = 0;
    row.change(expected);
    ASSERT_EQ(at_bar(std::string("O") + row.key + "\rS"), -1);
    // The records are compared as bytes, so a drink that also touches some field its row does not
    // mention fails as well.
    EXPECT_EQ(bytes_of(player()), bytes_of(expected));
    EXPECT_EQ(visit().daily.drinks_today, 1);
    EXPECT_THAT(shown(), HasSubstr("Whats your poison?\n" + row.lines + "\nPress enter"));
    // The three checks follow the three choices in order: O at the counter, the drink at the list,
    // S at the counter.
    EXPECT_THAT(checks, ElementsAre(counter_check(), kOrderCheck, counter_check()));
    // One clear for the first counter and one for its redraw after the drink; the list itself adds
    // none.
    EXPECT_EQ(count(sent(), kClear), 2u);
    // A failed EXPECT does not end the loop. Going on from the expected record keeps one wrong
    // drink from failing the rows after it.
    player() = expected;
  }
}

// Hit points can stand above the maximum, as the strength topic shows. Duff sets them to the
// maximum instead of adding, so 60 falls to 45 and the player pays 3000 for it.
TEST_F(Bar, DuffBringsHitPointsDownToTheMaximumToo) {
  player().gold = 3000;
  player().hit_points = 60;
  ASSERT_EQ(at_bar("O3\rS"), -1);
  EXPECT_EQ(player().hit_points, 45);
}

// Enter leaves the list without buying, so the purse line still shows the fixture's 1520. Prices
// are printed with a thousands comma and the purse without one.
TEST_F(Bar, TheDrinkListUnderTheCounter) {
  ASSERT_EQ(at_bar("O\rS"), -1);
  EXPECT_THAT(shown(), HasSubstr("So, whats on your mind?\n"
                                 "So, what'll it be today?\n"
                                 "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
                                 "(1) Water              -  1,000 gp\n"
                                 "(2) Coke               -  2,000 gp\n"
                                 "(3) Duff               -  3,000 gp\n"
                                 "(4) Wiskey             -  5,000 gp\n"
                                 "(5) The Secret Stuff   -  10,000 gp\n"
                                 "(6) Love Potion #9     -  50,000 gp\n"
                                 "(7) Urine              -  200,000 gp\n"
                                 "(Enter nothing to abort.) You have 1520 gp\n"
                                 "Whats your poison?\n"));
  // The list is not cleared first: the line-break prefix (LF, CR) starts it.
  EXPECT_THAT(sent(), HasSubstr("\n\r\x1b[1;35mSo, what'll it be today? "));
  // The two clears are the first counter and its return after the abort, which leaves none for the
  // list.
  EXPECT_EQ(count(sent(), kClear), 2u);
}

// Each purse is one gold piece short of the price, the largest amount that must still be refused.
// Together with the exact purses of the tests that buy, this pins each price from both sides.
TEST_F(Bar, ADrinkBeyondThePurseIsRefused) {
  // In the order of the keys 1 to 7, because the index is turned into the key below. These are the
  // amounts charged, which need not be the ones listed.
  const int32_t prices[] = {1000, 2000, 3000, 5000, 10000, 50000, 100000};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE("drink " + std::to_string(k + 1));
    player().gold = prices[k] - 1;  // the seventh is sold for 100,000, not its 200,000
    const std::string before = bytes_of(player());
    ASSERT_EQ(at_bar(std::string("O") + static_cast<char>('1' + k) + "\rS"), -1);
    EXPECT_THAT(shown(), HasSubstr("Whats your poison?\nYou don't seem to have the cash!\nPress"));
    EXPECT_EQ(bytes_of(player()), before);
    // A refused drink does not count, which is also why seven refusals can run one after another
    // without a reset.
    EXPECT_EQ(visit().daily.drinks_today, 0);
  }
}

// Traced: the first O buys water as the fifth drink and leaves 10000 - 1000 = 9000. The next two
// are turned away at once, each needing one Enter, and S leaves.
TEST_F(Bar, FiveDrinksADayTheSixthRefusedBeforeTheList) {
  visit().daily.drinks_today = 4;
  player().gold = 10000;
  ASSERT_EQ(at_bar("O1\rO\rO\rS"), -1);
  EXPECT_EQ(visit().daily.drinks_today, 5);  // the refused ones do not count
  EXPECT_EQ(player().gold, 9000);
  EXPECT_EQ(count(sent(), "So, what'll it be today?"), 1u);
  EXPECT_THAT(shown(), HasSubstr("I think you have had too much already!\nPress enter"));
  // Four keys at the counter give four counter checks. The order's check appears once, after the
  // first O, because the refused orders never reach the list.
  EXPECT_THAT(checks, ElementsAre(counter_check(), kOrderCheck, counter_check(), counter_check(),
                                  counter_check()));
}

// The dates' list ends the same way (its texts are in dates_test).
TEST_F(Bar, NothingIsChosenOnEnterAnotherKeyOrAnEvent) {
  // Keys for one way of leaving a list with nothing chosen. They include the Enters an event needs
  // but not the final S, which the loop adds.
  struct Row {
    const char* name;
    std::string keys;
    bool event;  // at the list's check
  };
  // An unlisted key goes back to the counter without a message to confirm, so those rows carry no
  // Enter after it. The event rows choose a valid item and then need two Enters for the event,
  // which cancels the choice.
  const Row rows[] = {
      {"drink, Enter", "O\r", false},
      {"drink, 8", "O8", false},
      {"drink, 0", "O0", false},
      {"drink, letter", "Ox", false},
      {"drink, event", "O1\r\r", true},
      {"information, Enter", "A\r", false},
      {"information, 7", "A7", false},
      {"information, 0", "A0", false},
      {"information, event", "A1\r\r", true},
      {"date, Enter", "G\r", false},
      {"date, 8", "G8", false},
      {"date, 0", "G0", false},
      {"date, letter", "Gx", false},
      {"date, event", "G1\r\r", true},
  };
  // More than any drink or topic costs, so an unchanged purse cannot be put down to a refusal for
  // lack of cash.
  player().gold = 1000000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = bytes_of(player());
    // Check 0 belongs to the key pressed at the counter, so check 1 is the list's own.
    if (row.event) event_at(1);
    ASSERT_EQ(at_bar(row.keys + "S"), -1);
    EXPECT_EQ(bytes_of(player()), before);
    // Members not named here take their defaults, so every other daily field is expected to be
    // unused. The two event fields are copied from the visit because the event rows change them.
    const vmoth::DailyRecord untouched{.event_allowance = visit().daily.event_allowance,
                                       .events_today = visit().daily.events_today};
    EXPECT_EQ(visit().daily, untouched);  // the day's date is still there too
    EXPECT_EQ(news(), "");
    // The dates' list has a screen of its own.
    EXPECT_EQ(count(sent(), kClear), row.keys[0] == 'G' ? 3u : 2u) << "back to the counter";
    // The counter's key, the list and the closing S: the list makes its check even when Enter or a
    // wrong key chose nothing.
    EXPECT_EQ(checks.size(), 3u);
  }
}

// Unlike the other drinks this one ends the door, so at_bar gives exit status 0 instead of -1 and
// no S is needed. The two Enters answer the death text and what follows it.
TEST_F(Bar, TheDeadlyDrinkTakes100000AndEndsTheVisit) {
  player().gold = 100000;
  // Copied before the run, since the result is afterwards read from the saved file and compared
  // with this copy plus the two changes.
  const igm::PlayerRecord before = player();
  EXPECT_EQ(at_bar("O7\r\r"), 0);
  EXPECT_THAT(shown(),
              HasSubstr("Whats your poison?\n"
                        "You almost die from the smell, but you take a swig anyways.\n"
                        "\"Well, if the smell doesn't get them, the poison does.\" laughs\n"
                        "while you slip to your death........\n"
                        " (What did you expect, you drank friggin piss?\?\?)\n"
                        "Press enter"));
  EXPECT_THAT(shown(), HasSubstr("Returning you to the Town Square"));
  EXPECT_EQ(news(), news_entry_text("`%Grimwald`5 died of urine drinking at the Velvet Moth!"));
  igm::PlayerRecord expected = before;
  expected.gold = 0;
  expected.status = 5;  // dead; the hit points stay
  EXPECT_EQ(bytes_of(saved_player()), bytes_of(expected));
  // The daily record must be on disk by the time the door has exited, too. The name is expected as
  // a field of 50 characters, here ten letters and blank and 40 blanks of padding.
  const std::string daily = h.install.read("VMOTH/VMOTH_PD.DAT");
  EXPECT_THAT(daily, HasSubstr("JOHN SMITH" + std::string(40, ' ') + "\r\n12-21-2026\r\n 1 \r\n"));
}

// One topic and what it must do, built like DrinkRow with a sex and a news line added. As there,
// the change is applied after the payment.
struct TopicRow {
  const char* name;
  char key;
  int32_t price;
  // Turns the player female before this row runs. There is no way back in the loop, so the rows
  // after the men topic run with a female player too.
  bool female;
  std::string lines;
  std::function<void(igm::PlayerRecord&)> change;
  std::string news;  // "" for none
};

// Topics share one player as the drinks do. Horses come last, since a player who already owns one
// would be refused.
TEST_F(Bar, EveryTopicForItsExactPrice) {
  const TopicRow rows[] = {
      {"defense", '1', 1000, false,
       "The Bartender talks on about how he defended his store from a robber.\n"
       "You listen very closly and learn a thing or two.\n (+5 defense point)",
       [](igm::PlayerRecord& p) { p.defense += 5; }, ""},
      {"attacking", '2', 2000, false,
       "The Bartender starts talking about the Red Dragon he killed.\n"
       "You find it hard to believe but you listen anyways.\n (+5 strength point)",
       [](igm::PlayerRecord& p) { p.attack += 5; }, ""},
      {"women", '3', 30000, false,
       "The Bartender looks at you strangly and tries his best to explain\n"
       "women but he seems to be at a loss for words.\n (You gain 10 charm.)",
       [](igm::PlayerRecord& p) { p.charm += 10; }, ""},
      {"men", '3', 30000, true,
       "The Bartender looks at you strangly and tries his best to explain\n"
       "men but he seems to be at a loss for words.\n (You gain 10 charm.)",
       [](igm::PlayerRecord& p) { p.charm += 10; }, ""},
      {"strength, past the maximum", '4', 50000, false,
       "You stare at the bartender as he flexes his muscles, but\n"
       "the only thing bulging out is his pot belly.\n"
       "You are really discusted, but you do learn what a true warrior isn't.\n (+10 Hit Points)",
       [](igm::PlayerRecord& p) { p.hit_points += 10; }, ""},
      {"children", '5', 100000, false,
       "The Bartender begins to chat about how children are a pain in the butt.  You\n"
       "hear a baby's cry and you look down and there was one sitting there...\n (+1 Child)",
       [](igm::PlayerRecord& p) { p.children += 1; },
       "`%Grimwald`5 found a child at the Velvet Moth!"},
      {"horses", '6', 500000, false,
       "\"A horse, eh?  I got an extra one...\" the bartender explains.\n"
       "You fallow him in back where you find a white harse waiting.\n (You now have a horse)",
       [](igm::PlayerRecord& p) { p.horse = 1; }, ""},
  };
  for (const TopicRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.female) make_female();
    player().gold = row.price;
    player().hit_points = 44;  // 54 afterwards, above the maximum of 45
    // Only one topic is allowed a day, so without this each row after the first would be refused.
    visit().daily.info_today = 0;
    // Taken after the sex, purse and hit points are set, so that the comparison covers only what
    // the topic itself changes.
    igm::PlayerRecord expected = player();
    expected.gold = 0;
    row.change(expected);
    ASSERT_EQ(at_bar(std::string("A") + row.key + "\rS"), -1);
    EXPECT_EQ(bytes_of(player()), bytes_of(expected));
    EXPECT_EQ(visit().daily.info_today, 1);
    EXPECT_THAT(shown(), HasSubstr("Whats on your mind?\n" + row.lines + "\nPress enter"));
    // The horses row expects no news directly after the children row wrote some, so news() has to
    // answer for the current run alone.
    EXPECT_EQ(news(), row.news.empty() ? "" : news_entry_text(row.news));
    EXPECT_THAT(checks, ElementsAre(counter_check(), kInformationCheck, counter_check()));
    player() = expected;
  }
}

// Topic 3 is Women for a male player and Men for a female one. The male pass must come first
// because make_female is not undone, and Enter leaves the day's topic unused for the second pass.
TEST_F(Bar, TheInformationListNamesTheOtherSex) {
  for (bool female : {false, true}) {
    SCOPED_TRACE(female ? "female" : "male");
    if (female) make_female();
    ASSERT_EQ(at_bar("A\rS"), -1);
    EXPECT_THAT(shown(),
                HasSubstr(std::string("So, whats on your mind?\n"
                                      "So, what do you want to you want information on?\n"
                                      "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
                                      "(1) Defense            -  1,000 gp\n"
                                      "(2) Attacking          -  2,000 gp\n") +
                          (female ? "(3) Men                -  30,000 gp\n"
                                  : "(3) Women              -  30,000 gp\n") +
                          "(4) Strength           -  50,000 gp\n"
                          "(5) Children           -  100,000 gp\n"
                          "(6) Horses             -  500,000 gp\n"
                          "(Enter nothing to abort.) You have 1520 gp\n"
                          "Whats on your mind?\n"));
  }
}

// A1 costs 1000 of the 2000. The second A is answered before any list opens, so the list's heading
// is sent once and its check runs once.
TEST_F(Bar, InformationOnceADay) {
  player().gold = 2000;
  ASSERT_EQ(at_bar("A1\rA\rS"), -1);
  EXPECT_EQ(player().gold, 1000);
  EXPECT_EQ(count(sent(), "information on?"), 1u);
  // The blank in place of the prompt's S is part of what the screen shows and not a slip in the
  // expected text.
  EXPECT_THAT(
      shown(),
      HasSubstr("\n o, whats on your mind?\nHmmmm, haven't I seen you before??\nPress enter"));
  EXPECT_THAT(checks,
              ElementsAre(counter_check(), kInformationCheck, counter_check(), counter_check()));
}

// Cash is looked at before ownership: an owner with 500000 hears that no horse is needed, but one
// with 1000 hears about the cash. Owning a horse makes no difference to topic 3.
TEST_F(Bar, AHorseIsRefusedToItsOwnerAfterTheCash) {
  struct Row {
    const char* name;
    int32_t gold;
    const char* answer;
  };
  const Row rows[] = {
      {"rich", 500000, "You don't need a horse!"},
      {"poor", 1000, "You don't seem to have the cash!"},
      {"topic 3, poor", 29999, "You don't seem to have the cash!"},
  };
  player().horse = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    player().gold = row.gold;
    const std::string before = bytes_of(player());
    // The first letter of the row's name picks the key: a name starting with t asks for topic 3
    // and any other for the horse. Keep this in mind when naming a new row.
    ASSERT_EQ(at_bar(std::string(row.name[0] == 't' ? "A3" : "A6") + "\rS"), -1);
    EXPECT_THAT(shown(), HasSubstr(std::string("Whats on your mind?\n") + row.answer + "\nPress"));
    EXPECT_EQ(bytes_of(player()), before);
    // A refusal leaves the day's topic unused, so the next row still gets the list without a
    // reset.
    EXPECT_EQ(visit().daily.info_today, 0);
  }
}

// One accepted bribe. The last two fields are gains added to the player's values, not totals.
struct BribeRow {
  const char* amount;
  int32_t gold;
  const char* outcome;
  int charm, forest_fights;
};

// The rows sit on both sides of each bound: up to 9999 brings nothing, 10000 to 99999 brings 10
// charm, and from 100000 on one forest fight. Eight characters are the longest amount accepted, so
// 99999999 is the top.
TEST_F(Bar, BribesAtTheBoundsOfTheirOutcomes) {
  const BribeRow rows[] = {
      {"1", 1520, "He slips the money in his pocket...", 0, 0},
      {"1520", 1520, "He slips the money in his pocket...", 0, 0},
      {"9999", 20000, "He slips the money in his pocket...", 0, 0},
      {"10000", 20000, "He seems surprised and he seems to look apon you better....(+10 charm)", 10,
       0},
      {"99999", 99999, "He seems surprised and he seems to look apon you better....(+10 charm)", 10,
       0},
      {"100000", 100000, "He comments on what a warrior you are...(+1 forest fight)", 0, 1},
      {"00100000", 100000, "He comments on what a warrior you are...(+1 forest fight)", 0, 1},
      {"99999999", 99999999, "He comments on what a warrior you are...(+1 forest fight)", 0, 1},
  };
  for (const BribeRow& row : rows) {
    SCOPED_TRACE(row.amount);
    player().gold = row.gold;
    igm::PlayerRecord expected = player();
    // stoi drops leading zeros, so 00100000 costs 100000.
    expected.gold = row.gold - std::stoi(row.amount);
    expected.charm = static_cast<int16_t>(expected.charm + row.charm);
    expected.forest_fights = static_cast<int16_t>(expected.forest_fights + row.forest_fights);
    // The clock keeps its sleeps across rows; remembering the count lets the check below look at
    // this run's pauses alone.
    const size_t sleeps = h.clock.sleeps.size();
    ASSERT_EQ(at_bar(std::string("B") + row.amount + "\r\rS"), -1);
    EXPECT_EQ(bytes_of(player()), bytes_of(expected));
    // The input line shows the amount as typed, zeros included, while the bartender's line shows
    // the number. For 00100000 the two differ.
    const std::string amount = std::to_string(std::stoi(row.amount));
    EXPECT_THAT(shown(), HasSubstr("\n o, whats on your mind?\n(Enter 0 to abort) You have " +
                                   std::to_string(row.gold) + " gp.\nHow much do you slip him? " +
                                   row.amount + "\n\n" + "You slip him " + amount + " gp.....\n" +
                                   row.outcome + "\nPress enter"));
    // Four dots, a second each.
    EXPECT_THAT(
        std::vector<int>(h.clock.sleeps.begin() + static_cast<long>(sleeps), h.clock.sleeps.end()),
        ElementsAre(1000, 1000, 1000, 1000));
    // Only the B and the S are checked: a bribe has no check of its own, unlike the lists.
    EXPECT_THAT(checks, ElementsAre(counter_check(), counter_check()));
    player() = expected;
  }
}

// The rows also fix the order of the answers. Nine digits are refused whatever the purse holds,
// whether 200000000 or 0; zero or nothing goes back silently; and 1521 against a purse of 1520 is
// refused for lack of money.
TEST_F(Bar, BribesRefused) {
  struct Row {
    const char* typed;
    int32_t gold;
    const char* answer;  // "" when the counter comes back without a word
  };
  const Row rows[] = {
      {"100000000", 200000000, "You shouldn't give him that much."},  // before the gold
      {"123456789", 0, "You shouldn't give him that much."},
      {"", 1520, ""},
      {"0", 1520, ""},
      {"00000000", 1520, ""},
      {"-5", 1520, "Invalid Amount"},
      {"12a", 1520, "Invalid Amount"},
      {" 5", 1520, "Invalid Amount"},
      {"1521", 1520, "You don't have that kind of money!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("'") + row.typed + "'");
    player().gold = row.gold;
    const std::string before = bytes_of(player());
    // A refusal with a message waits for one more Enter, while a silent return does not, so the
    // flag decides both the keys sent and the text expected.
    const bool answered = row.answer[0] != '\0';
    ASSERT_EQ(at_bar(std::string("B") + row.typed + "\r" + (answered ? "\r" : "") + "S"), -1);
    EXPECT_EQ(bytes_of(player()), before);
    EXPECT_THAT(shown(), Not(HasSubstr("You slip him")));
    if (answered) {
      EXPECT_THAT(shown(), HasSubstr(std::string(row.answer) + "\nPress enter"));
    } else {
      EXPECT_THAT(shown(), Not(HasSubstr("Press enter")));
    }
    EXPECT_EQ(count(sent(), kClear), 2u) << "back to the counter";
  }
}

// Charm goes 32765 + 10, is held at 32767, and stays there on the second bribe. The money is taken
// all the same: 10000 + 10000 + 100000 = 120000.
TEST_F(Bar, BribesStopAtTheTopOfTheirFields) {
  player().gold = 1000000;
  player().charm = 32765;
  player().forest_fights = 32767;
  ASSERT_EQ(at_bar("B10000\r\rB10000\r\rB100000\r\rS"), -1);
  EXPECT_EQ(player().charm, 32767);
  EXPECT_EQ(player().forest_fights, 32767);
  EXPECT_EQ(player().gold, 1000000 - 120000);
}

// Every gain of a drink or a topic on a field already at its top leaves it
// there rather than wrapping to a negative number.
TEST_F(Bar, DrinksAndTopicsStopAtTheTopOfTheirFields) {
  struct Row {
    const char* name;
    std::string keys;
    int32_t price;
    // A pointer to member lets one loop set and read whichever 16-bit field the row names.
    int16_t igm::PlayerRecord::*field;
  };
  // These are the items that add to a field. Duff and the horse are left out because they set
  // theirs to a fixed value and cannot run past the top.
  const Row rows[] = {
      {"water's defense", "O1", 1000, &igm::PlayerRecord::defense},
      {"coke's strength", "O2", 2000, &igm::PlayerRecord::attack},
      {"secret stuff's maximum", "O5", 10000, &igm::PlayerRecord::max_hit_points},
      {"love potion's charm", "O6", 50000, &igm::PlayerRecord::charm},
      {"defense topic", "A1", 1000, &igm::PlayerRecord::defense},
      {"attacking topic", "A2", 2000, &igm::PlayerRecord::attack},
      {"women topic", "A3", 30000, &igm::PlayerRecord::charm},
      {"strength topic", "A4", 50000, &igm::PlayerRecord::hit_points},
      {"children topic", "A5", 100000, &igm::PlayerRecord::children},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    player().gold = row.price;
    player().*row.field = 32767;
    visit().daily.drinks_today = 0;
    // Both day counters are cleared for each row, since five topics run here and a day allows one.
    visit().daily.info_today = 0;
    ASSERT_EQ(at_bar(row.keys + "\rS"), -1);
    // The item is paid for in full even though the field had no room for the gain.
    EXPECT_EQ(player().gold, 0) << "sold";
    EXPECT_EQ(player().*row.field, 32767);
  }
}

}  // namespace
}  // namespace bar_testing
