// The dates through the bar counter's G: the list for each sex, every date
// at night and at dinner, and the day's one date. What leaves the date
// unused is tested with the counter's other lists, in bar_test.
#include "vmoth/tables/dates.h"

#include "tests/support/text_rows.h"
#include "tests/vmoth/bar_fixture.h"

namespace bar_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using testing_support::repeated;

// This check falls between two counter checks whenever G gets as far as the list. A G refused at
// the counter leaves no such entry.
const CheckCall kDateCheck{"You are about to get yourself a date when...", 15, {}};

// The list as each sex sees it, from the top of the screen.
std::vector<std::string> date_screen(bool female) {
  // The numbers between bars are colour codes and take no room on the screen. Each framed row is
  // 78 cells wide: the title row is 1 + 31 + 14 + 31 + 1. The last line of the bartender's speech
  // pads with 37 blanks for "males" but 35 for "females", which is two letters longer, so the
  // right border stays in place.
  std::vector<std::string> lines = {
      "|5|" + repeated("▄", 78),
      "|5|█|13|" + std::string(31, ' ') + "Getting a Date" + std::string(31, ' ') + "|5|█",
      "|5|█" + repeated("▀", 76) + "█",
      "|5|█ |2|The bartender looks at you for a sec then looks at a sheet below.  \"These|5|  █",
      female ? "|5|█|2| are the the available males,\" he says." + std::string(37, ' ') + "|5|█"
             : "|5|█|2| are the the available females,\" he says." + std::string(35, ' ') + "|5|█",
      "|5|" + repeated("▀", 78),
      "",
  };
  // The bool picks the row as 0 or 1, so a male player gets the women's names and a female player
  // the men's. The prices below serve both lists.
  const char* names[2][7] = {{"Bertha", "Sue", "Andrea", "Karen", "Lauren", "Sarah", "Jenny"},
                             {"Chuck", "Dan", "Joe", "Tom", "Tim", "Jake", "Rory"}};
  const char* prices[] = {"500", "1,000", "3,000", "5,000", "10,000", "50,000", "500,000"};
  for (int k = 0; k < 7; ++k) {
    std::string name = names[female][k];
    // Padding to 19 puts the dash and the price in the same columns for each name.
    name.resize(19, ' ');
    lines.push_back("|1|     (|13|" + std::to_string(k + 1) + "|1|) |2|" + name + "-  |14|" +
                    prices[k] + " gp");
  }
  lines.push_back("");
  // The gold shows without a comma, unlike the prices. Both passes of the list test need the
  // player to hold 1520, which works because neither of them buys anything.
  lines.push_back("|2|(Enter nothing to abort.) |14|You have 1520 gp");
  lines.push_back("|10|Which one do you want? |14|");
  return lines;
}

class Dates : public BarFixture {};

TEST_F(Dates, TheListForEachSexAndEnterLeavesTheDateForLater) {
  for (bool female : {false, true}) {
    SCOPED_TRACE(female ? "female" : "male");
    if (female) make_female();
    // G opens the list, Enter gives the empty answer that aborts, and S goes to the counter, which
    // is back by then.
    ASSERT_EQ(at_bar("G\rS"), -1);
    ASSERT_THAT(checks, ElementsAre(counter_check(), kDateCheck, counter_check()));
    const std::vector<std::string> want = date_screen(female);
    for (size_t k = 0; k < want.size(); ++k) {
      // The screen was captured when the date check was made, with the prompt already drawn. Rows
      // count from 1, so index 0 is compared with row 1, and the 17 expected lines run down to the
      // prompt.
      EXPECT_EQ(row_of(checks[1].screen, static_cast<int>(k) + 1), cells_of(want[k]))
          << "line " << k + 1;
    }
    EXPECT_EQ(visit().daily.date_today, 0);
    // The count is 3 in the second pass too, so sent() has to cover the latest at_bar run alone.
    EXPECT_EQ(count(sent(), "\x1b[2J"), 3u) << "the counter, the list, the counter";
  }
}

struct DateRow {
  char key;
  int32_t price;
  int charm;  // the change
  bool clean;
  std::string lines;  // after the prompt
  std::string news;   // "" for none
};

TEST_F(Dates, EveryDateForItsExactPriceAtNightAndAtDinner) {
  const std::string night =
      "Your new date grabs you close.  You walk to a back room and\n"
      "a hour later you are glad you spent the money.\n";
  const std::string night_news = "`%Grimwald spent the night with his new date at the Velvet Moth";
  const std::string dinner = "You and your date go to a romantic dinner by candle light.\n";
  const std::string not_my_type = "You then realize that your date is not your type.\n";
  const std::string love = "You eat dinner and go home feeling a new sense of love.\n";
  const std::string dinner_news = "`%Grimwald`5 went to dinner with a new date at the Velvet Moth.";
  // A night makes the news only from key 3 up, while a dinner does so for all seven keys. A charm
  // change of 0 already counts as love: only the two negative dates are "not your type". Lays grow
  // at night and never at dinner.
  const DateRow rows[] = {
      {'1', 500, -5, false, night + "(+1 lays, -5 charm)", ""},
      {'2', 1000, -3, false, night + "(+1 lays, -3 charm)", ""},
      {'3', 3000, 0, false, night + "(+1 lays, +0 charm)", night_news},
      {'4', 5000, 1, false, night + "(+1 lays, +1 charm)", night_news},
      {'5', 10000, 1, false, night + "(+1 lays, +1 charm)", night_news},
      {'6', 50000, 5, false, night + "(+1 lays, +5 charm)", night_news},
      {'7', 500000, 10, false, night + "(+1 lays, +10 charm)", night_news},
      {'1', 500, -5, true, dinner + not_my_type + "(-5 charm)", dinner_news},
      {'2', 1000, -3, true, dinner + not_my_type + "(-3 charm)", dinner_news},
      {'3', 3000, 0, true, dinner + love + "(+0 charm)", dinner_news},
      {'4', 5000, 1, true, dinner + love + "(+1 charm)", dinner_news},
      {'5', 10000, 1, true, dinner + love + "(+1 charm)", dinner_news},
      {'6', 50000, 5, true, dinner + love + "(+5 charm)", dinner_news},
      {'7', 500000, 10, true, dinner + love + "(+10 charm)", dinner_news},
  };
  for (const DateRow& row : rows) {
    SCOPED_TRACE(std::string(row.clean ? "dinner " : "night ") + row.key);
    door().settings.clean_mode = row.clean;
    // The row before left this at 1, and the counter would then refuse G without showing the list.
    visit().daily.date_today = 0;
    // Holding exactly the price tests the lower bound of what is enough, and the purse must end at
    // 0.
    player().gold = row.price;
    igm::PlayerRecord expected = player();
    expected.gold = 0;
    expected.charm = static_cast<int16_t>(expected.charm + row.charm);
    if (!row.clean) ++expected.lays;
    ASSERT_EQ(at_bar(std::string("G") + row.key + "\rS"), -1);
    // Comparing the whole record also catches a change to a field that the row does not mention.
    EXPECT_EQ(bytes_of(player()), bytes_of(expected));
    EXPECT_EQ(visit().daily.date_today, 1);
    EXPECT_THAT(shown(), HasSubstr("Which one do you want?\n" + row.lines + "\nPress enter"));
    EXPECT_EQ(news(), row.news.empty() ? "" : news_entry_text(row.news));
    EXPECT_THAT(checks, ElementsAre(counter_check(), kDateCheck, counter_check()));
    // If a comparison above failed, this puts the record right so that the failure does not spread
    // to later rows. Charm and lays still carry over: the seven nights together add 9 charm and 7
    // lays.
    player() = expected;
  }
}

// The news keeps the word "his" for a female player, so the expected line is the same as for a
// male one.
TEST_F(Dates, HerNightReadsTheSame) {
  make_female();
  player().gold = 50000;
  ASSERT_EQ(at_bar("G6\rS"), -1);
  EXPECT_THAT(shown(), HasSubstr("(+1 lays, +5 charm)"));
  EXPECT_EQ(news(),
            news_entry_text("`%Grimwald spent the night with his new date at the Velvet Moth"));
}

TEST_F(Dates, ADateTooDearUsesUpTheDay) {
  for (bool clean : {false, true}) {
    SCOPED_TRACE(clean ? "dinner" : "night");
    door().settings.clean_mode = clean;
    visit().daily.date_today = 0;
    // One short of the cheapest date, so even key 1 cannot be paid.
    player().gold = 499;
    const std::string before = bytes_of(player());
    // The first Enter closes the pause after the cash refusal, the second the pause after the
    // counter's own refusal, and S is then read by the counter.
    ASSERT_EQ(at_bar("G1\rG\rS"), -1);
    EXPECT_EQ(bytes_of(player()), before);
    EXPECT_EQ(news(), "");
    EXPECT_EQ(visit().daily.date_today, 1);
    EXPECT_THAT(shown(), HasSubstr("Which one do you want?\nYou don't seem to have the cash!\n"));
    // In the dates' own colour, 13, not the 12 of the usual cash check.
    EXPECT_THAT(sent(), HasSubstr("\x1b[1;35mYou don't seem to have the cash!"));
    // The second G is refused at the counter, without the list.
    EXPECT_EQ(count(sent(), "Getting a Date"), 1u);
    EXPECT_THAT(shown(), HasSubstr("\n o, whats on your mind?\n"
                                   "I think you've had enough for today.\nPress enter"));
    EXPECT_THAT(checks, ElementsAre(counter_check(), kDateCheck, counter_check(), counter_check()));
  }
}

TEST_F(Dates, CharmStopsAtTheEndsOfItsRange) {
  struct Row {
    char key;
    int32_t price;
    int16_t charm, after;
  };
  // The sums must stop at the limit and not wrap: -32766 - 5 is -32771, which 16 bits would turn
  // into 32765, and 32760 + 10 is 32770, which would become -32766.
  for (const Row& row : {Row{'1', 500, -32766, -32768}, Row{'7', 500000, 32760, 32767}}) {
    for (bool clean : {false, true}) {
      SCOPED_TRACE(std::string(1, row.key) + (clean ? " dinner" : " night"));
      door().settings.clean_mode = clean;
      visit().daily.date_today = 0;
      player().gold = row.price;
      player().charm = row.charm;
      ASSERT_EQ(at_bar(std::string("G") + row.key + "\rS"), -1);
      EXPECT_EQ(player().charm, row.after);
    }
  }
}

TEST_F(Dates, LaysStopAtTheTopOfTheirRange) {
  player().gold = 500;
  // One more would wrap to -32768. The date has to be a night, since a dinner adds no lays, so
  // this relies on clean mode being off in a fresh fixture.
  player().lays = 32767;
  ASSERT_EQ(at_bar("G1\rS"), -1);
  EXPECT_EQ(player().lays, 32767);
}

}  // namespace
}  // namespace bar_testing
